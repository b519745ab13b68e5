// MovieTracks: whether a movie file (the box structure of QuickTime, MP4, M4A, 3GP) holds a
// picture track, read from its track headers without decoding anything: the previews send a
// medium without pictures to the audio preview whatever its name. Reads only box headers and the
// movie box; any thread.
#pragma once

#include <cstdint>
#include <span>

#include "BackupFilePath.h"

namespace MovieTracks {

enum class Kind {
    Picture,    // at least one video track
    NoPicture,  // tracks, none of them video (sound only)
    Unknown,    // no movie box found (not this structure, damaged, or too large to read), or a
                // track whose kind cannot be read: the player tells
};

// A movie box's body to its tracks' handler types.
Kind OfMovieBox(std::span<const uint8_t> moov);
// The file's top-level boxes walked to its movie box; the file opened by the rules of
// BackupFileAccess (Unknown when it is refused).
Kind OfFile(const BackupFilePath& file);

}  // namespace MovieTracks
