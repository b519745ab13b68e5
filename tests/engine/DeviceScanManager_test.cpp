// The scan driver as the results container sees it: progress texts and percentages, the pause
// and stop points, and the media and phone-data collections it delivers.
#include "CMbdbFileParser.h"
#include "DeviceScanManager.h"
#include "KeyEchoTexts.h"
#include "LocalMidnights.h"
#include "PhoneDataDelivery.h"
#include "RecordingScanDelegate.h"
#include "TestDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <thread>

namespace {

// A driver whose messages reach the recording delegate at once, on the calling thread.
class DriverTest : public KeyEchoTexts {
protected:
    void SetUp() override {
        KeyEchoTexts::SetUp();
        channel->SetDelegate(&rec);
        driver.Reset(true);
        driver.PrepareDelivery(manifest, "/backup", nullptr);
    }

    RecordingScanDelegate rec;
    std::shared_ptr<DelegateChannel<ScanFileDelegate>> channel = std::make_shared<DelegateChannel<ScanFileDelegate>>();
    ScanFileSuffix suffix;
    DeviceScanManager driver{channel, suffix};
    CMbdbFileParser manifest;
};

SmsThreadNode& AddThread(ScanNodeList<SmsThreadNode>& list, std::string address, std::string name,
                         std::initializer_list<std::string> texts) {
    SmsThreadNode& t = *list.EmplaceBack();
    t.sAddress = std::move(address);
    t.sName = std::move(name);
    for (const auto& text : texts) {
        SmsMessageNode& m = *t.MessageList.EmplaceBack();
        m.sText = text;
        m.nType = 1;
        m.lDataTime = 1500000000;
    }
    return t;
}

}  // namespace

TEST_F(DriverTest, ProgressTextsAreFilledNeverInterpreted) {
    struct Case {
        uint32_t code;
        const char* format;  // translation of the code's key
        int64_t current, total;
        int finished, steps;
        int percent;
        const char* text;
    };
    const Case cases[] = {
        {0x1, "%d/%d %.0f%%", 250, 1000, 1, 4, 25, "1/4 25%"},
        {0x2, "step %1$d of %2$d", 1, 3, 0, 2, 33, "step 0 of 2"},
        // A hostile translation: more placeholders than values, and a write directive.
        {0x4, "%s%s%s%s%n%@%99$@!", 5, 10, 2, 3, 50, "2350!"},
        // A code without a progress key shows the fixed text; a total of 0 shows 0 %.
        {0x800, "unused", 7, 0, 1, 1, 0, "其他"},
    };
    for (const auto& c : cases) {
        SetTextLookup([&](std::string_view key) { return key.starts_with("PROGRESSTXT") ? c.format : std::string(key); });
        RecordingScanDelegate got;
        auto ch = std::make_shared<DelegateChannel<ScanFileDelegate>>();
        ch->SetDelegate(&got);
        DeviceScanManager fresh(ch, suffix);
        fresh.Reset(true);
        fresh.OnScanProgress(c.code, 2, c.current, c.total, c.finished, c.steps);
        ASSERT_EQ(got.progress.size(), 1u) << c.format;
        EXPECT_EQ(got.progress[0].nProgress, c.percent) << c.format;
        EXPECT_EQ(got.progress[0].nTotal, 100);
        EXPECT_EQ(got.progress[0].text, c.text) << c.format;
    }
}

TEST_F(DriverTest, CompleteIsAlwaysSentAtOneHundredPercent) {
    driver.OnScanProgress(0x1, 2, 1, 4, 0, 1);  // a first report uses up the throttle interval
    driver.ReportComplete();
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.back().nProgress, 100);
    EXPECT_EQ(rec.progress.back().text, "<ScanComplete>");
}

// A temporary folder that cannot be told (TMPDIR names no folder) leaves the driver made.
TEST(DeviceScanManagerSetUp, ConstructsWhenTheTemporaryFolderIsMissing) {
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    ASSERT_EQ(setenv("TMPDIR", "/nonexistent/recory-tmp", 1), 0);
    auto channel = std::make_shared<DelegateChannel<ScanFileDelegate>>();
    ScanFileSuffix suffix;
    EXPECT_NO_THROW(DeviceScanManager(channel, suffix));
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

// A report held back by the throttle is still the one that the end of a pass sends. The second
// of two reports is held back when both come in one interval; a thread that lost the processor
// between them for longer sent both, and the pair comes again past the interval.
TEST_F(DriverTest, TheEndOfAPassSendsTheLastReportNotTheLastSent) {
    SetTextLookup([](std::string_view key) { return key.starts_with("PROGRESSTXT") ? "%d/%d %.0f%%" : std::string(key); });
    constexpr auto kPastTheInterval = std::chrono::milliseconds(80);
    for (int pair = 0; pair < 100; ++pair) {
        rec.progress.clear();
        driver.OnScanProgress(0x1, 2, 1, 4, 0, 2);  // sent: the first of the interval
        driver.OnScanProgress(0x1, 2, 3, 4, 1, 2);  // held back
        if (rec.progress.size() == 1) break;
        std::this_thread::sleep_for(kPastTheInterval);
    }
    ASSERT_EQ(rec.progress.size(), 1u);
    std::this_thread::sleep_for(kPastTheInterval);
    driver.OnScanResult(0, std::monostate{});
    ASSERT_EQ(rec.progress.size(), 2u);
    EXPECT_EQ(rec.progress[1].nProgress, 75);
    EXPECT_EQ(rec.progress[1].text, "1/2 75%");
}

TEST_F(DriverTest, PauseHoldsTheWorkerUntilResumeOrStop) {
    for (const bool resume : {true, false}) {
        driver.Reset(true);
        driver.SetRunning(false);
        std::atomic<bool> left{false};
        std::atomic<bool> activeAfter{false};
        std::thread worker([&] {
            activeAfter = driver.WaitThenIsActive();
            left = true;
        });
        driver.WaitUntilPaused();
        EXPECT_FALSE(left);
        EXPECT_FALSE(driver.IsRunning());
        if (resume)
            driver.SetRunning(true);
        else
            driver.Stop();  // no engine yet: only "active" is cleared
        worker.join();
        EXPECT_TRUE(left);
        EXPECT_EQ(activeAfter, resume);
        EXPECT_EQ(driver.IsActive(), resume);
    }
}

TEST_F(DriverTest, MessagesAreKeyedByAddressWithNumberedUnknowns) {
    ScanNodeList<SmsThreadNode> list;
    AddThread(list, "", "", {"first"});
    AddThread(list, "+100", "Anna", {"a1"});
    AddThread(list, "+100", "Other name", {"a2", ""});
    AddThread(list, std::string("\xff\xfe", 2), "", {std::string("\xe9t\xe9")});  // not UTF-8
    AddThread(list, "+200", "", {""});  // no text at all: not delivered
    for (int round = 0; round < 2; ++round) {
        driver.OnScanResult(0x1, &list);
        ASSERT_TRUE(rec.sms);
        const SmsDictionary& d = *rec.sms;
        ASSERT_EQ(d.size(), 3u);
        ASSERT_TRUE(d.count("<Unknown>_1") && d.count("<Unknown>_2") && d.count("+100"));
        const NSSMSHeadData& anna = *d.at("+100");
        EXPECT_EQ(anna.Name, "Anna");  // the first conversation's head takes the second one's messages
        ASSERT_EQ(anna.SMSDataList.size(), 2u);
        EXPECT_EQ(anna.SMSDataList[1]->Content, "a2");
        EXPECT_EQ(anna.SMSDataList[0]->Alignment, 1);
        EXPECT_EQ(d.at("<Unknown>_2")->SMSDataList[0]->Content, "\xc3\xa9t\xc3\xa9");
    }
}

TEST_F(DriverTest, AttachmentsSplitIntoPicturesAndOtherMedia) {
    ScanNodeList<MediaFileNode> list;
    const struct { int type; const char* name; } files[] = {{0, "000001.jpg"}, {1, "000001.mov"}, {3, "000001.pdf"},
                                                            {0, "000002.png"}, {2, "noext"}};
    for (const auto& f : files) {
        MediaFileNode& n = *list.EmplaceBack();
        n.eFileType = f.type;
        n.sFileName = f.name;
        n.sDay = "2017-07-14";
        n.sLocation = "ab/ab12";
    }
    driver.OnScanResult(0x200, &list);
    ASSERT_TRUE(rec.smsPictures && rec.smsMedia);
    ASSERT_EQ(rec.smsPictures->size(), 2u);
    ASSERT_EQ(rec.smsMedia->size(), 3u);
    EXPECT_EQ((*rec.smsPictures)[1]->FileName, "000002.png");
    EXPECT_EQ((*rec.smsMedia)[0]->Suffix, "*.mov;");
    EXPECT_EQ((*rec.smsMedia)[2]->Suffix, "");
    const NSDeletedFile& first = *(*rec.smsPictures)[0];
    EXPECT_EQ(first.BackUpPath, "/backup/");
    EXPECT_EQ(first.SHA1, "ab/ab12");
    EXPECT_EQ(first.mtime, *LocalMidnight("2017-07-14"));
    EXPECT_EQ(first.ctime, first.mtime);

    ScanNodeList<MediaFileNode> none;
    driver.OnScanResult(0x80, &none);
    ASSERT_TRUE(rec.photos);  // an empty kind is still delivered, as an empty collection
    EXPECT_TRUE(rec.photos->empty());
}

TEST_F(DriverTest, DatabaseKindsLeaveOutEmptyRecords) {
    ScanNodeList<BookmarkNode> bookmarks;
    bookmarks.EmplaceBack()->sTitle = "no url";
    BookmarkNode& full = *bookmarks.EmplaceBack();
    full.sTitle = "t";
    full.sUrl = "https://example.org";
    ScanNodeList<ReminderNode> reminders;
    reminders.EmplaceBack();  // all four texts empty
    reminders.EmplaceBack()->sLocation = "Home";
    ScanNodeList<NoteNode> notes;
    notes.EmplaceBack();
    notes.EmplaceBack()->sText = std::string("caf\xe9");
    driver.OnScanResult(0x8, &bookmarks);
    driver.OnScanResult(0x10, &reminders);
    driver.OnScanResult(0x20, &notes);
    ASSERT_EQ(rec.bookmarks->size(), 1u);
    ASSERT_EQ(rec.reminders->size(), 1u);
    EXPECT_EQ((*rec.reminders)[0]->Location, "Home");
    ASSERT_EQ(rec.notes->size(), 1u);
    EXPECT_EQ((*rec.notes)[0]->Title, "caf\xc3\xa9");
}

TEST_F(DriverTest, AccountHeadImagesComeFromTheLastScanOnly) {
    auto account = [](std::string nick, std::string url) {
        auto a = std::make_shared<WxAccountRecord>();
        a->sNickName = std::move(nick);
        a->sHeadUrl = std::move(url);
        return a;
    };
    manifest.LoadWxAccounts() = {account("alice", "http://a"), account("bob", "http://b"), account("bob", "http://b2")};
    driver.PrepareDelivery(manifest, "/backup", nullptr);
    EXPECT_EQ(driver.SearchWXAccountHeadImageUrl("bob"), "http://b");
    EXPECT_EQ(driver.SearchWXAccountHeadImageUrl("carol"), "");
    manifest.LoadWxAccounts() = {account("carol", "http://c")};
    driver.PrepareDelivery(manifest, "/backup", nullptr);
    EXPECT_EQ(driver.SearchWXAccountHeadImageUrl("carol"), "http://c");
    EXPECT_EQ(driver.SearchWXAccountHeadImageUrl("alice"), "");
}

TEST(DelegateChannelTest, CallsQueuedForADelegateThatWentAwayAreDropped) {
    TestDispatcher loop;
    auto channel = std::make_shared<DelegateChannel<ScanFileDelegate>>();
    channel->SetDispatcher(loop.Dispatcher());
    int ended = 0;
    {
        auto gone = std::make_unique<RecordingScanDelegate>();
        channel->SetDelegate(gone.get());
        channel->Post([](ScanFileDelegate& d) { d.ScanEnd(); });
        EXPECT_EQ(channel->Delegate(), gone.get());
    }  // the receiver is destroyed with a call still queued for it
    EXPECT_EQ(channel->Delegate(), nullptr);
    channel->Post([&](ScanFileDelegate&) { ++ended; });
    bool drained = false;
    channel.reset();  // queued calls keep what they need alive
    loop.Post([&] { drained = true; });
    loop.RunUntil([&] { return drained; });
    EXPECT_EQ(ended, 0);
}
