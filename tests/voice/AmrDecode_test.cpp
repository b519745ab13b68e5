#include "AmrDecode.h"

#include "CancelToken.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencore-amrnb/interf_enc.h>
#include <algorithm>
#include <atomic>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>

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

// "#!AMR\n" and `frames` one-byte "no data" frames (0x7C: type 15, 20 ms of sound each).
std::vector<uint8_t> NoDataAmr(size_t frames) {
    constexpr std::string_view kHeader = "#!AMR\n";
    std::vector<uint8_t> file(kHeader.size() + frames, 0x7C);
    std::copy(kHeader.begin(), kHeader.end(), file.begin());
    return file;
}

}  // namespace

TEST(AmrDecode, FileMadeByTheEncoderDecodesToItsLengthAndTone) {
    const auto speech = Tone(8000, 440);  // one second, 50 frames
    const auto decoded = DecodeAmrFile(EncodeAmr(speech));
    ASSERT_EQ(decoded.eFailure, AmrFailure::None) << decoded.sMessage;
    EXPECT_EQ(decoded.samples.size(), 8000u);
    EXPECT_GT(ToneShare(decoded.samples, 440), 0.5);
}

TEST(AmrDecode, HeaderAndFrameRules) {
    const auto file = EncodeAmr(Tone(1600, 300));  // 10 frames of 32 bytes
    std::vector<uint8_t> twice = {'#', '!', 'A', 'M', 'R', '\n'};
    twice.insert(twice.end(), file.begin(), file.end());
    auto cut = file;
    cut.resize(cut.size() - 3);
    auto unusedType = file;
    unusedType[6 + 32 * 4] = 9 << 3;  // the fifth frame's head names type 9
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        AmrFailure failure;
        size_t frames;
    } cases[] = {
        {"headerless bytes are not AMR", {file.begin() + 6, file.end()}, AmrFailure::NoHeader, 0},
        {"a second header after the first is passed over", twice, AmrFailure::None, 10},
        {"rule 1: a last frame cut short ends after the whole frames", cut, AmrFailure::None, 9},
        {"rule 1: an unused frame type ends the decode", unusedType, AmrFailure::None, 4},
        {"the header alone", {file.begin(), file.begin() + 6}, AmrFailure::None, 0},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeAmrFile(c.bytes);
        EXPECT_EQ(decoded.eFailure, c.failure) << c.what;
        EXPECT_EQ(decoded.samples.size(), c.frames * kAmrFrameSamples) << c.what;
        EXPECT_EQ(CountAmrFrames(c.bytes).nCount, c.frames) << c.what;
    }
}

// A one-byte "no data" frame (0x7C: type 15) decodes to 20 ms of sound: 4 MiB of them would be
// 23 hours (8 GB at 24000 Hz). Past the frame limit the file is refused before anything is decoded.
TEST(AmrDecode, Rule2_NoVoiceMessageIsLongerThanTheFrameLimit) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        AmrFailure failure;
        size_t samples;
    } cases[] = {
        {"at the limit", NoDataAmr(kAmrFrameLimit), AmrFailure::None, kAmrFrameLimit * kAmrFrameSamples},
        {"one frame past the limit", NoDataAmr(kAmrFrameLimit + 1), AmrFailure::TooLong, 0},
        {"4 MiB of no-data frames", NoDataAmr((size_t(4) << 20) - 6), AmrFailure::TooLong, 0},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeAmrFile(c.bytes);
        EXPECT_EQ(decoded.eFailure, c.failure) << c.what;
        EXPECT_EQ(decoded.samples.size(), c.samples) << c.what;
        if (c.failure == AmrFailure::TooLong) {
            EXPECT_EQ(decoded.sMessage, "Error: not a voice message, more than 15000 frames\n") << c.what;
        }
    }
}

// A token that holds the decode at its `at`-th question until another thread has cancelled it,
// and counts the questions: the decode is surely under way when the cancel comes.
class CancelledWhileHeld : public CancelToken {
public:
    explicit CancelledWhileHeld(size_t at) : m_at(at) {}
    bool Cancelled() const override {
        if (m_asked.fetch_add(1) + 1 == m_at) {
            m_held.release();
            m_cancelled.acquire();
        }
        return CancelToken::Cancelled();
    }
    // The decoding thread, when the decode has ended: a decode that never asked often enough
    // does not leave the other thread waiting.
    void Ended() {
        if (m_asked.load() < m_at) m_held.release();
    }
    // From the other thread: waits until the decode is held (or has ended), cancels, lets it go on.
    void CancelWhenHeld() {
        m_held.acquire();
        Cancel();
        m_cancelled.release();
    }
    size_t Asked() const { return m_asked.load(); }

private:
    size_t m_at;
    mutable std::atomic<size_t> m_asked{0};
    mutable std::binary_semaphore m_held{0}, m_cancelled{0};
};

// Rule 3: a cancelled decode ends without samples, whether cancelled before it starts or from
// another thread while it runs (held at a frame in the middle of the longest voice): it stops
// there instead of decoding the rest.
TEST(AmrDecode, Rule3_CancelledDecodeEndsWithoutSamples) {
    CancelToken before;
    before.Cancel();
    const auto decoded = DecodeAmrFile(EncodeAmr(Tone(8000, 440)), &before);
    EXPECT_EQ(decoded.eFailure, AmrFailure::Cancelled);
    EXPECT_TRUE(decoded.samples.empty());

    const std::vector<uint8_t> longest = NoDataAmr(kAmrFrameLimit);
    constexpr size_t kHeldAt = 100;
    CancelledWhileHeld during(kHeldAt);
    AmrDecodeResult result;
    std::thread decoding([&] {
        result = DecodeAmrFile(longest, &during);
        during.Ended();
    });
    during.CancelWhenHeld();
    decoding.join();
    EXPECT_EQ(result.eFailure, AmrFailure::Cancelled);
    EXPECT_TRUE(result.samples.empty());
    EXPECT_EQ(during.Asked(), kHeldAt) << "the decode went on after the cancel";
}

TEST(AmrDecode, UpsamplingTriplesTheLengthAndKeepsTheSamples) {
    const std::vector<int16_t> in = {0, 300, -300};
    const auto out = Upsample8kTo24k(in);
    const std::vector<int16_t> expected = {0, 100, 200, 300, 100, -100, -300, -300, -300};
    EXPECT_EQ(out, expected);
}
