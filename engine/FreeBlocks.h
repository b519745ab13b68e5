// FreeBlocks: the free-block chain of a table-leaf page, and the free-block headers that freed
// cells keep inside a larger free block after SQLite joined neighbouring blocks. Pure functions
// over one page image; any thread.
//
// Table-leaf page header (at byte 0, or 100 on page 1):
//   offset | size | meaning
//   0      | 1    | page type, 13 for a table leaf
//   1      | 2    | first free block (0: none)
// Free block (written over the first 4 bytes of a freed cell):
//   0      | 2    | next free block (0: last), always further up the page
//   2      | 2    | size of this block in bytes, at least 4
// Rules:
//   F1 only table-leaf pages are read.
//   F2 each block lies after the page header, inside the usable size, and after the block before
//      it; the first block that breaks this ends the chain (blocks before it stay).
//   F3 at most usable size / 4 blocks are read.
//   F4 a kept header (one that SQLite left inside a joined block) lies inside the free space,
//      its size reaches no further than that space, and its next block is 0 or lies beyond it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct FreeBlock {
    uint32_t start = 0;
    uint32_t size = 0;
};

// The page's free blocks in chain order (ascending offsets), into `blocks` (cleared first, so
// that a caller can keep one buffer for every page).
void ReadFreeBlocks(std::span<const uint8_t> page, uint32_t pageNo, uint32_t usableSize, std::vector<FreeBlock>& blocks);

// The free-block header a freed cell kept at `offset` inside free space that ends at `limit`
// (rule F4); nullopt when the bytes there cannot be one.
std::optional<FreeBlock> KeptFreeBlockAt(std::span<const uint8_t> page, uint32_t offset, uint32_t limit,
                                         uint32_t usableSize);
