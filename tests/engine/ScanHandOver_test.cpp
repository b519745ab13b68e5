// The analysis and scan hand-over: the version comparison, the WeChat account filter, the
// request and control rules (one scan at a time, pause and stop before the engine starts), and
// a whole analysis and scan of a synthetic backup driven through the main-thread dispatcher.
#include "BackupBuilder.h"
#include "EngineLog.h"
#include "KeyEchoTexts.h"
#include "RecordingScanDelegate.h"
#include "ScanHandOver.h"
#include "TempDir.h"
#include "TestDispatcher.h"
#include "TestWaits.h"
#include "Watchdog.h"
#include "WideLists.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

SelectionArray Select(std::initializer_list<int> ids) { return SelectionOf({ids.begin(), ids.end()}); }

// Collects the engine's log lines for the life of the object.
class LogCapture {
public:
    LogCapture() {
        m_previous = SetEngineLogSink([this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~LogCapture() { SetEngineLogSink(m_previous); }
    int Count(std::string_view line) {
        std::lock_guard lock(m_mutex);
        return int(std::count(m_lines.begin(), m_lines.end(), line));
    }
    int CountContaining(std::string_view text) {
        std::lock_guard lock(m_mutex);
        return int(std::count_if(m_lines.begin(), m_lines.end(),
                                 [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

private:
    EngineLogSink m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class HandOverTest : public KeyEchoTexts {
protected:
    void SetUp() override {
        KeyEchoTexts::SetUp();
        handOver.SetDispatcher(loop.Dispatcher());
        handOver.setScanFileDelegate(&rec);
        handOver.setBackUpdelegate(&rec);
        handOver.SetWorkParent(dir / "work");
        ASSERT_TRUE(handOver.InitScanFileSuffix(RECORY_EXC_DIR "/conf", RECORY_EXC_DIR "/Option"));
    }

    // An iOS 10-style backup with a photo, a video, a voice memo and two message attachments.
    std::shared_ptr<DeviceInfo> WriteBackup(const std::string& version, bool manifestDb) {
        BackupBuilder builder;
        builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "jpeg bytes")
            .AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.MOV", "movie bytes")
            .AddFile("MediaDomain", "Library/Recordings/20170101 000000.m4a", "audio bytes")
            .AddFile("MediaDomain", "Library/SMS/Attachments/0a/00/IMG_1.jpeg", "picture")
            .AddFile("MediaDomain", "Library/SMS/Attachments/0b/01/report.pdf", "document");
        const auto folder = dir / "backup";
        const FixtureResult written = manifestDb ? builder.WriteManifestDbBackup(folder) : builder.WriteMbdbBackup(folder);
        EXPECT_TRUE(written) << written.error;
        auto info = std::make_shared<DeviceInfo>();
        info->BackUpPath = folder.string();
        info->BackUpVersion = version;
        return info;
    }

    void AnalyzeAndWait(const std::shared_ptr<DeviceInfo>& info) {
        handOver.StartAnalyze(info);
        loop.RunUntil([&] { return !rec.analyzeFinish.empty(); });
    }

    TempDir dir;
    TestDispatcher loop;
    RecordingScanDelegate rec;
    ScanHandOver handOver;  // after the loop and the delegate: its worker ends first
};

}  // namespace

TEST(ScanHandOverVersion, ComparesNumberByNumber) {
    struct Case { const char* a; const char* b; bool bigger; };
    const Case cases[] = {
        {"10.0.1", "9.9.9", true}, {"9.3.5", "9.9.9", false}, {"10.0.0", "10.0", false},
        {"10.0.1", "10.0", true},  {"12.4", "12.4", false},   {"", "9.9.9", false},
        {"10", "9.9.9", true},     {"9.10", "9.9.9", true},   {"10.3.3", "9.9.9", true},
        {"x.1", "0.0", true},      {"12.4", "12.4.0", false}, {"99999999999999999999.1", "1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanHandOver::isVersionBiggerThanVersion(c.a, c.b), c.bigger) << c.a << " vs " << c.b;
}

TEST(ScanHandOverFilter, ScanWxIdKeepsTheNamedAccountAsIndexZero) {
    auto make = [](std::string nick, std::string id) {
        auto a = std::make_shared<WxAccountRecord>();
        a->sNickName = std::move(nick);
        a->sWxId = std::move(id);
        return a;
    };
    struct Case { const char* scanWxId; std::vector<std::string> kept; };
    const Case cases[] = {
        {"wxid_two", {"Two"}},          // by WeChat ID
        {"One", {"One"}},               // by nickname
        {"nobody", {}},
    };
    for (const auto& c : cases) {
        WxAccountList accounts = {make("One", "wxid_one"), make("Two", "wxid_two"), make("Three", "wxid_three")};
        for (int i = 0; i < 3; ++i) accounts[size_t(i)]->nIndex = i;
        FilterWxAccounts(accounts, c.scanWxId);
        ASSERT_EQ(accounts.size(), c.kept.size()) << c.scanWxId;
        for (size_t i = 0; i < accounts.size(); ++i) {
            EXPECT_EQ(accounts[i]->sNickName, c.kept[i]);
            EXPECT_EQ(accounts[i]->nIndex, int32_t(i));
        }
    }
    // An account without nickname and ID is kept and numbered with the others.
    WxAccountList accounts = {make("", ""), make("One", "wxid_one"), make("Two", "")};
    FilterWxAccounts(accounts, "Two");
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1]->nIndex, 1);
}

TEST_F(HandOverTest, ShortSelectionIsRefusedWithoutAScan) {
    LogCapture log;
    auto info = std::make_shared<DeviceInfo>();
    EXPECT_FALSE(handOver.StartScan(info, SelectionArray(16, "1")));
    EXPECT_FALSE(handOver.StartScan(nullptr, Select({0})));
    EXPECT_FALSE(handOver.isScan());
    EXPECT_EQ(log.Count("【日志】开始扫描..."), 0);
}

TEST_F(HandOverTest, StopBeforeTheEngineStartsStillCompletesAndEnds) {
    for (const bool pauseFirst : {false, true}) {
        LogCapture log;
        rec = RecordingScanDelegate();
        handOver.setScanFileDelegate(&rec);
        handOver.setBackUpdelegate(&rec);
        auto info = WriteBackup("10.3.3", true);
        // Keep the worker inside the analysis while the scan is requested and controlled.
        loop.Hold();
        handOver.StartAnalyze(info);
        loop.WaitUntilHeld();
        ASSERT_TRUE(handOver.StartScan(info, Select({0, 1, 5})));
        EXPECT_TRUE(handOver.isScan());
        if (pauseFirst) {
            handOver.SetPauseScan(false);
            loop.Release();
            handOver.WaitUntilPaused();  // the worker waits before the engine
            EXPECT_FALSE(handOver.isPause());
            // A second request while the first runs is dropped with its log line.
            EXPECT_FALSE(handOver.StartScan(info, Select({0})));
            EXPECT_EQ(log.Count("【日志】扫描中..."), 1);
            handOver.StopScan();
        } else {
            handOver.StopScan();
            loop.Release();
        }
        loop.RunUntil([&] { return rec.scanEnds > 0; });
        EXPECT_FALSE(handOver.isScan());
        EXPECT_FALSE(handOver.isScanStop());
        EXPECT_EQ(log.Count("【日志】cDeviceScanManager.StartScan strat..."), 0);
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"AnalyzeFinish", "ScanEnd"}));
        ASSERT_FALSE(rec.progress.empty());
        EXPECT_EQ(rec.progress.back().nProgress, 100);
        EXPECT_EQ(rec.progress.back().text, "<ScanComplete>");
    }
}

// A stop while the WeChat accounts are found ends the scan at once: the walk of an account's
// settings archive of 150,000 pairs asks the scan's stop (before, it ran on for minutes, unasked,
// ahead of every parser).
TEST_F(HandOverTest, StopWhileTheAccountsAreFoundEndsTheScan) {
    const std::string account = "Documents/" + std::string(32, 'a');
    const std::vector<uint8_t> archive = WideKeyedArchive(150'000, {{"UsrName", "wxid_wide"}});
    BackupBuilder builder;
    builder.AddFile("AppDomain-com.tencent.xin", account + "/DB/MM.sqlite", "not read")
        .AddFile("AppDomain-com.tencent.xin", account + "/mmsetting.archive", std::string(archive.begin(), archive.end()));
    const FixtureResult written = builder.WriteManifestDbBackup(dir / "backup");
    ASSERT_TRUE(written) << written.error;
    auto info = std::make_shared<DeviceInfo>();
    info->BackUpPath = (dir / "backup").string();
    info->BackUpVersion = "10.3.3";
    AnalyzeAndWait(info);
    ASSERT_TRUE(handOver.StartScan(info, SelectionArray(kDataKindCount, "1")));
    handOver.StopScan();
    std::atomic<bool> tripped{false};
    Watchdog watch([&] { tripped = true; loop.Post([] {}); }, std::chrono::milliseconds(TestWaits::Ms()));
    loop.RunUntil([&] { return rec.scanEnds > 0 || tripped; });
    EXPECT_FALSE(watch.Finish()) << "the scan did not end at the stop";
    EXPECT_EQ(rec.scanEnds, 1);
}

TEST_F(HandOverTest, AnalysisReportsAMissingManifest) {
    auto info = std::make_shared<DeviceInfo>();
    info->BackUpPath = (dir / "no-such-backup").string();
    info->BackUpVersion = "12.4";
    AnalyzeAndWait(info);
    EXPECT_EQ(rec.analyzeFinish, (std::vector<std::string>{"<数据解析失败>"}));
}

// A manifest that is not read is named in the log with its reason, and only manifests that lie
// in the folder are named. Before, a Manifest.db that was a pipe or a link to a device was passed
// over without a word and the log named a Manifest.mbdb that did not exist.
TEST_F(HandOverTest, AnalysisNamesEachManifestItCannotRead) {
    namespace fs = std::filesystem;
    enum class Db { Pipe, LinkToDevice, Missing };
    struct Case { const char* what; Db db; bool withMbdb; bool analysed; std::vector<std::string> lines; };
    const Case cases[] = {
        {"Manifest.db is a pipe", Db::Pipe, false, false,
         {"Manifest.db is not read: it is not a regular file"}},
        {"Manifest.db links to a device", Db::LinkToDevice, false, false,
         {"Manifest.db is not read: it is reached through a link"}},
        {"Manifest.db is a pipe beside a Manifest.mbdb", Db::Pipe, true, true,
         {"Manifest.db is not read: it is not a regular file"}},
        {"no manifest at all", Db::Missing, false, false, {"the backup folder holds neither Manifest.db nor Manifest.mbdb"}},
    };
    size_t analyses = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("backup-" + std::to_string(analyses));
        BackupBuilder builder;
        builder.AddFile("HomeDomain", "Library/SMS/sms.db", "x");
        ASSERT_TRUE(builder.WriteMbdbBackup(folder));
        if (!c.withMbdb) fs::remove(folder / "Manifest.mbdb");
        if (c.db == Db::Pipe) {
            ASSERT_EQ(mkfifo((folder / "Manifest.db").c_str(), 0600), 0);
        }
        if (c.db == Db::LinkToDevice) fs::create_symlink("/dev/zero", folder / "Manifest.db");
        auto info = std::make_shared<DeviceInfo>();
        info->BackUpPath = folder.string();
        info->BackUpVersion = "12.4";
        LogCapture log;
        handOver.StartAnalyze(info);
        loop.RunUntil([&] { return rec.analyzeFinish.size() == analyses + 1; });
        ASSERT_EQ(rec.analyzeFinish.size(), ++analyses);
        EXPECT_EQ(rec.analyzeFinish.back(), c.analysed ? "" : "<数据解析失败>");
        for (const std::string& line : c.lines) EXPECT_EQ(log.CountContaining(line), 1) << line;
        if (!c.analysed && c.db != Db::Missing) {
            EXPECT_EQ(log.Count("【日志】manifest could not be read: " + (folder / "Manifest.db").string()), 1);
        }
        if (!c.withMbdb && c.db != Db::Missing) {
            EXPECT_EQ(log.CountContaining("Manifest.mbdb"), 0) << "it does not exist";
        }
    }
}

TEST_F(HandOverTest, WholeScanOfAFixtureDeliversMediaThenEnds) {
    struct Case { const char* version; bool manifestDb; };
    // The format follows the files present and the layout the folder, whatever the version says.
    const Case cases[] = {{"10.3.3", true}, {"9.3.5", false}, {"", true}, {"12.0", false}};
    for (const auto& c : cases) {
        rec = RecordingScanDelegate();
        handOver.setScanFileDelegate(&rec);
        handOver.setBackUpdelegate(&rec);
        std::filesystem::remove_all(dir / "backup");
        auto info = WriteBackup(c.version, c.manifestDb);
        AnalyzeAndWait(info);
        ASSERT_EQ(rec.analyzeFinish, (std::vector<std::string>{""})) << c.version;
        EXPECT_FALSE(rec.analyzeProgress.empty());

        ASSERT_TRUE(handOver.StartScan(info, SelectionArray(kDataKindCount, "1")));
        EXPECT_EQ(handOver.ScanDeviceInfo(), info);
        loop.RunUntil([&] { return rec.scanEnds > 0; });

        ASSERT_TRUE(rec.photos && rec.videos && rec.music && rec.smsPictures && rec.smsMedia) << c.version;
        ASSERT_EQ(rec.photos->size(), 1u);
        EXPECT_EQ(rec.videos->size(), 1u);
        EXPECT_EQ(rec.music->size(), 1u);
        EXPECT_EQ(rec.smsPictures->size(), 1u);
        EXPECT_EQ(rec.smsMedia->size(), 1u);
        // Every delivered file is found where the record says it lies.
        const NSDeletedFile& photo = *(*rec.photos)[0];
        EXPECT_EQ(photo.Suffix, "*.jpg;");
        EXPECT_TRUE(std::filesystem::exists(photo.BackUpPath + photo.SHA1) ||
                    std::filesystem::exists(photo.BackUpPath + [&] {
                        std::string lower = photo.SHA1;
                        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                        return lower;
                    }()))
            << c.version << " " << photo.SHA1;
        // Database kinds without parsers are still delivered, empty; the end comes last.
        ASSERT_TRUE(rec.contacts && rec.sms);
        EXPECT_TRUE(rec.contacts->empty());
        EXPECT_EQ(rec.calls.back(), "ScanEnd");
        EXPECT_EQ(rec.scanEnds, 1);
        EXPECT_EQ(rec.progress.back().nProgress, 100);
        EXPECT_TRUE(handOver.isScanStop());  // a scan that ends without a stop stays active
        EXPECT_FALSE(handOver.isScan());
    }
}
