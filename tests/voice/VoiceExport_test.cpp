#include "Mp3Export.h"
#include "VoiceConverter.h"
#include "VoiceTestData.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <lame/lame.h>
#include <unistd.h>

namespace {

// A voice file of the test's own (no backup folder).
BackupFilePath Own(const std::filesystem::path& path) { return BackupFilePath::OwnFile(path); }

// A new file open for writing, as a save hands it to the encoder; closed when it goes.
class NewFile {
public:
    explicit NewFile(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) {}
    ~NewFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
};

struct Mp3Info {
    size_t samples = 0;
    int sampleRate = 0;
    int channels = 0;
};

// Decodes a whole MP3 file with the decoder that comes with LAME.
Mp3Info ReadBackMp3(const std::filesystem::path& path) {
    auto bytes = ReadBytes(path);
    Mp3Info info;
    hip_t hip = hip_decode_init();
    std::vector<short> left(1152 * 8), right(1152 * 8);
    mp3data_struct data{};
    int n = hip_decode1_headers(hip, bytes.data(), bytes.size(), left.data(), right.data(), &data);
    for (;;) {
        if (n < 0) break;
        info.samples += static_cast<size_t>(n);
        if (data.header_parsed) {
            info.sampleRate = data.samplerate;
            info.channels = data.stereo;
        }
        n = hip_decode1_headers(hip, nullptr, 0, left.data(), right.data(), &data);
        if (n == 0) break;
    }
    hip_decode_exit(hip);
    return info;
}

class VoiceExportTest : public ::testing::Test {
protected:
    TestFolder m_temp{"voice-export"};
    const std::filesystem::path& m_folder = m_temp.Path();
};

}  // namespace

TEST_F(VoiceExportTest, SampleBecomesMonoMp3OfTheVoicesLength) {
    REQUIRE_SILK_TESTDATA();
    VoiceConverter converter(m_folder / "work");
    const auto mp3 = m_folder / "voice.mp3";
    {
        const NewFile out(mp3);
        ASSERT_TRUE(converter.SaveMp3(Own(SilkTestData() / "wechat-voice.silk"), out.Descriptor()))
            << converter.LastError();
    }
    EXPECT_FLOAT_EQ(converter.PlayAllLeng(), 2.18f);
    const Mp3Info info = ReadBackMp3(mp3);
    EXPECT_EQ(info.sampleRate, 24000);  // same rate: the voice keeps its pitch
    EXPECT_EQ(info.channels, 1);
    const double expected = (51360.0 - kMp3SkippedSamples) / 24000.0;
    const double seconds = static_cast<double>(info.samples) / 24000.0;
    EXPECT_NEAR(seconds, expected, expected * 0.05) << info.samples << " samples";
}

// A file that cannot be written and a voice that cannot be read answer false and say why (the
// save then removes the file it made).
TEST_F(VoiceExportTest, FailuresAnswerFalseAndSayWhy) {
    REQUIRE_SILK_TESTDATA();
    VoiceConverter converter(m_folder / "work");
    {
        const NewFile readOnly(m_folder / "read-only.mp3");
        const int descriptor = ::open((m_folder / "read-only.mp3").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_FALSE(converter.SaveMp3(Own(SilkTestData() / "wechat-voice.silk"), descriptor));
        ::close(descriptor);
    }
    EXPECT_NE(converter.LastError().find("MP3"), std::string::npos);

    testing::internal::CaptureStdout();
    const NewFile fromMissing(m_folder / "missing.mp3");
    EXPECT_FALSE(converter.SaveMp3(Own(m_folder / "missing.aud"), fromMissing.Descriptor()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::filesystem::file_size(m_folder / "missing.mp3"), 0u);
    EXPECT_NE(converter.LastError().find("could not open input file"), std::string::npos);
}

TEST_F(VoiceExportTest, ShortVoiceGivesAValidMp3) {
    // 2048 samples or fewer: nothing but the encoder's flush, and still a file.
    const std::vector<int16_t> samples(1000, 100);
    const auto mp3 = m_folder / "short.mp3";
    {
        const NewFile out(mp3);
        ASSERT_TRUE(WritePcmAsMp3(samples, out.Descriptor()));
    }
    EXPECT_GT(std::filesystem::file_size(mp3), 0u);
}

TEST_F(VoiceExportTest, PcmForPlaybackLiesInTheWorkFolderUniquePerUseAndIsRemoved) {
    REQUIRE_SILK_TESTDATA();
    const auto voice = SilkTestData() / "wechat-voice.silk";
    std::filesystem::path workFolder;
    {
        VoiceConverter converter(m_folder / "cache");
        const auto first = converter.ConvertToPcmFile(Own(voice));
        const auto second = converter.ConvertToPcmFile(Own(voice));
        ASSERT_FALSE(first.empty()) << converter.LastError();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path().parent_path(), m_folder / "cache");  // never beside the voice
        EXPECT_EQ(std::filesystem::file_size(first), 51360u * 2);
        converter.RemovePcmFile(first);
        EXPECT_FALSE(std::filesystem::exists(first));
        converter.RemovePcmFile(voice);  // not ours: left alone
        EXPECT_TRUE(std::filesystem::exists(voice));
        workFolder = second.parent_path();
    }
    EXPECT_FALSE(std::filesystem::exists(workFolder));  // the work folder goes with the converter
}
