// Mp3Export: 24000 Hz mono 16-bit PCM to an MP3 file with the LAME encoder (mono, 24000 Hz,
// variable bit rate), so the voice keeps its pitch and length. Re-entrant; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Samples at the start that are not encoded (4096 bytes of the decode, about 85 ms).
inline constexpr size_t kMp3SkippedSamples = 2048;

// Encodes samples[kMp3SkippedSamples..] and writes the MP3 to the open file `descriptor` (a file
// the caller made; the descriptor stays open). False when a write or the encoder fails; what was
// written then stays, for the caller to remove with its file.
bool WritePcmAsMp3(std::span<const int16_t> samples, int descriptor);
