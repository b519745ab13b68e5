// Helpers of the voice tests: the SILK sample folder, whole-file reads, and alignment of two
// decodes by the best whole-frame shift. Test thread only.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

inline std::filesystem::path SilkTestData() { return RECORY_SILK_TESTDATA; }

inline bool HasSilkTestData() {
    std::error_code ec;
    return !SilkTestData().empty() && std::filesystem::exists(SilkTestData() / "wechat-voice.silk", ec);
}

// The sample data is part of the repository: its absence is a broken checkout, not a reason to skip.
#define REQUIRE_SILK_TESTDATA() \
    ASSERT_TRUE(HasSilkTestData()) << "SILK test data missing from " << SilkTestData()

// A fresh folder of the system's temporary folder, removed with its content at the end.
class TestFolder {
public:
    explicit TestFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_path);
    }
    ~TestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<int16_t> ReadSamples(const std::filesystem::path& path) {
    const auto bytes = ReadBytes(path);
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return s;
}

struct Alignment {
    long shift = 0;          // ours[i + shift] ~ reference[i]
    double snrDb = -1e9;     // signal-to-noise ratio of the overlap
    double equalShare = 0;   // share of overlapping samples that are equal
};

// Tries every shift of whole 20 ms frames (480 samples) up to maxFrames either way.
inline Alignment BestFrameAlignment(std::span<const int16_t> ours, std::span<const int16_t> reference,
                                    int maxFrames = 12) {
    Alignment best;
    for (long shift = -480L * maxFrames; shift <= 480L * maxFrames; shift += 480) {
        double signal = 0, noise = 0;
        size_t equal = 0, n = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            const long j = static_cast<long>(i) + shift;
            if (j < 0 || j >= static_cast<long>(ours.size())) continue;
            const double r = reference[i], d = r - ours[static_cast<size_t>(j)];
            signal += r * r;
            noise += d * d;
            equal += d == 0;
            ++n;
        }
        if (n == 0) continue;
        const double snr = noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
        if (snr > best.snrDb) best = {shift, snr, static_cast<double>(equal) / static_cast<double>(n)};
    }
    return best;
}
