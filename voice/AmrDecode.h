// AmrDecode: AMR narrow-band voice ("#!AMR\n" and its frames) to 16-bit mono PCM with
// opencore-amr, and the 8000 Hz to 24000 Hz step that lets it play where voice plays. The frames
// are counted before anything is decoded: a file that would decode to more than any voice message
// is refused without its output ever being allocated (a one-byte frame decodes to 320 bytes).
// Re-entrant; any thread.
#pragma once

#include "SilkStream.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CancelToken;

inline constexpr int kAmrSampleRate = 8000;
// Samples of one 20 ms frame at 8000 Hz.
inline constexpr size_t kAmrFrameSamples = 160;
// The most frames decoded: as long as the longest SILK voice decoded (15,000 packets of 20 ms,
// 5 minutes): at most 2.4 million samples, 14.4 MB once at 24000 Hz.
inline constexpr size_t kAmrFrameLimit = kSilkPacketLimit;

// Why nothing was decoded.
enum class AmrFailure {
    None,
    NoHeader,   // the bytes do not start with "#!AMR\n"
    TooLong,    // more than kAmrFrameLimit frames: no voice message
    Decoder,    // the decoder could not start
    Cancelled,  // the caller cancelled the decode
};

// Where the frames of a file lie (see DecodeAmrFile for the layout and rules).
struct AmrFrames {
    bool bHeader = false;  // the file starts with "#!AMR\n"
    size_t nStart = 0;     // offset of the first frame
    size_t nCount = 0;     // whole frames before the end, an unknown type or a frame cut short
};
AmrFrames CountAmrFrames(std::span<const uint8_t> file);

struct AmrDecodeResult {
    std::vector<int16_t> samples;  // 8000 Hz, kAmrFrameSamples per frame
    AmrFailure eFailure = AmrFailure::None;
    std::string sMessage;          // why it failed
};

// Decodes the file's frames to 8000 Hz samples. Layout:
//   offset | size | meaning
//   0      | 6    | "#!AMR\n"
//   6      | 6    | "#!AMR\n" again, passed over (a file that had one before the caller added it)
//   then   | 1    | frame head: bit 7 padding, bits 6-3 frame type, bit 2 quality, bits 1-0 padding
//          | n    | the speech bits of the type: 12, 13, 15, 17, 19, 20, 26, 31 (types 0-7), 5 (8),
//          |      | 0 (15, no data); types 9-14 are not used
// Rules: 1. a frame of an unused type or cut short ends the decode after the whole frames;
// 2. more than kAmrFrameLimit whole frames is no voice message: refused before decoding
//    ("Error: not a voice message, more than %d frames\n");
// 3. `cancel`, when given, may end the decode early from another thread.
AmrDecodeResult DecodeAmrFile(std::span<const uint8_t> file, const CancelToken* cancel = nullptr);

// 8000 Hz to 24000 Hz by linear interpolation.
std::vector<int16_t> Upsample8kTo24k(std::span<const int16_t> samples);
