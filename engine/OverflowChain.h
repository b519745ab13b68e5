// OverflowChain: the overflow pages of a payload that spills from its b-tree cell, followed
// through a database file read raw. Borrows the file; one thread at a time.
//
// Overflow page:
//   offset | size          | meaning
//   0      | 4             | next overflow page (0 on the last)
//   4      | usableSize - 4 | the next bytes of the payload
// Rules:
//   O1 the chain has exactly as many pages as the payload needs (OverflowPageCount); each page
//      number lies within the database; the last page's next number is not read.
//   O2 a page the caller refuses (one already used elsewhere: a loop, or a page of another
//      b-tree) breaks the chain.
#pragma once

#include "BtreeCell.h"
#include "RawFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class OverflowChain {
public:
    OverflowChain(const RawFile& file, uint32_t pageSize, uint32_t usableSize, uint32_t pages)
        : m_file(file), m_pageSize(pageSize), m_usableSize(usableSize), m_pages(pages) {}

    // Calls takePage for every page of the cell's chain, in order (rule O1); takePage returns
    // false to refuse a page (rule O2). False when the chain is broken or cannot be read.
    bool Walk(const BtreeCell& cell, const std::function<bool(uint32_t page)>& takePage) const;
    // The cell's whole payload: its local part, then its chain's bytes; nullopt when the chain
    // is broken or the payload larger than `limit` bytes.
    std::optional<std::vector<uint8_t>> Payload(const BtreeCell& cell, uint64_t limit) const;

private:
    // The next page number of the overflow page, or nullopt when it cannot be read.
    std::optional<uint32_t> NextPage(uint32_t page) const;

    const RawFile& m_file;
    uint32_t m_pageSize;
    uint32_t m_usableSize;
    uint32_t m_pages;
};
