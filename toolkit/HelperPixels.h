// HelperPixels: a picture or a video frame as a media helper sends it (MediaHelperProtocol: its
// size, its format, then its rows of 4 bytes a pixel, without padding; or, for a frame, the size
// and format alone and the rows at the start of the player's FrameMemory). The helper sends an
// image in a format of MediaHelperProtocol::PixelFormat (converted when it is not); the program
// takes it over without a copy of its rows, once it is checked: such a format, a size within
// `most` (both sides at least 1), and exactly the bytes of its rows. Pure functions; any thread.
#pragma once

#include <QImage>
#include <QSize>
#include <vector>

#include "MediaHelperChannel.h"

namespace HelperPixels {
// The image in a format that is sent as it is (null when it cannot be converted).
QImage Sendable(QImage image);
// Sends a Sendable image as the message `kind`, after the bytes `head`.
MediaHelperChannel::Io Send(MediaHelperChannel& channel, uint32_t kind, QImage image, std::vector<uint8_t> head = {});
// The same message appended to `out`, to be sent with others (MediaHelperChannel::SendFramed).
bool Frame(std::vector<uint8_t>& out, uint32_t kind, QImage image, std::vector<uint8_t> head = {});
// The image the message's body holds from byte `at`; null when it breaks a rule above (the body
// is left then).
QImage Take(MediaHelperChannel::Message& message, size_t at, QSize most);
// Writes a Sendable image's rows at the start of the frame memory `memory` and sends its size and
// format as the message `kind`; Closed when they do not fit its `capacity` or the write failed.
MediaHelperChannel::Io SendThrough(MediaHelperChannel& channel, uint32_t kind, int memory, uint64_t capacity, QImage image);
// The image whose size and format the message holds (and nothing after them) and whose rows the
// frame memory holds, read into memory of the program's own; null when it breaks a rule above,
// its rows pass `capacity` or the read fails.
QImage TakeFrom(const MediaHelperChannel::Message& message, QSize most, int memory, uint64_t capacity);
}  // namespace HelperPixels
