// MatroskaTracks: the picture sizes a Matroska (or WebM) file's track entries declare, read where
// they lie, an element head at a time, within a bounded walk: the media check refuses a video
// whose frames are past the picture budget before a player decodes one. Pure function of an open
// file; any thread.
#pragma once

#include "VideoFrames.h"

class RawFile;

namespace MatroskaTracks {
// The sizes of the file's track entries (rules of MatroskaTracks.cpp); nothing when they cannot
// be read.
VideoFrames Frames(const RawFile& file);
}  // namespace MatroskaTracks
