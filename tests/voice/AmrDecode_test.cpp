#include "AmrDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencore-amrnb/interf_enc.h>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<int16_t> Tone(size_t samples, double hz) {
    std::vector<int16_t> s(samples);
    for (size_t i = 0; i < samples; ++i) s[i] = static_cast<int16_t>(8000 * std::sin(2 * kPi * hz * i / 8000.0));
    return s;
}

// "#!AMR\n" and the frames opencore-amr's encoder makes of `speech` (12.2 kbit/s).
std::vector<uint8_t> EncodeAmr(const std::vector<int16_t>& speech) {
    std::vector<uint8_t> file = {'#', '!', 'A', 'M', 'R', '\n'};
    void* encoder = Encoder_Interface_init(0);
    unsigned char frame[64];
    for (size_t at = 0; at + 160 <= speech.size(); at += 160) {
        const int n = Encoder_Interface_Encode(encoder, MR122, speech.data() + at, frame, 0);
        file.insert(file.end(), frame, frame + n);
    }
    Encoder_Interface_exit(encoder);
    return file;
}

// Energy of the decoded signal at `hz` relative to its total energy (Goertzel).
double ToneShare(const std::vector<int16_t>& s, double hz) {
    const double w = 2 * kPi * hz / 8000.0, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (const int16_t v : s) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(v) * v;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (total * s.size() / 2);
}

}  // namespace

TEST(AmrDecode, FileMadeByTheEncoderDecodesToItsLengthAndTone) {
    const auto speech = Tone(8000, 440);  // one second, 50 frames
    const auto decoded = DecodeAmrFile(EncodeAmr(speech));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 8000u);
    EXPECT_GT(ToneShare(*decoded, 440), 0.5);
}

TEST(AmrDecode, HeaderRules) {
    const auto file = EncodeAmr(Tone(1600, 300));
    // Headerless bytes are not AMR.
    EXPECT_FALSE(DecodeAmrFile(std::span<const uint8_t>(file).subspan(6)));
    // A header put in front of a file that had one already is passed over.
    std::vector<uint8_t> twice = {'#', '!', 'A', 'M', 'R', '\n'};
    twice.insert(twice.end(), file.begin(), file.end());
    const auto decoded = DecodeAmrFile(twice);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 1600u);
    // A last frame cut short ends the decode after the whole frames.
    auto cut = file;
    cut.resize(cut.size() - 3);
    EXPECT_EQ(DecodeAmrFile(cut)->size(), 1440u);
    // The header alone: no samples.
    EXPECT_EQ(DecodeAmrFile(std::span<const uint8_t>(file).first(6))->size(), 0u);
}

TEST(AmrDecode, UpsamplingTriplesTheLengthAndKeepsTheSamples) {
    const std::vector<int16_t> in = {0, 300, -300};
    const auto out = Upsample8kTo24k(in);
    const std::vector<int16_t> expected = {0, 100, 200, 300, 100, -100, -300, -300, -300};
    EXPECT_EQ(out, expected);
}
