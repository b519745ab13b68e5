/*
 * Checks the path of a SILK voice from a file on disk, through the header check, the framing and
 * the helper process, to samples or a PCM file. A test takes the sample voice or writes a changed
 * copy into its own temporary folder, decodes it with a SilkHelper, and compares the samples,
 * duration, failure kind and message. A helper's ProcessId() of 0 is the sign that no process was
 * started, so tests that rely on it use a helper that has not decoded before. Error text that goes
 * to stdout is captured around the call. The helper folder and the environment are shared by the
 * whole test process, so the test that changes them puts them back.
 */
#include "PipeWatchdog.h"
#include "SilkDecode.h"
#include "SilkHelper.h"
#include "SilkStream.h"
#include "VoiceTestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <unistd.h>

namespace {

// A voice file of the test's own (no backup folder).
BackupFilePath Own(const std::filesystem::path& path) { return BackupFilePath::OwnFile(path); }

// GoogleTest builds a new fixture for each test, so each test begins with its own folder and with
// a helper that has not been asked for anything.
class SilkDecodeTest : public ::testing::Test {
protected:

    void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // decode that follows reads the whole file. Opening it also truncates, so a shorter file
        // written to the same path keeps nothing of the longer one.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // The first n packets of the WeChat sample, re-framed.
    std::vector<uint8_t> SamplePrefix(size_t n) {
        // The framed packets point into these bytes, so `file` has to live until BuildSilkStream
        // has made the new stream.
        const auto file = ReadBytes(SilkTestData() / "wechat-voice.silk");
        auto framed = FrameSilkPackets(file, CheckSilkHeader(file).nPayloadStart);
        // The min keeps resize from growing the list, which would add empty packets that count as
        // lost ones. With n = 0 the result is a header without packets.
        framed.packets.resize(std::min(n, framed.packets.size()));
        return BuildSilkStream(framed.packets);
    }

    TestFolder m_temp{"silk-decode"};
    // Bound to m_temp's path, so m_temp must stay declared before it: members are initialised in
    // the order of their declaration.
    const std::filesystem::path& m_folder = m_temp.Path();
    SilkHelper m_helper;
};

}  // namespace

TEST_F(SilkDecodeTest, WeChatSampleDecodesLikeTheReference) {
    REQUIRE_SILK_TESTDATA();
    float duration = -1;
    const auto pcm = m_folder / "voice.pcm";
    ASSERT_EQ(ConvertSilkFileToPcm(Own(SilkTestData() / "wechat-voice.silk"), pcm, &duration, m_helper), 1)
        << m_helper.LastError();
    const auto ours = ReadSamples(pcm);
    EXPECT_EQ(ours.size(), 51360u);             // 107 packets of 480 samples
    EXPECT_FLOAT_EQ(duration, 2.18f);           // (107 + 2) x 20 ms
    const auto reference = ReadSamples(SilkTestData() / "wechat-voice.24k.pcm");
    // The two decodes are offset by two packets: 2 x 480 = 960 samples, 40 ms at 24 kHz. The
    // alignment finds the offset before the signals are compared, and labs accepts it in either
    // direction.
    const Alignment a = BestFrameAlignment(ours, reference);
    EXPECT_GE(a.snrDb, 26.0) << "shift " << a.shift;
    EXPECT_EQ(std::labs(a.shift), 960);
}

TEST_F(SilkDecodeTest, SdkVectorsDecodeWithTheirPacketSizes) {
    REQUIRE_SILK_TESTDATA();
    struct Case {
        const char* name;
        size_t samples;     // silk-wasm 3.7.1 lengths
        long shift;
    };
    // The shift is again two packets, now of the vector's own length: 40 ms at 24 kHz is 960
    // samples, giving 1920, and 60 ms is 1440 samples, giving 2880. The output is at 24 kHz for
    // the 8 kHz vector too.
    const Case cases[] = {{"sdk-24kHz-40ms", 323520, 1920}, {"sdk-8kHz-60ms", 322080, 2880}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = DecodeSilkFile(Own(SilkTestData() / (std::string(c.name) + ".silk")), m_helper);
        ASSERT_EQ(decoded.nResult, 1) << decoded.sMessage;
        EXPECT_EQ(decoded.samples.size(), c.samples);
        const auto reference = ReadSamples(SilkTestData() / (std::string(c.name) + ".24k.pcm"));
        const Alignment a = BestFrameAlignment(decoded.samples, reference);
        EXPECT_GE(a.equalShare, 0.90) << "shift " << a.shift;
        EXPECT_EQ(std::labs(a.shift), c.shift);
    }
}

TEST_F(SilkDecodeTest, PacketCountGivesSamplesAndDuration) {
    REQUIRE_SILK_TESTDATA();
    struct Case {
        size_t packets, samples;
        float seconds;
    };
    // Header only: two passes of concealment. N >= 2 packets of one frame: N x 480, (N + 2) x 20 ms.
    const Case cases[] = {{0, 960, 0.04f}, {2, 960, 0.08f}, {10, 4800, 0.24f}};
    for (const auto& c : cases) {
        const auto path = m_folder / ("prefix-" + std::to_string(c.packets) + ".silk");
        Write(path, SamplePrefix(c.packets));
        const auto decoded = DecodeSilkFile(Own(path), m_helper);
        ASSERT_EQ(decoded.nResult, 1) << decoded.sMessage;
        EXPECT_EQ(decoded.samples.size(), c.samples) << c.packets;
        EXPECT_FLOAT_EQ(decoded.fDuration, c.seconds) << c.packets;
    }
}

TEST_F(SilkDecodeTest, LostPacketIsFilledInWithoutChangingTheLength) {
    REQUIRE_SILK_TESTDATA();
    const auto file = ReadBytes(SilkTestData() / "wechat-voice.silk");
    auto framed = FrameSilkPackets(file, CheckSilkHeader(file).nPayloadStart);
    framed.packets.resize(6);
    // Emptied rather than erased, so that the packet keeps its place in the stream: six packets
    // still give 6 x 480 = 2880 samples, where erasing it would leave five.
    framed.packets[3] = {};  // length 0: lost
    const auto path = m_folder / "lost.silk";
    Write(path, BuildSilkStream(framed.packets));
    const auto decoded = DecodeSilkFile(Own(path), m_helper);
    ASSERT_EQ(decoded.nResult, 1) << decoded.sMessage;
    EXPECT_EQ(decoded.samples.size(), 6u * 480u);
}

TEST_F(SilkDecodeTest, InputHeaderOrOutputFailureLeavesNoFileAndTheDurationAlone) {
    const auto pcm = m_folder / "out.pcm";
    const auto wrong = m_folder / "wrong.silk";
    // After the prefix byte 0x02 the whole marker must follow, and here its "#" is missing. The
    // message shows the text after the prefix and stops before the zero bytes.
    std::vector<uint8_t> bytes = {0x02, '!', 'S', 'I', 'L', 'K', '_', 'V', '3', 0, 0};
    Write(wrong, bytes);
    testing::internal::CaptureStdout();
    // A value that no decode here would produce, so a write to the duration on a failing path
    // shows up at the end.
    float duration = 7.5f;
    EXPECT_EQ(ConvertSilkFileToPcm(Own(wrong), pcm, &duration, m_helper), 0);
    EXPECT_EQ(ConvertSilkFileToPcm(Own(m_folder / "missing.silk"), pcm, &duration, m_helper), 0);
    // Only a voice that decodes gets as far as the output file, so this case needs the sample. The
    // two input failures above run without it.
    if (HasSilkTestData()) {  // decodes, but the output cannot be made
        EXPECT_EQ(ConvertSilkFileToPcm(Own(SilkTestData() / "wechat-voice.silk"),
                                       m_folder / "no-folder" / "out.pcm",
                                       &duration, m_helper), 0);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "no-folder"));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error: Wrong Header !SILK_V3\n"), std::string::npos) << printed;
    if (HasSilkTestData()) {
        EXPECT_NE(printed.find("Error: could not open output file "), std::string::npos) << printed;
    }
    EXPECT_NE(printed.find("Error: could not open input file "), std::string::npos) << printed;
    EXPECT_FLOAT_EQ(duration, 7.5f);
    EXPECT_FALSE(std::filesystem::exists(pcm));
}

// Bounds of what is decoded at all: a file past 4 MiB or 15,000 packets is no voice message and
// is refused before the helper is asked; a file cut short decodes its complete packets.
TEST_F(SilkDecodeTest, OversizedVoiceIsRefusedAndTruncatedVoiceDecodesWhatIsThere) {
    REQUIRE_SILK_TESTDATA();
    const auto sample = ReadBytes(SilkTestData() / "wechat-voice.silk");
    const size_t packetsStart = CheckSilkHeader(sample).nPayloadStart;
    const auto framed = FrameSilkPackets(sample, packetsStart);
    // The cases below depend on this count: it keeps index 49 in range and leaves whole packets
    // before the cut.
    ASSERT_EQ(framed.packets.size(), 107u);
    // The sample cut inside its 50th packet: 49 whole packets remain.
    const size_t cutAt = static_cast<size_t>(framed.packets[49].data() - sample.data()) + framed.packets[49].size() / 2;

    std::vector<uint8_t> oversized = sample;
    oversized.resize(kSilkFileLimit + 1, 0);  // the packets, then zeros: still a SILK file
    std::vector<uint8_t> manyPackets(sample.begin(), sample.begin() + static_cast<long>(packetsStart));
    // Two zero bytes make one packet of length 0, so 15001 packets take only 30002 bytes. That is
    // far below the size limit, which leaves the packet count as the only reason to refuse the
    // file.
    manyPackets.resize(manyPackets.size() + 2 * (kSilkPacketLimit + 1), 0);  // lost packets (length 0)

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        SilkFailure failure;
        size_t samples;
        float seconds;
        const char* message;
    };
    const Case cases[] = {
        {"one byte past 4 MiB", oversized, SilkFailure::TooLarge, 0, 0, "not a voice message, larger than 4194304 bytes"},
        {"15001 packets", manyPackets, SilkFailure::TooLarge, 0, 0, "not a voice message, more than 15000 packets"},
        {"cut inside the header", {sample.begin(), sample.begin() + 6}, SilkFailure::WrongHeader, 0, 0, "Wrong Header"},
        {"cut inside a packet", {sample.begin(), sample.begin() + static_cast<long>(cutAt)}, SilkFailure::None,
         49 * 480, 0.02f * 51, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A helper for each case: one that had served an earlier case would still have a process,
        // and the check for 0 below would say nothing about this case.
        SilkHelper helper;
        const auto path = m_folder / "voice.aud";
        Write(path, c.bytes);
        testing::internal::CaptureStdout();
        const auto decoded = DecodeSilkFile(Own(path), helper);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(decoded.eFailure, c.failure) << decoded.sMessage;
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(decoded.samples.size(), c.samples);
        if (c.failure == SilkFailure::None) {
            EXPECT_EQ(decoded.nResult, 1);
            EXPECT_FLOAT_EQ(decoded.fDuration, c.seconds);
        } else {
            EXPECT_FALSE(decoded.bDecoded);
            EXPECT_EQ(helper.ProcessId(), 0);  // refused before the helper was asked
        }
    }
}

// A voice of a backup is read inside its backup folder and never waited on: a link out of the
// folder and a named pipe are unreadable, refused before the helper is asked, at once.
TEST_F(SilkDecodeTest, VoiceOfABackupIsReadOnlyInsideItsFolder) {
    REQUIRE_SILK_TESTDATA();
    const auto backup = m_folder / "backup";
    std::filesystem::create_directories(backup / "ab");
    std::filesystem::copy_file(SilkTestData() / "wechat-voice.silk", m_folder / "outside.aud");
    std::filesystem::copy_file(SilkTestData() / "wechat-voice.silk", backup / "ab" / "voice");
    // The link leads to a good copy of the sample, so following it would decode. A failure can
    // therefore only come from the link leaving the backup folder.
    std::filesystem::create_symlink(m_folder / "outside.aud", backup / "ab" / "link");
    PipeWatchdog watchdog;
    ASSERT_TRUE(watchdog.Make(backup / "ab" / "pipe"));
    const struct {
        const char* name;
        SilkFailure failure;
    } cases[] = {{"voice", SilkFailure::None},
                 {"link", SilkFailure::Unreadable},
                 {"pipe", SilkFailure::Unreadable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilkHelper helper;
        testing::internal::CaptureStdout();
        // The second value is the backup folder that the path must stay in; Own, used by the other
        // tests, sets no such folder.
        const auto decoded = DecodeSilkFile({backup / "ab" / c.name, backup}, helper);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(decoded.eFailure, c.failure) << decoded.sMessage;
        EXPECT_EQ(decoded.bDecoded, c.failure == SilkFailure::None);
        if (c.failure != SilkFailure::None) {
            EXPECT_EQ(helper.ProcessId(), 0);
        }
    }
    EXPECT_FALSE(watchdog.Finish()) << "the reader waited on the named pipe";
}

TEST_F(SilkDecodeTest, HelperStartsOnlyWhenSomethingIsDecoded) {
    const auto wrong = m_folder / "wrong.silk";
    // An AMR header fails the SILK header check, so the decode ends before it needs a helper
    // process.
    Write(wrong, {'#', '!', 'A', 'M', 'R', '\n'});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DecodeSilkFile(Own(wrong), m_helper).bDecoded);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_helper.ProcessId(), 0);
}

TEST_F(SilkDecodeTest, OneHelperProcessServesTheSessionAndIsRestartedIfItDies) {
    REQUIRE_SILK_TESTDATA();
    const auto voice = SilkTestData() / "wechat-voice.silk";
    ASSERT_EQ(DecodeSilkFile(Own(voice), m_helper).nResult, 1);
    const pid_t first = m_helper.ProcessId();
    // Must stop the test on failure: kill with a pid of 0 would signal the test's own process
    // group.
    ASSERT_GT(first, 0);
    ASSERT_EQ(DecodeSilkFile(Own(voice), m_helper).nResult, 1);
    EXPECT_EQ(m_helper.ProcessId(), first);

    kill(first, SIGKILL);  // our own child
    // kill may return before the process is gone; these 100 ms give it time to end, so that the
    // next decode meets a dead helper and not a dying one.
    usleep(100000);
    // The full length shows that the decode which finds the helper dead is itself served by the
    // new one, without a failed attempt in between.
    EXPECT_EQ(DecodeSilkFile(Own(voice), m_helper).samples.size(), 51360u);
    EXPECT_NE(m_helper.ProcessId(), first);
}

TEST_F(SilkDecodeTest, MissingNodeOrPackageIsReportedClearly) {
    REQUIRE_SILK_TESTDATA();
    const auto voice = SilkTestData() / "wechat-voice.silk";
    {
        // Set before the helper is made and removed right after the decode, because the second
        // half of this test needs a working Node to run the copied script.
        setenv("RECORY_NODE", "/nonexistent/node", 1);
        SilkHelper helper;
        testing::internal::CaptureStdout();
        const auto decoded = DecodeSilkFile(Own(voice), helper);
        testing::internal::GetCapturedStdout();
        unsetenv("RECORY_NODE");
        EXPECT_EQ(decoded.nResult, 0);
        EXPECT_FALSE(decoded.bDecoded);
        EXPECT_NE(decoded.sMessage.find("nodejs"), std::string::npos) << decoded.sMessage;
    }
    {
        // A helper folder without the decoder package: the helper says what is missing.
        const auto folder = m_folder / "helper";
        std::filesystem::create_directories(folder);
        // HelperFolder() has to be read before SetHelperFolder below changes it, or the copy would
        // look for the script in the new folder.
        std::filesystem::copy_file(SilkHelper::HelperFolder() / "silk-helper.js", folder / "silk-helper.js");
        SilkHelper::SetHelperFolder(folder);
        SilkHelper helper;
        EXPECT_FALSE(helper.Start());
        EXPECT_NE(helper.LastError().find("silk-wasm is not installed"), std::string::npos) << helper.LastError();
        SilkHelper::SetHelperFolder(m_folder / "nothing-here");
        // The same helper object is started again: its earlier failure is not final, and this
        // attempt looks in the folder set just before and replaces the error text.
        EXPECT_FALSE(helper.Start());
        EXPECT_NE(helper.LastError().find("helper was not found"), std::string::npos) << helper.LastError();
        // The folder belongs to the class and not to one helper, so leaving it changed would
        // affect tests that run later in this process.
        SilkHelper::SetHelperFolder({});
    }
}
