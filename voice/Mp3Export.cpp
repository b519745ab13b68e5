/*
 * Encodes PCM in chunks through one LAME encoder and writes each chunk's output to the caller's
 * descriptor as it comes, so the whole MP3 is never held in memory. A final flush ends the stream.
 */
#include "Mp3Export.h"

#include <lame/lame.h>

#include <memory>
#include <vector>

#include "WholeWrite.h"

namespace {

constexpr int kSampleRate = 24000;
constexpr size_t kChunk = 8192;                             // samples per encoder call
// LAME's documented bound is 1.25 times the samples plus 7200 bytes, here 10240 + 7200 = 17440.
constexpr size_t kMp3Buffer = kChunk * 5 / 4 + 7200;        // the encoder's worst case per call

struct LameClose {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameClose>;

LamePtr MakeEncoder() {
    LamePtr lame(lame_init());
    if (!lame) return nullptr;
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_in_samplerate(lame.get(), kSampleRate);
    lame_set_out_samplerate(lame.get(), kSampleRate);
    lame_set_VBR(lame.get(), vbr_mtrh);
    // Has to follow the settings above, which take effect through this call.
    if (lame_init_params(lame.get()) < 0) return nullptr;
    return lame;
}

bool Encode(lame_global_flags* lame, std::span<const int16_t> samples, int descriptor) {
    std::vector<unsigned char> buffer(kMp3Buffer);
    for (size_t at = 0; at < samples.size(); at += kChunk) {
        const size_t n = std::min(kChunk, samples.size() - at);
        // Mono: the one channel goes as the left buffer; the right is ignored.
        const int bytes = lame_encode_buffer(lame, samples.data() + at, nullptr, static_cast<int>(n),
                                             buffer.data(), static_cast<int>(buffer.size()));
        // Zero bytes is no error: the encoder may hold samples back until a later call.
        if (bytes < 0 || !WriteWhole(descriptor, std::span(buffer.data(), static_cast<size_t>(bytes)))) return false;
    }
    // Drains what the encoder still holds; without it the end of the voice would be missing.
    const int bytes = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    return bytes >= 0 && WriteWhole(descriptor, std::span(buffer.data(), static_cast<size_t>(bytes)));
}

}  // namespace

bool WritePcmAsMp3(std::span<const int16_t> samples, int descriptor) {
    // A voice no longer than the skipped part becomes an empty span, since subspan() past the end
    // is undefined. Only the flush then runs.
    const auto encoded = samples.size() > kMp3SkippedSamples ? samples.subspan(kMp3SkippedSamples)
                                                             : std::span<const int16_t>();
    LamePtr lame = MakeEncoder();
    return descriptor >= 0 && lame && Encode(lame.get(), encoded, descriptor);
}
