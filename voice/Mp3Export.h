// Mp3Export: 24000 Hz mono 16-bit PCM to an MP3 file with the LAME encoder (mono, 24000 Hz,
// variable bit rate), so the voice keeps its pitch and length. Re-entrant; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// Samples at the start that are not encoded (4096 bytes of the decode, about 85 ms).
inline constexpr size_t kMp3SkippedSamples = 2048;

// Encodes samples[kMp3SkippedSamples..] into `mp3` (replaced when it exists). False when the file
// cannot be made or written in full, or the encoder fails; no partial file is left then.
bool WritePcmAsMp3(std::span<const int16_t> samples, const std::filesystem::path& mp3);
