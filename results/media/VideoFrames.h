// VideoFrames: the picture sizes a video container's headers declare for its streams, as the
// media check reads them (MovieTracks, AviHeaders, MatroskaTracks) before a player is given the
// file: a stream whose frames are past the picture budget is refused before it plays. Values
// only; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct VideoFrame {
    uint64_t width = 0, height = 0;
};

// Every size declared (a size of 0, which declares nothing, is left out); nothing when the
// headers that declare them cannot be read whole: the file is then not given to a player.
using VideoFrames = std::optional<std::vector<VideoFrame>>;
