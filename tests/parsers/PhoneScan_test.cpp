#include "BackupBuilder.h"
#include "CHandles.h"
#include "CMbdbFileParser.h"
#include "CScanManager.h"
#include "EngineLogCapture.h"
#include "KeyedArchiveWriter.h"
#include "ParserRegistration.h"
#include "ParserScan.h"
#include "PhoneDatabaseBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct BackupCase {
    const char* name;
    FixtureResult (BackupBuilder::*write)(const std::filesystem::path&) const;
    const char* manifest;
    int iosMajor;
    const char* version;
};

void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.name; }

class PhoneScan : public ::testing::TestWithParam<BackupCase> {};

// The phone databases of the backup's iOS version with a few live and deleted rows each.
void AddDatabases(BackupBuilder& builder, const std::filesystem::path& work, int iosMajor) {
    phonedb::AddressBookDatabase book;
    book.persons = NamedContacts();
    // Eve's deleted row is written first, so live cells (not zeroed free space, where misaligned
    // candidates also pass the full-text table's loose rules) lie before its freed cell.
    book.fullText = {{"Eve", "Frost", "", "13700002222", "eve@example.com", true},
                     {"Anna", "Lee", "", "13812345678 +8613812345678", "", false},
                     {"Bob", "Stone", "", "14155550100 +1 (415) 555-0100", "", false}};
    ASSERT_TRUE(phonedb::WriteAddressBook(work / "ab.sqlitedb", book));
    builder.AddFileFromDisk(phonedb::kAddressBookDb.domain, phonedb::kAddressBookDb.relativePath, work / "ab.sqlitedb");

    phonedb::SmsDatabase sms;
    if (iosMajor >= 5) {
        sms.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}, {2, "+1 (415) 555-0100", "SMS", "us", false}};
        sms.messages = {{"Hello", kApple0 + 10, false, 1, "", false},
                        {"Gone", kApple0 + 20, true, 2, "", true},
                        {"Later", kApple0 + 30, false, 2, "", false}};
    } else {
        sms.layout = phonedb::SmsLayout::Address;
        sms.messages = {{"Hello", kUnix0 + 10, false, 0, "+86 138 1234 5678", false},
                        {"Gone", kUnix0 + 20, true, 0, "+1 415 555 0100", true},
                        {"Later", kUnix0 + 30, false, 0, "+1 415 555 0100", false}};
    }
    ASSERT_TRUE(phonedb::WriteSmsDatabase(work / "sms.db", sms));
    builder.AddFileFromDisk(phonedb::kSmsDb.domain, phonedb::kSmsDb.relativePath, work / "sms.db");

    phonedb::CallDatabase calls;
    const bool records = iosMajor >= 9;
    calls.layout = records ? phonedb::CallLayout::Record : phonedb::CallLayout::Call;
    const double base = records ? kApple0 + 0.5 : kUnix0;
    calls.calls = {{"+86 138 1234 5678", base + 100, 60, false, false}, {"+1 415 555 0100", base + 50, 9, true, true}};
    const phonedb::BackupPlace place = records ? phonedb::kCallHistoryStoreDb : phonedb::kCallHistoryDb;
    ASSERT_TRUE(phonedb::WriteCallDatabase(work / "calls.db", calls));
    builder.AddFileFromDisk(place.domain, place.relativePath, work / "calls.db");
}

}  // namespace

// A scan of a whole backup with contacts, calls and messages selected, through the engine with
// the real parser registry: the three kinds reach the sink in the engine's order with their
// records, names joined across kinds, and nothing is written into the backup.
TEST_P(PhoneScan, DeliversContactsCallsAndMessages) {
    const BackupCase& c = GetParam();
    TempDir dir;
    const auto backup = dir.Path() / "backup";
    BackupBuilder builder;
    BackupDevice device;
    device.sProductVersion = c.version;
    builder.SetDevice(device);
    AddDatabases(builder, dir.Path(), c.iosMajor);
    const FixtureResult written = (builder.*c.write)(backup);
    ASSERT_TRUE(written) << written.error;
    const auto backupBefore = FilesBelow(backup);

    CMbdbFileParser manifest;
    ASSERT_TRUE(manifest.Load((backup / c.manifest).string(), backup.string(), c.iosMajor));
    RecordingSink sink;
    std::vector<std::string> delivered;
    sink.onResult = [&delivered](uint32_t category, ScanResultList result) {
        if (auto* contacts = std::get_if<ScanNodeList<ContactNode>*>(&result))
            for (const ContactNode& n : **contacts)
                delivered.push_back("contact " + std::to_string(n.bDelete) + " " + n.sPhone + " " + n.sName);
        if (auto* calls = std::get_if<ScanNodeList<CallRecordNode>*>(&result))
            for (const CallRecordNode& n : **calls)
                delivered.push_back("call " + std::to_string(n.bDelete) + " " + n.sPhone + " " + n.sName);
        if (auto* threads = std::get_if<ScanNodeList<SmsThreadNode>*>(&result))
            for (const SmsThreadNode& t : **threads)
                for (const SmsMessageNode& m : t.MessageList)
                    delivered.push_back("sms " + std::to_string(m.bDelete) + " " + t.sName + " " + m.sText);
    };
    {
        CScanManager engine(0x7, backup.string(), dir.Path() / "cache", c.iosMajor, &sink, &manifest);
        engine.SetParsers(MakeParserRegistry());
        engine.Run();
    }

    const std::vector<RecordedResult> reports = {{0x4, 3}, {0x2, 2}, {0x1, 2}, {0, -1}};
    EXPECT_EQ(sink.results, reports);
    const std::vector<std::string> expected = {
        "contact 1 13700002222 Frost Eve", "contact 0 13812345678 Lee Anna", "contact 0 14155550100 Stone Bob",
        "call 1 14155550100 Stone Bob",    "call 0 13812345678 Lee Anna",
        "sms 1 Stone Bob Gone",            "sms 0 Stone Bob Later",          "sms 0 Lee Anna Hello",
    };
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(FilesBelow(backup), backupBefore);
}

// A backup whose Manifest.db holds sms.db's row with a metadata blob whose size cannot be read (a
// NaN, a text, no Size at all) still gives every message: the file is kept, of unknown size, and
// the log says so. Before, such a size read as 0, the file was left out as a folder and no
// message came back.
TEST(PhoneScanBlobs, AMessagesDatabaseWhoseSizeCannotBeReadGivesEveryMessage) {
    struct Case {
        const char* what;
        plist_t size;  // null: no Size key
    };
    const Case cases[] = {
        {"NaN", plist_new_real(std::nan(""))},
        {"a text", plist_new_string("2048")},
        {"no Size", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto backup = dir.Path() / "backup";
        BackupBuilder builder;
        AddDatabases(builder, dir.Path(), 10);
        ASSERT_TRUE(builder.WriteManifestDbBackup(backup));
        BackupEntry sms;
        sms.sDomain = phonedb::kSmsDb.domain;
        sms.sRelativePath = phonedb::kSmsDb.relativePath;
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((backup / "Manifest.db").string().c_str(), &raw), SQLITE_OK);
        const SqliteDb manifestDb(raw);
        const std::string update = "UPDATE Files SET file = " +
                                   PhoneDatabaseBuilder::BlobLiteral(KeyedArchiveWriter::FileBlobWithSize(sms, c.size)) +
                                   " WHERE relativePath = 'Library/SMS/sms.db'";
        ASSERT_EQ(sqlite3_exec(manifestDb.get(), update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_changes(manifestDb.get()), 1);

        EngineLogCapture log;
        CMbdbFileParser manifest;
        ASSERT_TRUE(manifest.Load((backup / "Manifest.db").string(), backup.string(), 10));
        RecordingSink sink;
        std::vector<std::string> messages;
        sink.onResult = [&messages](uint32_t, ScanResultList result) {
            if (auto* threads = std::get_if<ScanNodeList<SmsThreadNode>*>(&result))
                for (const SmsThreadNode& t : **threads)
                    for (const SmsMessageNode& m : t.MessageList) messages.push_back(m.sText);
        };
        {
            CScanManager engine(0x1, backup.string(), dir.Path() / "cache", 10, &sink, &manifest);
            engine.SetParsers(MakeParserRegistry());
            engine.Run();
        }
        EXPECT_EQ(messages, (std::vector<std::string>{"Gone", "Later", "Hello"}));
        EXPECT_TRUE(log.Has("Manifest.db: the metadata blob of 1 rows holds no readable size"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Backups, PhoneScan,
    ::testing::Values(BackupCase{"ManifestDb_iOS10", &BackupBuilder::WriteManifestDbBackup, "Manifest.db", 10, "10.3.3"},
                      BackupCase{"Mbdb_iOS9", &BackupBuilder::WriteMbdbBackup, "Manifest.mbdb", 9, "9.3.5"},
                      BackupCase{"Mbdb_iOS4", &BackupBuilder::WriteMbdbBackup, "Manifest.mbdb", 4, "4.3.5"}),
    [](const auto& info) { return std::string(info.param.name); });
