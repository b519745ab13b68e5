// MediaContainer: whether a file's content is a medium that a player may be given: a container
// that holds everything it plays, told by its first bytes. The player reads what it is given by
// its content, so a playlist, a manifest, a list of files to join or a movie whose data lies
// elsewhere would make it open other files, outside the backup too, or wait on a named pipe:
// none of those is given to it; nor a video whose headers declare frames past the picture budget
// (PictureReader), which would take gigabytes to decode. Pure function of an open file; any
// thread.
#pragma once

#include <cstdint>

class RawFile;

namespace MediaContainer {
enum class Verdict {
    Given,          // a container that holds all it plays, its frames within the budget
    NotContained,   // no such container, or one whose headers cannot be read (rules 1 to 3)
    FramesTooLarge  // a video stream whose frames are past the picture budget (rule 4)
};

// Rules (MediaContainer.cpp) applied to the open file's bytes; `largestFrame`, when given,
// receives the pixels of the largest frame a video's headers declare (0 for none).
Verdict Check(const RawFile& file, uint64_t* largestFrame = nullptr);
}  // namespace MediaContainer
