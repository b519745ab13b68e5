// AmrDecode: AMR narrow-band voice ("#!AMR\n" and its frames) to 16-bit mono PCM with
// opencore-amr, and the 8000 Hz to 24000 Hz step that lets it play where voice plays.
// Re-entrant; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr int kAmrSampleRate = 8000;

// Decodes the file's frames to 8000 Hz samples. nullopt when the bytes do not start with the
// AMR header. A second header right after the first (a file that had one before the caller
// added it) is passed over. A frame of an unknown type or cut short ends the decode.
std::optional<std::vector<int16_t>> DecodeAmrFile(std::span<const uint8_t> file);

// 8000 Hz to 24000 Hz by linear interpolation.
std::vector<int16_t> Upsample8kTo24k(std::span<const int16_t> samples);
