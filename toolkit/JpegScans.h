// JpegScans: walks the markers of a JPEG file before anything is decoded, counting its scans and
// reading its frame header: a progressive JPEG's decoder visits every block of the picture once
// per scan, so a few kilobytes of scans cost minutes however small the picture, and a picture of
// more than one scan keeps every coefficient of the picture in memory (DecodeCost). The walk
// reads the bytes once, a chunk at a time, and stops at the end of the picture or past the count
// asked for. Pure function of a device; any thread.
#pragma once

#include <optional>
#include <vector>

class QIODevice;

namespace JpegScans {
// The first frame header (SOFn) of the picture, as the decoder takes it.
struct Frame {
    bool progressive = false;  // SOF2, SOF6, SOF10, SOF14
    int width = 0, height = 0;
    struct Sampling {
        int h = 1, v = 1;  // as written (the decoder refuses any outside 1 to 4)
    };
    std::vector<Sampling> components;
};

struct Walk {
    int scans = 0;               // counted up to `stopAfter + 1` at the most
    std::optional<Frame> frame;  // nothing when no whole frame header came before the walk ended
};

// The scans and the frame from the device's position to the end of the picture; the device is
// left where the walk stopped.
Walk Read(QIODevice& device, int stopAfter);
}  // namespace JpegScans
