// MediaHelperProtocol: what the program and its media helper (the program recory-media) say to
// each other over their channel (MediaHelperChannel), and the limits the helper runs under.
// Every number in a body is big-endian; sizes are width then height, 4 bytes each. Values and
// pure functions; any thread.
//
// A picture (the program asks, the helper answers):
//   ReadPicture (descriptor: the file;  ->  a size only: Shown (the size it shows at); else, the
//     body: the mode (1), the target       size it shows at first: Picture (that size, then the
//     (PictureReader::Target: its box as   picture's: its size, format (4), rows of 4 bytes a
//     two IEEE doubles (8 each),           pixel, no padding) when the decode's cost is within the
//     enlarge (1)), the bytes reserved     bytes reserved, else Cost (that size, the bytes (8));
//     already (8))                         or Refused
//   Go, once the cost is reserved       ->  Picture or Refused
//   Drop in place of Go ends the picture without decoding it (its cost does not fit the program's
//   budget). The mode: the picture (0), its size only (1), or the picture with further requests
//   following this one at once (2): its Cost then ends it, with no Go or Drop awaited (the program
//   asks for it again on its own); the helper answers each request in turn.
// PreparePlayback (no body, no answer): the helper loads its media player's backend and the sound
// output ahead, so that a medium opened later shows its first frame without that wait.
// A medium played: OpenMedia (descriptor: the file; body: the
// frame size, the volume in thousandths), FrameMemory at most once (descriptor: the program's
// frame memory, FrameMemory; no body), then Play, Pause, Seek (milliseconds, 8), Volume,
// FrameSize and FrameShown in any order; the helper tells Status (media status (4), duration in
// milliseconds (8), has video (1), has audio (1), natural size), State (playback state (4)),
// Position (milliseconds, 8), VideoSize, Frame (size, format, rows of 4 bytes a pixel) or, when
// its rows fit the frame memory, FrameInMemory (size and format; the rows at the memory's start)
// -- one frame at a time, the next only after FrameShown -- and Error (the player's error (4)).
// EndMedia (no body) ends the medium: the helper lets go of its player and descriptors, answers
// MediaEnded (no body) after all else it said of that medium, and takes OpenMedia again.
#pragma once

#include <QImage>
#include <QSize>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "ByteReader.h"
#include "PictureReader.h"

namespace MediaHelperProtocol {

enum Kind : uint32_t {
    // The program's requests.
    kReadPicture = 1,
    kGo = 3,
    kDrop = 4,
    kPreparePlayback = 9,
    kOpenMedia = 10,
    kPlay = 11,
    kPause = 12,
    kStop = 13,
    kSeek = 14,
    kVolume = 15,
    kFrameSize = 16,
    kFrameShown = 17,
    kFrameMemory = 18,
    kEndMedia = 19,
    // The helper's answers.
    kShown = 100,
    kCost = 101,
    kPicture = 102,
    kRefused = 103,
    kStatus = 110,
    kState = 111,
    kPosition = 112,
    kVideoSize = 113,
    kFrame = 114,
    kError = 115,
    kFrameInMemory = 116,
    kMediaEnded = 117,
};

// The modes of ReadPicture.
enum PictureMode : uint8_t { kWhole = 0, kSizeOnly = 1, kFollowed = 2 };

// The longest request body the helper takes.
inline constexpr uint32_t kMaxRequestBody = 64;
// The bytes of a Picture before its rows: the size it shows at, its own size, its format.
inline constexpr uint32_t kPictureHead = 20;

// Limits of the helper's process (the caps set by the program when it starts one; the rest by the
// helper itself before each step it takes on a request), in bytes and seconds of CPU:
// Its address space and its writable memory at the most, whatever it does: its own libraries and
// threads, a picture the size of the whole decode budget, and room beside it. Past the first, no
// more is mapped; past the second, no more is allocated.
inline constexpr uint64_t kAddressSpaceCap = uint64_t(8) << 30;
inline constexpr uint64_t kMemoryCap = uint64_t(3) << 30;
// Memory a picture's header may take beyond what the helper held when it began (a HEIF file is
// read whole: its bytes come on top).
inline constexpr uint64_t kHeaderAllowance = uint64_t(64) << 20;
// Memory beyond a decode's reserved cost (the decoder's tables, rows and threads).
inline constexpr uint64_t kDecodeAllowance = uint64_t(64) << 20;
// CPU seconds one picture may take, its header and decode together (a 64-megapixel progressive
// JPEG takes about 3).
inline constexpr uint64_t kPictureCpuSeconds = 20;
// Memory a medium's playback may take beyond what the helper held when it began: the player, its
// decoders and threads (kPlaybackBase), and kFramesHeld frames of 4 bytes a pixel of the largest
// size the medium's headers declare (the decoder's pictures, the frames on their way, their
// conversion).
inline constexpr uint64_t kPlaybackBase = uint64_t(384) << 20;
inline constexpr uint64_t kFramesHeld = 32;
inline uint64_t PlaybackAllowance(uint64_t largestFramePixels) { return kPlaybackBase + kFramesHeld * 4 * largestFramePixels; }

// The formats a picture or a frame comes in (QImage's, 4 bytes a pixel).
inline bool PixelFormat(uint32_t format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied: return true;
    default: return false;
    }
}

inline void Put32(std::vector<uint8_t>& body, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(uint8_t(value >> shift));
}
inline void Put64(std::vector<uint8_t>& body, uint64_t value) {
    Put32(body, uint32_t(value >> 32));
    Put32(body, uint32_t(value));
}
// The longest side a size in a message may have.
inline constexpr uint32_t kMaxSide = 65535;
inline void PutSize(std::vector<uint8_t>& body, QSize size) {
    Put32(body, uint32_t(std::max(0, size.width())));
    Put32(body, uint32_t(std::max(0, size.height())));
}
inline std::vector<uint8_t> SizeBody(QSize size) {
    std::vector<uint8_t> body;
    PutSize(body, size);
    return body;
}
inline void PutTarget(std::vector<uint8_t>& body, const PictureReader::Target& target) {
    // An empty box (no size: the picture's own) as 0 x 0.
    const QSizeF box = target.box.isEmpty() ? QSizeF(0, 0) : target.box;
    Put64(body, std::bit_cast<uint64_t>(double(box.width())));
    Put64(body, std::bit_cast<uint64_t>(double(box.height())));
    body.push_back(target.enlarge ? 1 : 0);
}
// A target at the reader; nothing when it is cut short or its box is no size (a side below 0,
// past kMaxSide, or not a number).
inline std::optional<PictureReader::Target> ReadTarget(ByteReader& body) {
    const auto width = body.U64(), height = body.U64();
    const auto enlarge = body.U8();
    if (!width || !height || !enlarge) return std::nullopt;
    const double w = std::bit_cast<double>(*width), h = std::bit_cast<double>(*height);
    const auto side = [](double v) { return std::isfinite(v) && v >= 0 && v <= kMaxSide; };
    if (!side(w) || !side(h)) return std::nullopt;
    return PictureReader::Target{QSizeF(w, h), *enlarge != 0};
}
// A size at the reader; nothing when it is cut short or a side is past kMaxSide.
inline std::optional<QSize> ReadSize(ByteReader& body) {
    const auto width = body.U32(), height = body.U32();
    if (!width || !height || *width > kMaxSide || *height > kMaxSide) return std::nullopt;
    return QSize(int(*width), int(*height));
}

}  // namespace MediaHelperProtocol
