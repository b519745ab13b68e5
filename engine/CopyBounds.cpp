#include "CopyBounds.h"

#include "SqlHelpers.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
// Rows let in are measured on the copy once they may have taken this many pages.
constexpr uint64_t kMeasureEveryPages = 32;

uint64_t Product(uint64_t a, uint64_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }
uint64_t Sum(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }

uint64_t Count(const SqliteStmt& statement) {
    if (!statement) return 0;
    sqlite3_reset(statement.get());
    const uint64_t value = sqlite3_step(statement.get()) == SQLITE_ROW ? uint64_t(sqlite3_column_int64(statement.get(), 0)) : 0;
    sqlite3_reset(statement.get());
    return value;
}

}  // namespace

CopyBounds::CopyBounds(sqlite3* copy, uint64_t dataPages, uint32_t usableSize, uint64_t reservedBytes)
    : m_copy(copy), m_pageCount(PrepareStatement(copy, "PRAGMA main.page_count")),
      m_freePages(PrepareStatement(copy, "PRAGMA main.freelist_count")), m_usable(std::max<uint32_t>(usableSize, 512)),
      m_maxPages(Sum(Product(kCopyPagesPerPage, std::max<uint64_t>(dataPages, 1)), kCopySlackPages)) {
    const uint64_t reserve = Sum(reservedBytes / m_usable + 1, kTableSlackPages);
    m_roomPages = m_maxPages > reserve ? m_maxPages - reserve : 0;
    Measure();
}

uint64_t CopyBounds::InUsePages() {
    const uint64_t pages = Count(m_pageCount), free = Count(m_freePages);
    return pages > free ? pages - free : 0;
}

void CopyBounds::Measure() {
    m_measured = InUsePages();
    m_pendingLocal = m_pendingOverflow = 0;
}

uint64_t CopyBounds::PendingPages() const {
    return Sum(Sum(Product(2, m_pendingLocal / m_usable + 1), m_pendingOverflow), 2);
}

void CopyBounds::BeginTable() {
    Measure();
    m_start = m_measured;
    m_ownBytes = 0;
}

CopyBounds::Admitted CopyBounds::AdmitRow(uint64_t worst, uint64_t own) {
    m_ownBytes = Sum(m_ownBytes, own);
    if (PendingPages() > kMeasureEveryPages) {
        Measure();
        if (!TableWithinBound()) return Admitted::kTablePastItsBound;
    }
    // A record longer than a page keeps about a quarter of a page on it and fills overflow
    // pages with the rest (4 bytes of each for the link).
    const uint64_t local = std::min<uint64_t>(worst, m_usable / 4);
    const uint64_t overflow = worst > local ? (worst - local) / (m_usable - 4) + 1 : 0;
    m_pendingLocal = Sum(m_pendingLocal, local);
    m_pendingOverflow = Sum(m_pendingOverflow, overflow);
    if (Fits(PendingPages())) return Admitted::kYes;
    m_pendingLocal -= local;
    m_pendingOverflow -= overflow;
    return Admitted::kCopyPastItsRoom;
}

bool CopyBounds::TableWithinBound() {
    if (m_pendingLocal != 0 || m_pendingOverflow != 0) Measure();
    return TablePages() <= Sum(Product(kCopyPagesPerPage, m_ownBytes) / m_usable + 1, kTableSlackPages);
}

bool CopyBounds::IndexFits(uint64_t tablePages, uint64_t rows) {
    Measure();
    const uint64_t pages = Sum(tablePages, Product(rows, 12) / m_usable + 1);
    return Fits(Sum(Sum(pages, pages / 2), 4));
}
