// MovieTracks: whether a movie file (the box structure of QuickTime, MP4, M4A, 3GP) holds a
// picture track, read from its track headers without decoding anything: the previews send a
// medium without pictures to the audio preview whatever its name; and whether every track's data
// lies in the file itself, which a movie must show before a player is given it, and the picture
// sizes its tracks declare, which must be within the picture budget. The boxes are
// read where they lie, a head at a time, and a bounded number of them: the click that asks costs
// a few reads whatever the size of the movie. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BackupFilePath.h"
#include "VideoFrames.h"

class RawFile;

namespace MovieTracks {

// Tracks looked into at the most; a movie of more tracks, none of them a picture among these,
// is Unknown.
inline constexpr size_t kMaxTracks = 16;

enum class Kind {
    Picture,    // at least one video track
    NoPicture,  // tracks, none of them video (sound only)
    Unknown,    // no movie box found (not this structure, damaged), a track whose kind cannot be
                // read, or more boxes or tracks than are looked into: the player tells
};

// What a look into a movie found, and what it read.
struct Reading {
    Kind kind = Kind::Unknown;
    size_t tracks = 0;   // track boxes looked into
    uint64_t bytes = 0;  // bytes read from the file
};

// The file's top-level boxes walked to its movie box, and its track boxes to their handlers; the
// file opened by the rules of BackupFileAccess (Unknown when it is refused).
Reading Read(const BackupFilePath& file);
Kind OfFile(const BackupFilePath& file);

// The picture sizes of the open file's tracks (rule 7), when its movie box is found and each of
// its tracks (kMaxTracks at the most) keeps its data in this file: every entry of its data
// references is marked self-contained (rule 6); nothing otherwise.
VideoFrames FramesInFile(const RawFile& file);

}  // namespace MovieTracks
