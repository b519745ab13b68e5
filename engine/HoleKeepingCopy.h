// HoleKeepingCopy: copies an open regular file as it lies on disk: only the stretches that hold
// data (RawFile::DataStretches) are read and written, each at its own offset, in chunks of at
// most kChunkBytes, and the copy is given the file's length, so the holes of a sparse file stay
// holes and a copy writes no more than the file holds. A stop asked for between two chunks ends
// the copy. The copy's writer is the caller's (a stream, a file of the interface). Made and run
// on one thread; the stop test may read a flag that another thread sets.
#pragma once

#include "RawFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// How a copy ended.
enum class CopyEnd { kCopied, kStopped, kReadFailed, kWriteFailed };

// Where a copy goes.
struct CopyTarget {
    // Writes the bytes at offset `at` of the copy; false when they did not all reach it.
    std::function<bool(uint64_t at, std::span<const uint8_t> bytes)> writeAt;
    // Makes the copy `length` bytes long when its last bytes are a hole (nothing was written
    // there); false when that failed.
    std::function<bool(uint64_t length)> extendTo;
};

class HoleKeepingCopy {
public:
    static constexpr size_t kChunkBytes = size_t(1) << 20;

    // Finds the stretches of `in` that hold data; `in` stays open while the copy is used.
    explicit HoleKeepingCopy(const RawFile& in);

    // Copies the file into `out`, every offset moved on by `offset` (bytes the caller wrote
    // before it). `stopped` (when given) is asked before each chunk; on true the copy ends at
    // once with kStopped.
    CopyEnd Run(const CopyTarget& out, uint64_t offset = 0, const std::function<bool()>& stopped = {}) const;

private:
    const RawFile& m_in;
    uint64_t m_length = 0;
    std::vector<FileStretch> m_stretches;
};
