#include "CopyBounds.h"

#include "SqlHelpers.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
// A table's start is measured when more than this many pages may have come since the last
// measure (else the last measure stands for it).
constexpr uint64_t kStartLagPages = 32;
// A table past what it is held to at the worst is measured again after so many pages of rows.
constexpr uint64_t kMeasureEveryPages = 32;

uint64_t Product(uint64_t a, uint64_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }
uint64_t Sum(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }

}  // namespace

uint64_t CopyBounds::Worst::Pages(uint32_t usable) const {
    if (local == 0 && full == 0) return 0;
    return Sum(Sum(Product(2, local / usable + 1), full), 2);
}

// A record longer than a quarter of a page keeps about that much on its leaf and fills overflow
// pages with the rest (4 bytes of each for the link).
void CopyBounds::Worst::Add(uint64_t bytes, uint32_t usable) {
    const uint64_t onLeaf = std::min<uint64_t>(bytes, usable / 4);
    local = Sum(local, onLeaf);
    if (bytes > onLeaf) full = Sum(full, (bytes - onLeaf) / (usable - 4) + 1);
}

CopyBounds::Worst CopyBounds::Worst::With(const Worst& more) const { return {Sum(local, more.local), Sum(full, more.full)}; }

CopyBounds::CopyBounds(sqlite3* copy, uint64_t dataPages, uint32_t usableSize, uint64_t reservedBytes)
    : m_copy(copy),
      m_inUse(PrepareStatement(copy, "SELECT max(p.page_count - f.freelist_count, 0) FROM "
                                     "pragma_page_count() AS p, pragma_freelist_count() AS f")),
      m_usable(std::max<uint32_t>(usableSize, 512)),
      m_maxPages(Sum(Product(kCopyPagesPerPage, std::max<uint64_t>(dataPages, 1)), kCopySlackPages)) {
    const uint64_t reserve = Sum(Sum(reservedBytes / m_usable + 1, kTableSlackPages), kUnforeseenPages);
    m_roomPages = m_maxPages > reserve ? m_maxPages - reserve : 0;
}

void CopyBounds::Measure() {
    uint64_t pages = kMax;  // a copy SQLite cannot measure has no room
    if (m_inUse) {
        sqlite3_reset(m_inUse.get());
        if (sqlite3_step(m_inUse.get()) == SQLITE_ROW) pages = uint64_t(sqlite3_column_int64(m_inUse.get(), 0));
        sqlite3_reset(m_inUse.get());
    }
    m_measured = pages;
    m_since = {};
    m_measureNext = false;
}

bool CopyBounds::Fits(const Worst& more) {
    auto fits = [&] { return Sum(m_measured, m_since.With(more).Pages(m_usable)) <= m_roomPages; };
    if (!m_measureNext && fits()) return true;
    Measure();
    return fits();
}

uint64_t CopyBounds::Allowance() const {
    return Sum(Product(kCopyPagesPerPage, m_ownBytes) / m_usable + 1, kTableSlackPages);
}

void CopyBounds::BeginTable() {
    // Its start is the last measure, when no more than a few pages may have come since.
    uint64_t lag = m_since.Pages(m_usable);
    if (m_measureNext || lag > kStartLagPages) {
        Measure();
        lag = 0;
    }
    m_start = m_measured;
    m_startLag = lag;
    m_tableBase = 0;
    m_ownBytes = 0;
    m_tablePages = 0;
    // The table just made: its root and the root of the index of its key, at the most.
    m_table = {0, 2};
    m_since = m_since.With(m_table);
}

CopyBounds::Admitted CopyBounds::AdmitRow(uint64_t worst, uint64_t own) {
    m_ownBytes = Sum(m_ownBytes, own);
    Worst row;
    row.Add(worst, m_usable);
    if (!Fits(row)) return Admitted::kCopyPastItsRoom;  // rule B3
    m_since = m_since.With(row);
    m_table = m_table.With(row);
    // Rule B2: measured when the table's worst case passes what it is held to, after some pages
    // of rows since it was last measured.
    if (Sum(m_tableBase, m_table.Pages(m_usable)) > Allowance() && m_table.Pages(m_usable) > kMeasureEveryPages &&
        !TableWithinBound())
        return Admitted::kTablePastItsBound;
    return Admitted::kYes;
}

bool CopyBounds::TableWithinBound(bool exact) {
    const uint64_t worst = Sum(m_tableBase, m_table.Pages(m_usable));
    if (worst <= Allowance() && !(exact && m_table.Pages(m_usable) > kMeasureEveryPages)) {
        m_tablePages = worst;
        return true;
    }
    Measure();
    // Measured from the start, which may lie the lag before the table's own first page: the
    // pages are those at the most, and those less the lag at the least.
    m_tablePages = m_measured > m_start ? m_measured - m_start : 0;
    m_tableBase = m_tablePages;
    m_table = {};
    return m_tablePages - std::min(m_tablePages, m_startLag) <= Allowance();
}

bool CopyBounds::IndexFits(uint64_t tablePages, uint64_t rows) {
    const uint64_t pages = Sum(tablePages, Product(rows, 12) / m_usable + 1);
    const Worst index{0, Sum(Sum(pages, pages / 2), 4)};
    if (!Fits(index)) return false;
    m_since = m_since.With(index);
    return true;
}
