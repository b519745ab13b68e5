/*
 * Checks how a DeviceInfo object learns about a phone backup and about a connected device. Each
 * backup test describes a property list as a ListShape, which MakeList turns into a plist tree and
 * WriteList saves in a temporary folder; AnalysisBackup then reads that folder and the test
 * compares the object's public fields. The fixture fixes the time zone and collects engine log
 * lines in m_log, which the last test compares as a whole.
 */
#include "DeviceInfo.h"

#include "CHandles.h"
#include "EngineLog.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Seconds from 1970-01-01 to 2001-01-01 UTC: 31 years with 8 leap days are 11323 days of 86400
// seconds.
constexpr std::int64_t kPlistEpochOffset = 978307200;

// Seconds since 2001-01-01 of a UTC calendar time.
int32_t PlistSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Zeroing the struct also leaves the daylight-saving field at 0. tm counts years from 1900 and
    // months from 0, hence the two subtractions below.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says. 2020-01-02 03:04:05 is 1577934245 since
    // 1970, so 599627045 here, which fits in 32 bits.
    return static_cast<int32_t>(timegm(&t) - kPlistEpochOffset);
}

// What one property list holds; unset entries are left out.
struct ListShape {
    bool lockdown = false;               // the version goes under Lockdown/ProductVersion
    std::optional<std::string> version;  // "Product Version" or Lockdown's "ProductVersion"
    // Unset differs from false: unset writes no IsEncrypted key at all.
    std::optional<bool> encrypted;
    // Seconds since 2001, as PlistSeconds returns them, stored under "Last Backup Date".
    std::optional<int32_t> lastBackupDate;
    std::optional<int32_t> date;
};

// The returned pointer owns the whole tree. Every item set in a dictionary belongs to that
// dictionary from then on, so the inner nodes are not freed separately.
PlistPtr MakeList(const ListShape& shape) {
    PlistPtr dict(plist_new_dict());
    // With lockdown set and no version, an empty Lockdown dictionary is still written, so a test
    // can tell "no Lockdown" from "Lockdown without a version".
    if (shape.lockdown) {
        plist_t inner = plist_new_dict();
        if (shape.version) plist_dict_set_item(inner, "ProductVersion", plist_new_string(shape.version->c_str()));
        plist_dict_set_item(dict.get(), "Lockdown", inner);
    } else if (shape.version) {
        plist_dict_set_item(dict.get(), "Product Version", plist_new_string(shape.version->c_str()));
    }
    if (shape.encrypted) plist_dict_set_item(dict.get(), "IsEncrypted", plist_new_bool(*shape.encrypted));
    if (shape.lastBackupDate) plist_dict_set_item(dict.get(), "Last Backup Date", plist_new_date(*shape.lastBackupDate, 0));
    if (shape.date) plist_dict_set_item(dict.get(), "Date", plist_new_date(*shape.date, 0));
    return dict;
}

// The size is passed separately because a binary plist may contain zero bytes. The stream closes
// on return, so the file is complete before an analysis opens it.
void WriteBytes(const fs::path& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
}

// Manifest.plist is written binary and Info.plist as XML, as real backups have them.
void WriteList(const fs::path& path, const ListShape& shape, bool binary) {
    PlistPtr dict = MakeList(shape);
    // libplist allocates this buffer, and each branch releases it with the free function that
    // matches its writer, after the bytes are on file.
    char* bytes = nullptr;
    uint32_t size = 0;
    if (binary) {
        plist_to_bin(dict.get(), &bytes, &size);
        WriteBytes(path, bytes, size);
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml(dict.get(), &bytes, &size);
        WriteBytes(path, bytes, size);
        plist_to_xml_free(bytes);
    }
}

class DeviceInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Expected times are written as UTC calendar texts, so the process zone is pinned to keep
        // them equal on a machine in another zone; tzset makes the change take effect.
        setenv("TZ", "UTC", 1);
        tzset();
        // Each line is copied into a string, since a string_view does not own its text. The sink
        // captures this, so it must be replaced before the fixture is destroyed.
        m_previousSink = SetEngineLogSink([this](std::string_view line) { m_log.emplace_back(line); });
    }
    void TearDown() override { SetEngineLogSink(m_previousSink); }
    fs::path Folder(const std::string& name) {
        fs::path p = m_root / name;
        fs::create_directories(p);
        return p;
    }

    TempDir m_dir{"deviceinfo"};
    // Initialised from m_dir, so it must stay declared after it.
    fs::path m_root = m_dir.Path();
    std::vector<std::string> m_log;
    // The sink that was in place before SetUp, put back by TearDown.
    EngineLogSink m_previousSink;
};

TEST_F(DeviceInfoTest, AnalysisBackupReadsManifestElseInfo) {
    const int32_t t1 = PlistSeconds(2020, 1, 2, 3, 4, 5);
    const int32_t t2 = PlistSeconds(2021, 6, 7, 8, 9, 10);
    const int32_t t3 = PlistSeconds(2019, 12, 31, 23, 59, 58);
    struct Case {
        const char* name;
        std::optional<ListShape> manifest;  // binary Manifest.plist
        std::optional<ListShape> info;      // XML Info.plist
        // Used with manifest unset, since both are written to the same file name.
        const char* garbageManifest;       // bytes written as Manifest.plist instead
        bool analysed;
        const char* version;
        // Also false where the list read has no IsEncrypted key.
        bool encrypted;
        const char* time;
    };
    // In the first row both lists exist and differ in every value, so a single field taken from
    // Info.plist would show. In the second, t2 and t3 are both present and the 2021 time of "Last
    // Backup Date" is expected, not the 2019 one of "Date".
    const Case cases[] = {
        {"manifest wins over info",
         ListShape{true, "14.2", true, std::nullopt, t1}, ListShape{false, "9.3", false, t2, std::nullopt}, nullptr,
         true, "14.2", true, "2020-01-02 03:04:05"},
        {"info only: Product Version, Last Backup Date before Date", std::nullopt,
         ListShape{false, "12.4", std::nullopt, t2, t3}, nullptr, true, "12.4", false, "2021-06-07 08:09:10"},
        {"info only with Date alone", std::nullopt, ListShape{false, "10.3.3", std::nullopt, std::nullopt, t3},
         nullptr, true, "10.3.3", false, "2019-12-31 23:59:58"},
        {"manifest without Lockdown: top-level Product Version", ListShape{false, "8.4", false, t1, std::nullopt},
         std::nullopt, nullptr, true, "8.4", false, "2020-01-02 03:04:05"},
        {"Lockdown without ProductVersion: version absent", ListShape{true, std::nullopt, true, std::nullopt, t1},
         std::nullopt, nullptr, true, "", true, "2020-01-02 03:04:05"},
        {"damaged manifest falls back to info", std::nullopt, ListShape{false, "11.0", true, t2, std::nullopt},
         "bplist00\x01\x02garbage", true, "11.0", true, "2021-06-07 08:09:10"},
        {"manifest that is not a dictionary falls back to info", std::nullopt,
         ListShape{false, "11.1", std::nullopt, t1, std::nullopt},
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>", true, "11.1",
         false, "2020-01-02 03:04:05"},
        {"no list at all", std::nullopt, std::nullopt, nullptr, false, "", false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps the lists of one row from being found by the next.
        const fs::path folder = Folder("case" + std::to_string(n++));
        if (c.manifest) WriteList(folder / "Manifest.plist", *c.manifest, true);
        // strlen is enough here because neither garbage text contains a zero byte.
        if (c.garbageManifest) WriteBytes(folder / "Manifest.plist", c.garbageManifest, std::strlen(c.garbageManifest));
        if (c.info) WriteList(folder / "Info.plist", *c.info, false);

        // A new object per case, because a repeated analysis keeps some earlier values.
        DeviceInfo info;
        info.AnalysisBackup(folder.string());
        EXPECT_EQ(info.isAnalysisBackup, c.analysed);
        // The path is taken over when a list was readable; otherwise it stays empty on a new
        // object.
        EXPECT_EQ(info.BackUpPath, c.analysed ? folder.string() : std::string());
        EXPECT_EQ(info.BackUpVersion, c.version);
        EXPECT_EQ(info.isEncryptedBackUp, c.encrypted);
        EXPECT_EQ(info.BackUpTime, c.time);
    }
}

// A second analysis clears the version when the new list lacks one, but keeps the encrypted
// flag, the time and (when nothing is readable) the path of the earlier one.
TEST_F(DeviceInfoTest, RepeatedAnalysisKeepsWhatTheNewListLacks) {
    const fs::path first = Folder("first");
    const fs::path second = Folder("second");
    const fs::path empty = Folder("empty");
    WriteList(first / "Manifest.plist", ListShape{true, "13.1", true, PlistSeconds(2020, 2, 3, 4, 5, 6), std::nullopt},
              true);
    // An Info.plist with an empty dictionary: readable, so the analysis counts as done, but it
    // supplies no version, flag or time.
    WriteList(second / "Info.plist", ListShape{}, false);

    DeviceInfo info;
    // The slash is added on purpose: the stored path must come back without it, or the two
    // database paths below would contain a double slash.
    info.AnalysisBackup(first.string() + "/");
    EXPECT_EQ(info.BackUpPath, first.string()) << "no trailing slash";
    EXPECT_EQ(info.ManifestDBPath(), first.string() + "/Manifest.db");
    EXPECT_EQ(info.ManifestMBDBPath(), first.string() + "/Manifest.mbdb");

    info.AnalysisBackup(second.string());
    EXPECT_TRUE(info.isAnalysisBackup);
    EXPECT_EQ(info.BackUpPath, second.string());
    EXPECT_EQ(info.BackUpVersion, "");
    EXPECT_TRUE(info.isEncryptedBackUp);
    EXPECT_EQ(info.BackUpTime, "2020-02-03 04:05:06");

    // With neither list in the folder the result flag drops to false, while the path still names
    // the second folder. A caller must therefore test isAnalysisBackup before relying on
    // BackUpPath.
    info.AnalysisBackup(empty.string());
    EXPECT_FALSE(info.isAnalysisBackup);
    EXPECT_EQ(info.BackUpPath, second.string());
}

// Handles go into the first free slot. "third" finds both slots taken and changes neither, and
// getDeviceHandle answers with slot one, or with an empty text before anything is saved.
TEST_F(DeviceInfoTest, HandlesFillTwoSlotsAndTheFirstCounts) {
    DeviceInfo info;
    EXPECT_EQ(info.getDeviceHandle(), "");
    info.SaveDeviceHandle("first");
    info.SaveDeviceHandle("second");
    info.SaveDeviceHandle("third");
    EXPECT_EQ(info.DeviceHandle1, "first");
    EXPECT_EQ(info.DeviceHandle2, "second");
    EXPECT_EQ(info.getDeviceHandle(), "first");
}

// The inner block matters: the "移除设备" lines are expected once the object has gone out of scope, so
// it must end before m_log is compared.
TEST_F(DeviceInfoTest, AddAndRemoveLogLinesCarryTheSerialAfterTheVersionLabel) {
    {
        DeviceInfo info;
        info.SaveDeviceInfo("Phone", "00008030-001", "F2LXK0", "iPhone12,1", "00008030-001", "15.1");
        EXPECT_EQ(info.getDeviceName(), "Phone");
        EXPECT_EQ(info.getIdentifyNumber(), "00008030-001");
        EXPECT_EQ(info.getSerialNumber(), "F2LXK0");
        EXPECT_EQ(info.getProductType(), "iPhone12,1");
        EXPECT_EQ(info.getSysVersion(), "15.1");
        EXPECT_EQ(info.getDeviceHandle(), "00008030-001");
    }
    const std::string bar(77, '=');
    std::vector<std::string> want = {
        "添加设备 " + bar, "设备名称:Phone", "设备id:00008030-001", "产品版本:F2LXK0", "产品类型:iPhone12,1", "系统版本:15.1",
        "移除设备 " + bar, "设备名称:Phone", "设备id:00008030-001", "产品版本:F2LXK0", "产品类型:iPhone12,1", "系统版本:15.1",
    };
    // Each expected line gets the log prefix here, so the list above holds just the message texts.
    for (auto& line : want) line = "【日志】" + line;
    // Comparing whole vectors checks order and count too: six lines for adding, six for removing,
    // and nothing else logged.
    EXPECT_EQ(m_log, want);
}

}  // namespace
