// FrameMemory: the memory a player helper writes its video frames into for the program to read
// them from: a memory file of the program's (memfd) of kBytes, sealed against growing and
// shrinking before the helper gets it, written and read with pwrite and pread (never mapped, so a
// helper can neither make the program fault nor hold more than kBytes in it). A frame so passes
// through pages that stay from one medium to the next, not through the socket's, which a new
// helper's first frame pays several milliseconds for. A player takes one as it opens a medium
// and gives it back once its helper has ended; the next player takes it again. Any thread.
#pragma once

#include <cstdint>

#include "UniqueFd.h"

class FrameMemory {
public:
    static constexpr uint64_t kBytes = uint64_t(32) << 20;

    FrameMemory() = default;
    // One given back earlier, or a new one; invalid when none could be made.
    static FrameMemory Take();
    // Keeps `memory` for the next Take (its helper must have ended).
    static void Give(FrameMemory memory);

    bool Valid() const { return m_fd.Valid(); }
    int Descriptor() const { return m_fd.Get(); }

private:
    explicit FrameMemory(UniqueFd fd) : m_fd(std::move(fd)) {}
    UniqueFd m_fd;
};
