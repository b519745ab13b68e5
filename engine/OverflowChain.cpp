/*
 * Follows a cell's overflow chain page by page, either reading only the four-byte links (Walk) or
 * gathering payload bytes (Prefix, with Payload on top of it). Prefix reports the Point it reached
 * and Walk can resume there, so pages already taken are not offered to the callback again. Pages a
 * callback accepted before a chain breaks are not handed back; undoing that is the caller's work.
 */
#include "OverflowChain.h"

#include "ByteReader.h"
#include "DatabasePage.h"

#include <algorithm>
#include <array>
#include <unordered_set>

bool OverflowChain::Walk(const BtreeCell& cell, const TakePage& takePage, std::optional<Point> from) const {
    const uint64_t count = OverflowPageCount(cell.payloadSize, cell.local.size(), m_usableSize);
    if (count == 0) return true;
    if (count > m_pages) return false;  // rule O1: more pages than the database holds
    const Point start = from.value_or(Point{cell.overflow, 0});
    if (start.pages > count) return false;
    uint32_t page = start.next;
    std::array<uint8_t, 4> next{};
    for (uint64_t i = start.pages; i < count; ++i) {
        if (Stopped() || page < 2 || page > m_pages || !takePage(page)) return false;  // rules O1, O2
        if (!ReadDatabasePage(m_file, m_pageSize, page, next)) return false;
        page = ByteReader(next).U32().value_or(0);
    }
    // When `from` already covers all `count` pages the loop never runs, and this tests the link
    // Prefix read from the last page.
    return page <= m_pages;  // rule O4
}

std::optional<std::vector<uint8_t>> OverflowChain::Prefix(const BtreeCell& cell, uint64_t length, const TakePage& takePage,
                                                          Point* end) const {
    length = std::min(length, cell.payloadSize);
    const size_t local = static_cast<size_t>(std::min<uint64_t>(length, cell.local.size()));
    std::vector<uint8_t> bytes(cell.local.begin(), cell.local.begin() + static_cast<std::ptrdiff_t>(local));
    Point at{cell.overflow, 0};
    if (end) *end = at;
    if (bytes.size() == length) return bytes;
    // At 4 each page would yield no bytes and the loop would gain nothing; below 4 the unsigned
    // subtraction would wrap.
    if (m_usableSize <= 4) return std::nullopt;
    std::vector<uint8_t> buffer(m_usableSize);
    std::unordered_set<uint32_t> seen;
    while (bytes.size() < length) {
        if (Stopped() || at.next < 2 || at.next > m_pages || !seen.insert(at.next).second) return std::nullopt;  // O1, O3
        if (takePage && !takePage(at.next)) return std::nullopt;  // rule O2
        // With a usable size of 4096 and 5000 bytes wanted, the pages give 4092, then 908.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(length - bytes.size(), m_usableSize - 4));
        const auto read = std::span<uint8_t>(buffer).first(4 + take);
        if (!ReadDatabasePage(m_file, m_pageSize, at.next, read)) return std::nullopt;
        bytes.insert(bytes.end(), read.begin() + 4, read.end());
        at = {ByteReader(read).U32().value_or(0), at.pages + 1};
        // Updated per page, so after a failure it names the page that stopped the read.
        if (end) *end = at;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> OverflowChain::Payload(const BtreeCell& cell, uint64_t limit) const {
    if (cell.payloadSize > limit) return std::nullopt;
    return Prefix(cell, cell.payloadSize);
}
