// AviHeaders: the picture sizes an AVI file's headers declare (its main header and each video
// stream's format), read where they lie, a chunk head at a time, within a bounded walk: the
// media check refuses a video whose frames are past the picture budget before a player decodes
// one. Pure function of an open file; any thread.
#pragma once

#include "VideoFrames.h"

class RawFile;

namespace AviHeaders {
// The sizes of the file's header list (rules of AviHeaders.cpp); nothing when it cannot be read.
VideoFrames Frames(const RawFile& file);
}  // namespace AviHeaders
