// BtreeCell: one cell of a b-tree page and the header of the record it holds, read by the
// rules SQLite reads them by, for the survey of a database's pages (PageSurvey) and the
// rebuilding of a damaged one (DatabaseRebuild). Pure functions over one page image; any thread.
//
// Cells by page type (all numbers big-endian, varints SQLite's):
//   13 table leaf:     payload length varint | rowid varint | local payload | [first overflow page u32]
//    5 table interior: left child page u32 | key varint
//   10 index leaf:     payload length varint | local payload | [first overflow page u32]
//    2 index interior: left child page u32 | payload length varint | local payload | [first overflow u32]
// The local payload is what SQLite's local-payload rule keeps on the page; the overflow page
// number follows only when the payload spills.
// Record (the payload): header length varint | one serial type varint per column | body.
// Rules (a cell or record breaking one is damaged):
//   K1 the cell starts after the page's cell-pointer array and ends within the usable size.
//   K2 a spilled payload names a first overflow page within the database.
//   K3 the record header's length covers at least its own varint and at most the payload; the
//      header lies in the bytes given (the local payload, or as much of the payload as the
//      header's length, read on from the overflow chain).
//   K4 no serial type is a reserved one (10, 11), and the header and the body sizes of the
//      serial types add up to the payload exactly.
//   K5 a cell pointer that leads where an earlier pointer of the page led gives no cell: a page
//      holds each cell once, and a cell that many pointers name is read once.
//   K6 no count hides a cell that stands whole. SQLite never leaves a cell past its page's count:
//      a cell it frees becomes a free block (or the start of the content area moves past it) and
//      its pointer leaves the array. So the pointers just past the count that each lead to a
//      cell inside the content area (header bytes 5-6, 0 meaning 65536), outside every free
//      block and every other cell of the page, read whole by K1 and K2 (a record whose header
//      lies on the page by K3 and K4; on a table page its key above the key before it; on an
//      interior page its child a page of the database) are cells that a damaged count hides:
//      they are the page's own. The run ends at the first pointer that breaks this, or that
//      lies in the content area itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "ByteReader.h"
#include "LiveCellMap.h"
#include "SqliteRecordFormat.h"

struct BtreeCell {
    uint32_t start = 0;              // offset in the page
    uint32_t end = 0;                // after the local payload and overflow page number
    uint32_t child = 0;              // interior pages: the left child
    int64_t key = 0;                 // table pages: the rowid (leaf) or key (interior)
    uint64_t payloadSize = 0;        // leaf and index pages
    std::span<const uint8_t> local;  // the local payload
    uint32_t overflow = 0;           // the first overflow page; 0: the payload does not spill
    uint16_t pointer = 0;            // ForEachBtreeCell: the index of the cell pointer that led to it
};

// The cell at `at` of a page of the given type (rules K1, K2); `cellsFrom` is where the cell
// content may start (the end of the cell-pointer array), `pages` the database's page count.
std::optional<BtreeCell> ReadBtreeCell(std::span<const uint8_t> page, uint8_t type, uint32_t at, uint32_t cellsFrom,
                                       uint32_t usableSize, uint32_t pages);

// A b-tree page's cell count as its header writes it, and as many as the room after its header
// holds cell pointers for (the cells past that room are none).
struct BtreeCellCount {
    uint32_t written = 0;
    uint32_t kept = 0;
    uint32_t past = 0;  // CountStandingCells: the cells that stand past the count (rule K6)
    uint32_t Standing() const { return kept + past; }
};
BtreeCellCount CountBtreeCells(std::span<const uint8_t> page, uint32_t pageNo, uint8_t type, uint32_t usableSize);
// The same with the cells that stand whole past the count (rule K6), of a whole page image;
// `pages` is the database's page count. Every reader of a page's cells reads Standing() of them.
BtreeCellCount CountStandingCells(std::span<const uint8_t> page, uint32_t pageNo, uint8_t type, uint32_t usableSize,
                                  uint32_t pages);

// The cell offsets of one page that its pointers led to so far (rule K5).
class CellStarts {
public:
    explicit CellStarts(uint32_t usableSize) : m_usable(usableSize) {
        std::fill_n(m_bits.begin(), std::min<size_t>((usableSize + 63) / 64, m_bits.size()), uint64_t{0});
    }
    // False when the offset was met before; an offset past the usable size (no cell) is not kept.
    bool Insert(uint16_t at) {
        if (at >= m_usable) return true;
        uint64_t& word = m_bits[at / 64];
        const uint64_t bit = uint64_t{1} << (at % 64);
        const bool fresh = (word & bit) == 0;
        word |= bit;
        return fresh;
    }

private:
    uint32_t m_usable;
    std::array<uint64_t, 1024> m_bits;  // one bit per offset of a page of up to 65536 bytes
};

// Reads the first `count` cells of a page of the type (rules K1, K2, K5; the cell content starts
// after `count` pointers) and hands each, or nullopt where one breaks the rules, to onCell until
// it answers false.
template <typename OnCell>
void ForEachBtreeCell(std::span<const uint8_t> page, uint32_t pageNo, uint8_t type, uint32_t count, uint32_t usableSize,
                      uint32_t pages, OnCell&& onCell) {
    const uint32_t pointers = BtreeHeaderOffset(pageNo) + sqlitefmt::BtreeHeaderSize(type);
    ByteReader pointer(page, pointers);
    CellStarts met(usableSize);
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t at = pointer.U16().value_or(0);
        std::optional<BtreeCell> cell =
            met.Insert(at) ? ReadBtreeCell(page, type, at, pointers + 2 * count, usableSize, pages) : std::nullopt;  // K5
        if (cell) cell->pointer = static_cast<uint16_t>(i);
        if (!onCell(cell)) return;
    }
}

// The same over every cell a reader reads of a whole page image: its count with the cells that
// stand whole past it (CountStandingCells).
template <typename OnCell>
void ForEachStandingCell(std::span<const uint8_t> page, uint32_t pageNo, uint8_t type, uint32_t usableSize,
                         uint32_t pages, OnCell&& onCell) {
    const uint32_t count = CountStandingCells(page, pageNo, type, usableSize, pages).Standing();
    ForEachBtreeCell(page, pageNo, type, count, usableSize, pages, std::forward<OnCell>(onCell));
}

// The shape of a record whose header lies in `bytes` and whose payload has `payloadSize`
// bytes (rules K3, K4); nullopt when it breaks them or its header runs past `bytes`.
struct RecordShape {
    uint32_t headerSize = 0;
    uint32_t columns = 0;
    bool firstIsNull = false;  // the first column's serial type is 0 (an INTEGER PRIMARY KEY's place)
};
std::optional<RecordShape> ReadRecordShape(std::span<const uint8_t> bytes, uint64_t payloadSize);

// The length of the record header that `bytes` (a cell's local payload) begin with, when the
// header reaches past them onto overflow pages: only that much of the payload is needed to read
// it. nullopt when it lies within `bytes`, or when its length breaks rule K3 (ReadRecordShape
// then refuses it from `bytes` alone).
std::optional<uint32_t> SpilledRecordHeader(std::span<const uint8_t> bytes, uint64_t payloadSize);

// The number of overflow pages a payload of `payloadSize` bytes of which `localSize` stay on
// the page needs.
uint64_t OverflowPageCount(uint64_t payloadSize, uint64_t localSize, uint32_t usableSize);
