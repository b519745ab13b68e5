// PictureService: the helper's side of one picture (MediaHelperProtocol): the file handed over as
// a descriptor is read from its start by PictureReading (the formats Qt reads) or HeifPicture,
// each step under its limits (HelperLimits): the header within kHeaderAllowance of memory (and
// the bytes of a HEIF file), the decode within its cost, which the program reserved, and
// kDecodeAllowance, the whole picture within kPictureCpuSeconds of CPU time. The picture goes
// back at the size the program asked, in a format of 4 bytes a pixel
// (MediaHelperProtocol::PixelFormat). The helper's one thread.
#pragma once

#include "MediaHelperChannel.h"

class HelperLimits;

namespace PictureService {
// Serves the picture asked for by `request` (ReadPicture) to its end; false when the channel
// broke or the program broke the protocol (the helper then ends).
bool Serve(MediaHelperChannel& channel, MediaHelperChannel::Message request, HelperLimits& limits);
}  // namespace PictureService
