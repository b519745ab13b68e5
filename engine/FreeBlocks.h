// FreeBlocks: the free-block chain of a table-leaf page, the free-block headers that freed
// cells keep inside a larger free block after SQLite joined neighbouring blocks, and the
// headers of cells freed outside the chain. Pure functions over one page image; any thread.
//
// Table-leaf page header (at byte 0, or 100 on page 1):
//   offset | size | meaning
//   0      | 1    | page type, 13 for a table leaf
//   1      | 2    | first free block (0: none)
//   3      | 2    | cell count n
//   5      | 2    | start of the cell content area (0: 65536)
//   8      | 2 × n| cell pointers
// Free block (written over the first 4 bytes of a freed cell):
//   0      | 2    | next free block (0: last), always further up the page
//   2      | 2    | size of this block in bytes, at least 4
// Rules:
//   F1 only table-leaf pages are read for freed cells (ReadFreeBlocks); the chain itself is read
//      by the same rules on a b-tree page of any type (ReadFreeBlockChain).
//   F2 each block lies after the page header, inside the usable size, and after the block before
//      it; the first block that breaks this ends the chain (blocks before it stay).
//   F3 at most usable size / 4 blocks are read.
//   F4 a kept header (one that SQLite left inside a joined block) lies inside the free space,
//      its size reaches no further than that space, and its next block is 0 or lies beyond it.
// SQLite writes the header over every cell it frees, also where the cell then leaves the chain:
// a cell that borders the cell content area (the newest, since cells are placed downward) joins
// the unallocated gap, and when a page's last cell goes the page header is reset (no chain, no
// cells, content area at the page's end). Such cells lie in the gap:
//   F5 the gap of a table-leaf page runs from the end of its cell pointers to the start of its
//      cell content area; on a page without cells, from the end of its header to the usable
//      size. Pages of other types, and content areas outside [gap start, usable size], have none.
//   F6 a freed cell's header in the gap is a kept header (F4) of that gap whose block ends at the
//      gap's end or at another such header: the freed cells tile the gap up to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct FreeBlock {
    uint32_t start = 0;
    uint32_t size = 0;
};

// The free blocks of a b-tree page of any type in chain order (rules F2, F3), into `blocks`
// (cleared first, so that a caller can keep one buffer for every page).
void ReadFreeBlockChain(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, std::vector<FreeBlock>& blocks);

// The page's free blocks in chain order (ascending offsets), into `blocks` (cleared first, so
// that a caller can keep one buffer for every page).
void ReadFreeBlocks(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, std::vector<FreeBlock>& blocks);

// The free-block header a freed cell kept at `offset` inside free space that ends at `limit`
// (rule F4); nullopt when the bytes there cannot be one.
std::optional<FreeBlock> KeptFreeBlockAt(std::span<const uint8_t> page, uint32_t offset, uint32_t limit,
                                         uint32_t usableSize);

// The unallocated gap of a table-leaf page (rule F5) as a block from its start to its end;
// nullopt when the page has none.
std::optional<FreeBlock> UnallocatedGap(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize);

// The offsets of the freed cells' headers that tile the gap (rule F6), ascending, into `starts`
// (cleared first).
void TiledFreeBlockHeaders(std::span<const uint8_t> page, FreeBlock gap, uint32_t usableSize,
                           std::vector<uint32_t>& starts);
