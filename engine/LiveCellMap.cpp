/*
 * Maps which bytes of a b-tree page belong to its header, pointer array and cells, so that the
 * rest can be told apart. The pointer array is bounded first, then each pointer is checked, then
 * the cell's length is worked out from its own prefix. The resulting ranges are half-open page
 * offsets, and skipping over them depends on their having been sorted and joined. Interior pages
 * also give up their child page numbers, under a stricter rule for bad pointers.
 */
#include "LiveCellMap.h"

#include "BtreeCell.h"
#include "ByteReader.h"
#include "SqliteRecordFormat.h"

#include <algorithm>

namespace {

struct PointerArray {
    uint32_t start = 0;  // offset of the first pointer
    uint32_t count = 0;  // pointers kept (rule L1)
};

PointerArray ReadPointerArray(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, uint32_t pages,
                              std::vector<CarveProblem>* problems) {
    const uint32_t hdr = BtreeHeaderOffset(pageNo);
    ByteReader r(page, hdr);
    const auto type = r.U8();
    r.Seek(hdr + 3);
    const auto count = r.U16();
    PointerArray a;
    if (!type) return a;
    a.start = hdr + sqlitefmt::BtreeHeaderSize(*type);
    if (!count || a.start > page.size()) return a;
    const uint32_t room = static_cast<uint32_t>((page.size() - a.start) / 2);
    a.count = *count;
    // A count that overruns the page is cut to what fits and not raised further; only a plausible
    // count on a known page type gains the cells found past it.
    if (a.count > room) {  // rule L1
        if (problems) problems->push_back({CarveProblemCode::CellCountTooLarge, pageNo, hdr + 3});
        a.count = room;
    } else if (sqlitefmt::IsLeafPage(*type) || sqlitefmt::IsInteriorPage(*type)) {
        a.count += CountStandingCells(page, pageNo, *type, usableSize, pages).past;  // rule L5
    }
    return a;
}

// Rule L2: the pointer at index i, or nullopt when it names no cell.
std::optional<uint32_t> CellPointer(std::span<const uint8_t> page, const PointerArray& a, uint32_t i,
                                    uint32_t pageNo, uint32_t usableSize,
                                    std::vector<CarveProblem>* problems) {
    ByteReader r(page, a.start + 2 * i);
    const uint32_t p = *r.U16();
    // A cell cannot start inside the header or the pointer array. On a table leaf other than page
    // 1, ten pointers end at 8 + 20 = 28, so a pointer of 20 is refused.
    const uint32_t arrayEnd = a.start + 2 * a.count;
    if (p < arrayEnd || p >= usableSize || p >= page.size()) {
        if (problems) problems->push_back({CarveProblemCode::CellPointerOutsidePage, pageNo, a.start + 2 * i});
        return std::nullopt;
    }
    return p;
}

// What a cell of a page type holds before and in its payload.
struct CellLayout {
    bool childPage = false;  // starts with a 4-byte child page number (interior pages)
    bool payload = true;     // a payload length varint and the payload follow
    bool rowid = true;       // a rowid varint follows (table pages)
    bool indexPage = false;  // the index pages' local-payload rule
};

// Any type byte not named here, even one of no b-tree page, is read as a table leaf.
CellLayout CellLayoutOf(uint8_t type) {
    switch (type) {
        case sqlitefmt::kLeafIndex: return {false, true, false, true};
        case sqlitefmt::kInteriorTable: return {true, false, true, false};
        case sqlitefmt::kInteriorIndex: return {true, true, false, true};
        default: return {};  // table leaf
    }
}

// Where the cell at `at` ends (rule L4, not yet cut at the page's end); nullopt when its prefix
// runs off the page (rule L3).
std::optional<uint64_t> CellEnd(std::span<const uint8_t> page, uint32_t at, const CellLayout& layout,
                                uint32_t usableSize) {
    ByteReader r(page, at);
    if (layout.childPage && !r.Skip(4)) return std::nullopt;
    std::optional<uint64_t> payload;
    if (layout.payload && !(payload = r.SqliteVarint())) return std::nullopt;
    if (layout.rowid && !r.SqliteVarint()) return std::nullopt;
    if (!payload) return r.Position();
    const uint64_t local = sqlitefmt::LocalPayloadSize(*payload, usableSize, layout.indexPage);
    // A payload that does not fit leaves its first part here, followed by a 4-byte overflow page
    // number. With 4096 usable bytes, a table leaf payload of 5000 keeps 908 bytes, so the cell
    // ends 912 bytes after its prefix.
    return r.Position() + local + (local < *payload ? 4 : 0);
}

}  // namespace

CellRanges LiveCellRanges(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, uint32_t pages,
                          std::vector<CarveProblem>* problems, std::span<const uint16_t> dead) {
    CellRanges ranges;
    const PointerArray a = ReadPointerArray(page, pageNo, usableSize, pages, problems);
    // Without cells there is no range at all, not even one for the header.
    if (a.count == 0) return ranges;
    const uint32_t pageSize = static_cast<uint32_t>(page.size());
    const CellLayout layout = CellLayoutOf(page[BtreeHeaderOffset(pageNo)]);
    ranges.emplace_back(0, a.start + 2 * a.count);
    // One cursor runs along with the pointer index, so `dead` must be rising and without repeats;
    // an entry out of order would never match and would hide those after it.
    auto nextDead = dead.begin();
    for (uint32_t i = 0; i < a.count; ++i) {
        const auto p = CellPointer(page, a, i, pageNo, usableSize, problems);
        const bool isDead = nextDead != dead.end() && *nextDead == i;
        // Stepped before the pointer is judged, so a dead index whose pointer names no cell does
        // not block the next one. Bytes of a dead cell stay uncovered unless another range holds
        // them.
        if (isDead) ++nextDead;
        if (!p || isDead) continue;
        const auto end = CellEnd(page, *p, layout, usableSize);
        if (!end) {  // rule L3
            if (problems) problems->push_back({CarveProblemCode::CellUnreadable, pageNo, *p});
            // Ends the walk, while a bad pointer costs only its own cell; the ranges gathered so
            // far are still joined and returned.
            break;
        }
        // Cut to the page while still 64 bits wide, since narrowing a huge end first could wrap it
        // to a small one.
        ranges.emplace_back(*p, static_cast<uint32_t>(std::min<uint64_t>(*end, pageSize)));
    }
    MergeCellRanges(ranges);
    return ranges;
}

// Joins in place: the write position never passes the read position. Ranges that only touch are
// joined too, so [0, 28), [28, 40), [35, 38), [50, 60) become [0, 40), [50, 60).
void MergeCellRanges(CellRanges& ranges) {
    if (!std::is_sorted(ranges.begin(), ranges.end())) std::sort(ranges.begin(), ranges.end());
    size_t kept = 0;  // ranges[0, kept) are joined
    for (const auto& r : ranges) {
        if (kept && ranges[kept - 1].second >= r.first) {
            ranges[kept - 1].second = std::max(ranges[kept - 1].second, r.second);
        } else {
            ranges[kept++] = r;
        }
    }
    ranges.resize(kept);
}

// Needs sorted, joined ranges: the early break relies on the order, and the returned end lies in
// no other range because touching ones were merged. With [0, 40) and [50, 60), offset 30 gives 40,
// and 40 stays 40.
uint32_t SkipLiveCells(const CellRanges& ranges, uint32_t offset) {
    for (const auto& [start, end] : ranges) {
        if (start > offset) break;
        if (offset < end) return end;
    }
    return offset;
}

// Gives the usable cell starts by offset rather than in key order. Bad pointers are left out
// unreported, and a start named twice appears twice.
std::vector<uint32_t> ReadCellPointers(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize,
                                       uint32_t pages) {
    std::vector<uint32_t> starts;
    const PointerArray a = ReadPointerArray(page, pageNo, usableSize, pages, nullptr);
    for (uint32_t i = 0; i < a.count; ++i) {
        if (auto p = CellPointer(page, a, i, pageNo, usableSize, nullptr)) starts.push_back(*p);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::vector<ChildPage> InteriorChildren(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize,
                                        uint32_t pages, std::vector<CarveProblem>* problems) {
    std::vector<ChildPage> children;
    const uint32_t hdr = BtreeHeaderOffset(pageNo);
    ByteReader r(page, hdr);
    const auto type = r.U8();
    const uint32_t arrayStart = hdr + sqlitefmt::kInteriorHeaderSize;
    if (!type || !sqlitefmt::IsInteriorPage(*type) || arrayStart > page.size()) return children;
    r.Seek(hdr + 3);
    uint32_t count = *r.U16();
    r.Seek(hdr + 8);
    const uint32_t right = *r.U32();
    const auto room = static_cast<uint32_t>((page.size() - arrayStart) / 2);
    if (count > room) {  // rule I1
        if (problems) problems->push_back({CarveProblemCode::CellCountTooLarge, pageNo, hdr + 3});
        count = room;
    } else {
        count += CountStandingCells(page, pageNo, *type, usableSize, pages).past;  // rule I1
    }
    for (uint32_t i = 0; i < count; ++i) {
        r.Seek(arrayStart + 2 * i);
        const uint32_t cell = *r.U16();
        if (cell < arrayStart + 2 * count || uint64_t{cell} + 4 > usableSize || !r.Seek(cell) || r.Remaining() < 4) {  // rule I2
            if (problems) problems->push_back({CarveProblemCode::CellPointerOutsidePage, pageNo, arrayStart + 2 * i});
            // One bad pointer discards the children already read from cells, but the right child
            // from the header is still added below.
            children.clear();
            break;
        }
        children.push_back({*r.U32(), cell});
    }
    // The rightmost child has no cell, so its offset is that of the header field; it comes last,
    // after the cells' children in pointer order. Zero is no page number.
    if (right != 0) children.push_back({right, hdr + 8});
    return children;
}
