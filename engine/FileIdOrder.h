// FileIdOrder: the order of the stored fileIDs of records read in table order, the order
// Manifest.db defines for its rows. Reading the table in storage order and sorting small keys
// in memory avoids one index lookup per row. It only accepts the fileIDs that real backups
// store (40 lower-case hexadecimal digits), whose packed bytes sort exactly as the text
// does; the caller reads the rows in SQL order when Add refuses one. One object per parse.
#pragma once

#include "HugePageAllocator.h"

#include <cstdint>
#include <string_view>
#include <vector>

class FileIdOrder {
public:
    void Reserve(size_t n) { m_keys.reserve(n); }
    // Notes the stored fileID of the next record; false when it has another form.
    bool Add(std::string_view storedFileId);
    size_t Size() const { return m_keys.size(); }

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
    std::vector<Key, HugePageAllocator<Key>> m_keys;
};
