// LiveCellMap: the byte ranges of a b-tree page that hold live cells (header and cell-pointer
// array included), and the page's cell offsets. Leaf and interior pages alike: a freed record
// left in an interior page's free space must not run on into the cells written there. Pure
// functions over one page image; the carver keeps the results per page. Any thread.
//
// B-tree page (header at byte 0, or 100 on page 1):
//   offset  | size  | meaning
//   0       | 1     | page type: 2 interior index, 5 interior table, 10 leaf index, 13 leaf table
//   3       | 2     | cell count n
//   8       | 4     | right-most child (interior pages only)
//   8 / 12  | 2 × n | cell pointers (offsets of the cells in the page), after the 8-byte leaf or
//           |       | 12-byte interior header
// Table-leaf cell:     payload length varint, rowid varint, local payload, [4-byte overflow page].
// Index-leaf cell:     payload length varint, local payload, [4-byte overflow page].
// Table-interior cell: 4-byte child page, rowid varint.
// Index-interior cell: 4-byte child page, payload length varint, local payload, [4-byte overflow page].
// A page of any other type is read as a table leaf.
// Rules (each damage is reported as a CarveProblem with page and offset):
//   L1 n is capped by what the space after the header can hold as pointers.
//   L2 a pointer into the header/pointer array or past the usable size names no cell: skipped.
//   L3 a cell prefix (child page, varints) that runs off the page ends the walk; ranges found
//      so far stay.
//   L4 a cell's range ends after its local payload (SQLite's local-payload rule; index pages
//      keep less) and the overflow page number, never past the page.
//   L5 the cells that stand whole past n (BtreeCell's rule K6) are live, and their pointers with
//      them: a damaged count hides no live cell.
#pragma once

#include "CarveProblem.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

using CellRange = std::pair<uint32_t, uint32_t>;  // [start, end)
using CellRanges = std::vector<CellRange>;

// Offset of the b-tree header: 100 on page 1, else 0.
inline uint32_t BtreeHeaderOffset(uint32_t pageNo) { return pageNo == 1 ? 100u : 0u; }

// Live ranges of the b-tree page in `page`, sorted and merged (adjacent or overlapping ranges
// joined). A page with no cells gives no ranges. `pages`: the database's page count (rule L5).
// `dead`: cells (by pointer index, rising) that hold no live row though the page is live: their
// bytes are no live range (their pointers stay in the header's).
CellRanges LiveCellRanges(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, uint32_t pages,
                          std::vector<CarveProblem>* problems, std::span<const uint16_t> dead = {});

// Sorts by start and joins ranges whose end is not below the next one's start.
void MergeCellRanges(CellRanges& ranges);

// The first offset at or after `offset` that lies outside every range.
uint32_t SkipLiveCells(const CellRanges& ranges, uint32_t offset);

// The b-tree page's cell offsets (rules L1, L2, L5), ascending.
std::vector<uint32_t> ReadCellPointers(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize,
                                       uint32_t pages);

// The child pages an interior page names, in cell order and the right-most last, each with
// where its number lies in the page:
//   I1 the cell count is capped by what the space after the 12-byte header can hold as pointers,
//      and the cells that stand whole past it are counted (BtreeCell's rule K6);
//   I2 a pointer whose cell does not lie inside the usable size gives up the cells' children
//      (the right-most child stays); a right-most child of 0 is none.
// Child numbers are given as they stand (0 or past the file included). Nothing for other pages.
struct ChildPage {
    uint32_t page = 0;
    uint32_t at = 0;
};
std::vector<ChildPage> InteriorChildren(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize,
                                        uint32_t pages, std::vector<CarveProblem>* problems);
