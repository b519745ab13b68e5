// FileIdSet: which records of a BackupFileStore are listed so far, by file ID, to tell a manifest
// row read a second time (a damaged page can lead a walk over rows it has given already, in any
// order) from a new file. An open-addressing table of record indices with the first 64 bits of
// each ID's digest beside them, so that a lookup touches one slot and no record unless the
// digests agree: 12 bytes a slot for manifests of millions of files. One object per parse, one
// thread; the store outlives it and its records do not move.
#pragma once

#include "BackupFileStore.h"
#include "HugePageAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FileIdSet {
public:
    explicit FileIdSet(const BackupFileStore& files) : m_files(files) {}
    void Reserve(size_t n);
    // Lists the record at the index of the store; false when a record with the same file ID is
    // listed already (the set is then unchanged).
    bool Insert(size_t index);
    size_t Size() const { return m_size; }

private:
    static constexpr uint32_t kFree = UINT32_MAX;
    struct Slot {
        uint32_t record = kFree;
        uint32_t digestHigh = 0;  // the digest's first 64 bits, in two halves: a 12-byte slot
        uint32_t digestLow = 0;
    };
    void Rehash(size_t slots);
    // The slot holding a record of the same file ID, else the free slot where it belongs.
    size_t Find(const BackupFileId& id, uint64_t digest) const;

    const BackupFileStore& m_files;
    std::vector<Slot, HugePageAllocator<Slot>> m_slots;  // a power of two in size
    size_t m_size = 0;
};
