// The decoding helper's bounds, against stand-in helpers that misbehave: one overall deadline per
// decode, however the reply trickles in; a decode cancelled from another thread ends at once; in
// both cases the helper is ended (it is mid-request), so no stale reply reaches the next decode.
#include "CancelToken.h"
#include "SilkHelper.h"
#include "StandInHelpers.h"
#include "VoiceTestData.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class SilkHelperBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!standin::HasNode()) GTEST_SKIP() << "Node.js is not installed (the package nodejs)";
    }
    void TearDown() override { SilkHelper::SetHelperFolder({}); }

    void UseStandIn(const char* behaviour) {
        standin::Write(m_folder, behaviour);
        SilkHelper::SetHelperFolder(m_folder);
    }

    TestFolder m_temp{"silk-helper-bounds"};
    const std::filesystem::path& m_folder = m_temp.Path();
    const std::vector<uint8_t> m_stream{0x02, '#', '!', 'S', 'I', 'L', 'K', '_', 'V', '3'};
};

}  // namespace

TEST_F(SilkHelperBoundsTest, OneDeadlineBoundsTheWholeDecode) {
    UseStandIn(standin::kTrickle);
    SilkHelper helper;
    ASSERT_TRUE(helper.Start()) << helper.LastError();
    const pid_t pid = helper.ProcessId();
    // Every byte of the reply comes well within the deadline; the whole reply never does.
    helper.SetDeadline(std::chrono::milliseconds(600));
    EXPECT_FALSE(helper.Decode(m_stream));
    EXPECT_NE(helper.LastError().find("did not answer within"), std::string::npos) << helper.LastError();
    EXPECT_EQ(helper.ProcessId(), 0);  // ended, not asked again
    EXPECT_TRUE(standin::Gone(pid));
}

TEST_F(SilkHelperBoundsTest, CancelFromAnotherThreadEndsTheDecodeAndTheHelper) {
    UseStandIn(standin::kSilent);
    SilkHelper helper;  // the default deadline: only the cancel can end this decode soon
    CancelToken cancel;
    std::optional<std::vector<int16_t>> result{std::vector<int16_t>{1}};
    std::thread decoding([&] { result = helper.Decode(m_stream, &cancel); });
    const pid_t pid = standin::WaitForRequest(m_folder);
    cancel.Cancel();
    decoding.join();
    ASSERT_GT(pid, 0) << "the stand-in never received the request";
    EXPECT_FALSE(result);
    EXPECT_EQ(helper.LastError(), "the voice decoding was cancelled");
    EXPECT_TRUE(standin::Gone(pid));

    // A token cancelled before the decode starts ends it before anything is sent.
    std::filesystem::remove(m_folder / "request-arrived");
    EXPECT_FALSE(helper.Decode(m_stream, &cancel));
    EXPECT_EQ(helper.LastError(), "the voice decoding was cancelled");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "request-arrived"));
}
