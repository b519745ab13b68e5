/*
 * Copies one data stretch after another through a single reused buffer, writing each chunk before
 * the next is read, and settles the copy's length last.
 */
#include "HoleKeepingCopy.h"

#include <algorithm>

HoleKeepingCopy::HoleKeepingCopy(const RawFile& in)
    : m_in(in), m_length(in.Size()), m_stretches(in.DataStretches()) {}

CopyEnd HoleKeepingCopy::Run(const CopyTarget& out, uint64_t offset,
                             const std::function<bool()>& stopped) const {
    std::vector<uint8_t> chunk;
    uint64_t written = 0;  // the end of the last bytes written
    for (const FileStretch& stretch : m_stretches) {
        for (uint64_t at = stretch.begin; at < stretch.end;) {
            if (stopped && stopped()) return CopyEnd::kStopped;
            const size_t n = size_t(std::min<uint64_t>(kChunkBytes, stretch.end - at));
            chunk.resize(n);
            if (!m_in.ReadAt(at, chunk)) return CopyEnd::kReadFailed;
            if (!out.writeAt(offset + at, chunk)) return CopyEnd::kWriteFailed;
            at += n;
            written = at;
        }
    }
    // True only when the file ends in a hole or is all hole: no write reached its length. An empty
    // file skips this and ends as kCopied.
    if (written < m_length) {
        if (stopped && stopped()) return CopyEnd::kStopped;
        if (!out.extendTo(offset + m_length)) return CopyEnd::kWriteFailed;
    }
    return CopyEnd::kCopied;
}
