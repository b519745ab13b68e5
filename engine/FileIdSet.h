// FileIdSet: the file IDs listed so far, to tell a manifest row read a second time (a damaged
// page can lead a walk over rows it has given already, in any order) from a new file. Holds
// pointers to IDs that the caller keeps alive and in place (the records of a BackupFileStore),
// in an open-addressing table: a few bytes per file for manifests of millions of files. One
// object per parse, one thread.
#pragma once

#include "BackupFileId.h"

#include <cstddef>
#include <vector>

class FileIdSet {
public:
    void Reserve(size_t n);
    // Adds the ID; false when an equal one is listed already (the set is then unchanged).
    bool Insert(const BackupFileId& id);
    size_t Size() const { return m_size; }

private:
    size_t SlotOf(const BackupFileId& id) const;
    void Rehash(size_t slots);

    std::vector<const BackupFileId*> m_slots;  // a power of two in size; null: free
    size_t m_size = 0;
};
