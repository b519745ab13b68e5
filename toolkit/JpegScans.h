// JpegScans: counts the scans of a JPEG file by walking its markers, before anything is decoded:
// a progressive JPEG's decoder visits every block of the picture once per scan, so a few
// kilobytes of scans cost minutes however small the picture. The walk reads the bytes once, a
// chunk at a time, and stops at the end of the picture or past the count asked for. Pure
// function of a device; any thread.
#pragma once

class QIODevice;

namespace JpegScans {
// The scans from the device's position to the end of the picture, counted up to `stopAfter + 1`
// at the most; the device is left where the walk stopped.
int Count(QIODevice& device, int stopAfter);
}  // namespace JpegScans
