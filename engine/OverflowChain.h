// OverflowChain: the overflow pages of a payload that spills from its b-tree cell, followed
// through a database file read raw. Borrows the file and the stop flag; one thread at a time.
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
//   O3 a page that comes twice in one chain (a loop) breaks it where the caller does not refuse
//      it itself: the bytes read from a chain are never more than its distinct pages hold.
//   O4 (Walk) the last page's next number is 0 or a page of the file, as SQLite writes it: a
//      b-tree page never reads so (its first byte is its type, which makes the number larger
//      than any file below 2^25 pages holds), so that no page serves a chain and a b-tree.
// A stop ends a walk at the next page, as a broken chain.
#pragma once

#include "BtreeCell.h"
#include "RawFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class OverflowChain {
public:
    OverflowChain(const RawFile& file, uint32_t pageSize, uint32_t usableSize, uint32_t pages,
                  const std::atomic<bool>* stop = nullptr)
        : m_file(file), m_pageSize(pageSize), m_usableSize(usableSize), m_pages(pages), m_stop(stop) {}

    // A place in a chain: the page to read next, after `pages` pages of it.
    struct Point {
        uint32_t next = 0;
        uint64_t pages = 0;
    };
    using TakePage = std::function<bool(uint32_t page)>;

    // Calls takePage for every page of the cell's chain, in order (rule O1), from `from` (its
    // first page when not given: a walk may go on where a Prefix ended); takePage returns false
    // to refuse a page (rule O2). False when the chain is broken or cannot be read (O4).
    bool Walk(const BtreeCell& cell, const TakePage& takePage, std::optional<Point> from = std::nullopt) const;
    // The first `length` bytes of the cell's payload (at most all of it): its local part, then
    // the bytes of as many pages of its chain as they need (rules O1, O3; takePage, when given,
    // as in Walk); nullopt when the chain breaks before. `end`, when given, is where the read
    // ended. Memory grows with the pages read, never with the size the cell declares.
    std::optional<std::vector<uint8_t>> Prefix(const BtreeCell& cell, uint64_t length, const TakePage& takePage = nullptr,
                                               Point* end = nullptr) const;
    // The cell's whole payload (Prefix of all of it); nullopt when the chain is broken or the
    // payload larger than `limit` bytes.
    std::optional<std::vector<uint8_t>> Payload(const BtreeCell& cell, uint64_t limit) const;

private:
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    const RawFile& m_file;
    uint32_t m_pageSize;
    uint32_t m_usableSize;
    uint32_t m_pages;
    const std::atomic<bool>* m_stop;
};
