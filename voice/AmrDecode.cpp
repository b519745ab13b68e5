/*
 * Decodes AMR voice in two passes over the same bytes. The first finds where the frames start and
 * counts the whole ones, which lets the limit be checked and the output be sized; the second feeds
 * those frames to the decoder. Both passes step with NextFrame(), so they agree on every frame
 * boundary. Raising the sample rate is a separate step, left to the caller.
 */
#include "AmrDecode.h"

#include "ByteReader.h"
#include "CancelToken.h"

#include <memory>
#include <opencore-amrnb/interf_dec.h>
#include <string_view>

namespace {

constexpr std::string_view kAmrHeader = "#!AMR\n";

// Payload bytes per frame type 0..15; -1: not used.
constexpr int kPayloadBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};

// Lets a unique_ptr own the decoder's state, so that every return frees it, a cancelled one
// included.
struct DecoderClose {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};

// A mismatch may leave the reader past the bytes compared, so a caller that goes on has to seek
// back itself.
bool SkipHeader(ByteReader& reader) {
    const auto text = reader.TakeText(kAmrHeader.size());
    return text && *text == kAmrHeader;
}

// The next whole frame (head byte and payload); empty at the end, at an unused type or a frame
// cut short (rule 1).
std::span<const uint8_t> NextFrame(ByteReader& reader) {
    const size_t start = reader.Position();
    const auto head = reader.U8();
    if (!head) return {};
    // A head of 0x3c gives type 7 and 31 payload bytes, so a frame of 32; 0x7c gives type 15, a
    // frame of the head alone.
    const int payload = kPayloadBytes[(*head >> 3) & 0x0f];
    if (payload < 0 || !reader.Skip(static_cast<size_t>(payload))) {
        reader.Seek(start);
        return {};
    }
    // The head byte stays in the span because the decoder reads the frame type from it. The span
    // points into the file's bytes and copies nothing.
    return reader.Bytes().subspan(start, 1 + static_cast<size_t>(payload));
}

AmrDecodeResult Failed(AmrFailure why, std::string message) {
    AmrDecodeResult result;
    result.eFailure = why;
    result.sMessage = std::move(message);
    return result;
}

}  // namespace

AmrFrames CountAmrFrames(std::span<const uint8_t> file) {
    AmrFrames frames;
    ByteReader reader(file);
    if (!SkipHeader(reader)) return frames;
    frames.bHeader = true;
    const size_t afterHeader = reader.Position();
    // Without a second header the frames start at offset 6, with one at 12.
    if (!SkipHeader(reader)) reader.Seek(afterHeader);
    frames.nStart = reader.Position();
    while (!NextFrame(reader).empty()) ++frames.nCount;
    return frames;
}

AmrDecodeResult DecodeAmrFile(std::span<const uint8_t> file, const CancelToken* cancel) {
    const AmrFrames frames = CountAmrFrames(file);
    if (!frames.bHeader) return Failed(AmrFailure::NoHeader, "Error: no AMR header\n");
    if (frames.nCount > kAmrFrameLimit)  // rule 2
        return Failed(AmrFailure::TooLong,
                      "Error: not a voice message, more than " + std::to_string(kAmrFrameLimit) + " frames\n");

    std::unique_ptr<void, DecoderClose> state(Decoder_Interface_init());
    if (!state) return Failed(AmrFailure::Decoder, "Error: the AMR decoder cannot start\n");
    AmrDecodeResult result;
    result.samples.resize(frames.nCount * kAmrFrameSamples);  // the size is known: allocated once
    ByteReader reader(file, frames.nStart);
    for (size_t i = 0; i < frames.nCount; ++i) {
        if (cancel && cancel->Cancelled()) return Failed(AmrFailure::Cancelled, "Error: cancelled\n");  // rule 3
        // Never empty here: the count came from the same walk from the same start.
        const auto frame = NextFrame(reader);
        // The last argument is the bad-frame flag; 0 marks the frame as good.
        Decoder_Interface_Decode(state.get(), frame.data(), result.samples.data() + i * kAmrFrameSamples, 0);
    }
    return result;
}

std::vector<int16_t> Upsample8kTo24k(std::span<const int16_t> samples) {
    std::vector<int16_t> out;
    out.reserve(samples.size() * 3);
    for (size_t i = 0; i < samples.size(); ++i) {
        const int a = samples[i];
        // The last sample has no successor and is held: 0, 300 becomes 0, 100, 200, 300, 300, 300.
        // Each value lies between its neighbours, so the casts lose nothing.
        const int b = i + 1 < samples.size() ? samples[i + 1] : a;
        out.push_back(static_cast<int16_t>(a));
        out.push_back(static_cast<int16_t>(a + (b - a) / 3));
        out.push_back(static_cast<int16_t>(a + 2 * (b - a) / 3));
    }
    return out;
}
