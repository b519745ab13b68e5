#include "AmrDecode.h"

#include "ByteReader.h"

#include <memory>
#include <opencore-amrnb/interf_dec.h>
#include <string_view>

namespace {

constexpr std::string_view kAmrHeader = "#!AMR\n";
constexpr size_t kFrameSamples = 160;  // 20 ms at 8000 Hz

// Frame: 1 byte header (bit 7 padding, bits 6-3 frame type, bit 2 quality, bits 1-0 padding),
// then the speech bits of its type. Payload bytes per frame type 0..15 (9-14 are not used).
constexpr int kPayloadBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};

struct DecoderClose {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};

bool SkipHeader(ByteReader& reader) {
    const auto text = reader.TakeText(kAmrHeader.size());
    return text && *text == kAmrHeader;
}

}  // namespace

std::optional<std::vector<int16_t>> DecodeAmrFile(std::span<const uint8_t> file) {
    ByteReader reader(file);
    if (!SkipHeader(reader)) return std::nullopt;
    const size_t afterHeader = reader.Position();
    if (!SkipHeader(reader)) reader.Seek(afterHeader);

    std::unique_ptr<void, DecoderClose> state(Decoder_Interface_init());
    if (!state) return std::nullopt;
    std::vector<int16_t> samples;
    samples.reserve(reader.Remaining() / 14 * kFrameSamples);
    short out[kFrameSamples];
    while (!reader.AtEnd()) {
        const size_t start = reader.Position();
        const uint8_t head = *reader.U8();
        const int payload = kPayloadBytes[(head >> 3) & 0x0f];
        if (payload < 0) break;
        const auto frame = ByteReader(file, start).Take(1 + static_cast<size_t>(payload));
        if (!frame || !reader.Skip(static_cast<size_t>(payload))) break;
        Decoder_Interface_Decode(state.get(), frame->data(), out, 0);
        samples.insert(samples.end(), out, out + kFrameSamples);
    }
    return samples;
}

std::vector<int16_t> Upsample8kTo24k(std::span<const int16_t> samples) {
    std::vector<int16_t> out;
    out.reserve(samples.size() * 3);
    for (size_t i = 0; i < samples.size(); ++i) {
        const int a = samples[i];
        const int b = i + 1 < samples.size() ? samples[i + 1] : a;
        out.push_back(static_cast<int16_t>(a));
        out.push_back(static_cast<int16_t>(a + (b - a) / 3));
        out.push_back(static_cast<int16_t>(a + 2 * (b - a) / 3));
    }
    return out;
}
