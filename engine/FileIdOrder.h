// FileIdOrder: the order of the stored fileIDs of records read in table order, the order
// Manifest.db defines for its rows (SQLite's bytewise text order). Reading the table in storage
// order and sorting small keys in memory avoids one index lookup per row. The fileIDs that real
// backups store (40 lower-case hexadecimal digits) are packed into integers that sort exactly as
// the text does; every other form (upper case, damaged, missing: read as empty) is kept as text
// and merged into that order. One object per parse.
#pragma once

#include "HugePageAllocator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FileIdOrder {
public:
    void Reserve(size_t n) { m_keys.reserve(n); }
    // Notes the stored fileID of the next record; false (the ID not noted) only when the object
    // already holds as many records as a position can number.
    bool Add(std::string_view storedFileId);
    size_t Size() const { return m_next; }

    // Add positions (0, 1, ...) in the order of their fileIDs; equal fileIDs keep table order.
    // Empties the object.
    std::vector<uint32_t, HugePageAllocator<uint32_t>> SortedPositions();

private:
    struct Key {  // the 20 bytes of the fileID as integers that compare in the same order
        uint64_t high;
        uint64_t middle;
        uint32_t low;
        uint32_t position;
    };
    struct OtherKey {  // a fileID of another form, compared as text
        std::string text;
        uint32_t position;
    };
    static std::string KeyText(const Key& key);

    std::vector<Key, HugePageAllocator<Key>> m_keys;
    std::vector<OtherKey> m_others;  // few: only damaged or unusual manifests have any
    uint32_t m_next = 0;
};
