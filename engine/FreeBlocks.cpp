#include "FreeBlocks.h"

#include "ByteReader.h"
#include "LiveCellMap.h"
#include "SqliteRecordFormat.h"

#include <algorithm>

void ReadFreeBlockChain(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, std::vector<FreeBlock>& blocks) {
    blocks.clear();
    const uint32_t hdr = BtreeHeaderOffset(pageNo);
    ByteReader r(page, hdr);
    const auto type = r.U8();
    const auto first = r.U16();
    if (!type || !first) return;
    const uint32_t end = std::min<uint64_t>(usableSize, page.size());
    uint32_t at = *first;
    uint32_t floor = hdr + sqlitefmt::BtreeHeaderSize(*type);
    for (uint32_t n = 0; at != 0 && n < usableSize / 4; ++n) {  // rule F3
        if (at < floor || uint64_t{at} + 4 > end || !r.Seek(at)) break;  // rule F2
        const uint32_t next = *r.U16();
        const uint32_t size = *r.U16();
        if (size < 4 || uint64_t{at} + size > end) break;  // rule F2
        blocks.push_back({at, size});
        floor = at + size;
        at = next;
    }
}

void ReadFreeBlocks(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, std::vector<FreeBlock>& blocks) {
    blocks.clear();
    const uint32_t hdr = BtreeHeaderOffset(pageNo);
    if (hdr >= page.size() || page[hdr] != sqlitefmt::kLeafTable) return;  // rule F1
    ReadFreeBlockChain(page, pageNo, usableSize, blocks);
}

std::optional<FreeBlock> KeptFreeBlockAt(std::span<const uint8_t> page, uint32_t offset, uint32_t limit,
                                         uint32_t usableSize) {
    if (uint64_t{offset} + 4 > limit || limit > page.size()) return std::nullopt;
    ByteReader r(page, offset);
    const uint32_t next = *r.U16();
    const uint32_t size = *r.U16();
    if (size < 4 || uint64_t{offset} + size > limit) return std::nullopt;  // rule F4
    if (next != 0 && (next < offset + size || next >= usableSize)) return std::nullopt;  // rule F4
    return FreeBlock{offset, size};
}

std::optional<FreeBlock> UnallocatedGap(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize) {
    const uint32_t hdr = BtreeHeaderOffset(pageNo);
    ByteReader r(page, hdr);
    const auto type = r.U8();
    r.Seek(hdr + 3);
    const auto cells = r.U16();
    const auto content = r.U16();
    const uint32_t end = std::min<uint64_t>(usableSize, page.size());
    if (!type || *type != sqlitefmt::kLeafTable || !cells || !content) return std::nullopt;  // rule F5
    const uint32_t start = hdr + sqlitefmt::kLeafHeaderSize + 2 * uint32_t{*cells};
    const uint32_t limit = *cells == 0 ? end : (*content == 0 ? 65536u : *content);
    if (start >= limit || limit > end) return std::nullopt;  // rule F5
    return FreeBlock{start, limit - start};
}

void TiledFreeBlockHeaders(std::span<const uint8_t> page, FreeBlock gap, uint32_t usableSize,
                           std::vector<uint32_t>& starts) {
    starts.clear();
    const uint32_t limit = gap.start + gap.size;
    if (limit > page.size() || gap.size < 4) return;
    // Walking down from the gap's end, a header tiles when its block ends at the end or at a
    // header already found to tile (rule F6); `tiles` marks those, by offset from the gap start.
    std::vector<uint8_t> tiles(gap.size + 1, 0);
    tiles[gap.size] = 1;
    for (uint32_t at = limit - 4 + 1; at-- > gap.start;) {
        const auto block = KeptFreeBlockAt(page, at, limit, usableSize);  // rule F4
        if (block && tiles[at + block->size - gap.start]) {
            tiles[at - gap.start] = 1;
            starts.push_back(at);
        }
    }
    std::reverse(starts.begin(), starts.end());
}
