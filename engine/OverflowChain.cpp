#include "OverflowChain.h"

#include "ByteReader.h"
#include "DatabasePage.h"

#include <algorithm>
#include <array>

std::optional<uint32_t> OverflowChain::NextPage(uint32_t page) const {
    std::array<uint8_t, 4> next{};
    if (!ReadDatabasePage(m_file, m_pageSize, page, next)) return std::nullopt;
    return ByteReader(next).U32();
}

bool OverflowChain::Walk(const BtreeCell& cell, const std::function<bool(uint32_t page)>& takePage) const {
    const uint64_t count = OverflowPageCount(cell.payloadSize, cell.local.size(), m_usableSize);
    if (count == 0) return true;
    if (count > m_pages) return false;  // rule O1: more pages than the database holds
    uint32_t page = cell.overflow;
    for (uint64_t i = 0; i < count; ++i) {
        if (page < 2 || page > m_pages || !takePage(page)) return false;  // rules O1, O2
        if (i + 1 == count) break;
        const auto next = NextPage(page);
        if (!next) return false;
        page = *next;
    }
    return true;
}

std::optional<std::vector<uint8_t>> OverflowChain::Payload(const BtreeCell& cell, uint64_t limit) const {
    if (cell.payloadSize > limit || m_usableSize <= 4) return std::nullopt;
    std::vector<uint8_t> payload(cell.local.begin(), cell.local.end());
    payload.reserve(static_cast<size_t>(cell.payloadSize));
    std::vector<uint8_t> buffer(m_usableSize);
    const bool whole = Walk(cell, [&](uint32_t page) {
        if (!ReadDatabasePage(m_file, m_pageSize, page, buffer)) return false;
        const uint64_t take = std::min<uint64_t>(cell.payloadSize - payload.size(), m_usableSize - 4);
        const auto bytes = std::span<const uint8_t>(buffer).subspan(4, static_cast<size_t>(take));
        payload.insert(payload.end(), bytes.begin(), bytes.end());
        return true;
    });
    if (!whole || payload.size() != cell.payloadSize) return std::nullopt;
    return payload;
}
