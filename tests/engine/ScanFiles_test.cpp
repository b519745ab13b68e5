#include "BackupBuilder.h"
#include "BackupFileGroup.h"
#include "CHandles.h"
#include "CMbdbFileParser.h"
#include "CScanManager.h"
#include "NSWxChatModel.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

std::vector<std::string> Names(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    SqliteDb db(raw);
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), "select name from t order by id", -1, &st, nullptr) != SQLITE_OK) return names;
    SqliteStmt stmt(st);
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    return names;
}

std::set<fs::path> FilesBelow(const fs::path& folder) {
    std::set<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) files.insert(e.path());
    return files;
}

}  // namespace

// A row committed only to the write-ahead log is read through the engine's database path, and
// the backup folder is never written.
namespace {

// A backup of sms.db with its log (one row in the database, one only in the log), and of the
// same database without its log as AddressBook.sqlitedb; `live` is the database itself.
void WriteBackupWithLog(const fs::path& live, const fs::path& backup) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &raw), SQLITE_OK);
    SqliteDb db(raw);
    Exec(raw, "PRAGMA journal_mode=WAL");
    Exec(raw, "PRAGMA wal_autocheckpoint=0");
    Exec(raw, "create table t(id integer primary key, name text)");
    Exec(raw, "insert into t(name) values('in the database')");
    Exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)");
    Exec(raw, "insert into t(name) values('only in the log')");
    // Copied while the connection is open: closing would fold the log into the database.
    const std::string log = live.string() + "-wal";
    ASSERT_TRUE(fs::exists(log));
    BackupBuilder builder;
    builder.AddFileFromDisk("HomeDomain", "Library/SMS/sms.db", live);
    builder.AddFileFromDisk("HomeDomain", "Library/SMS/sms.db-wal", log);
    builder.AddFileFromDisk("HomeDomain", "Library/SMS/sms.db-shm", live.string() + "-shm");
    builder.AddFileFromDisk("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", live);
    ASSERT_TRUE(builder.WriteManifestDbBackup(backup));
}

}  // namespace

TEST(ScanFiles, DatabaseWithItsLogIsReadFromAPrivateCopy) {
    TempDir source, backup, cache;
    const fs::path live = source / "sms.db";
    ASSERT_NO_FATAL_FAILURE(WriteBackupWithLog(live, backup.Path()));
    EXPECT_EQ(Names(live.string()), (std::vector<std::string>{"in the database", "only in the log"}));

    CMbdbFileParser manifest;
    ASSERT_TRUE(manifest.Load((backup / "Manifest.db").string(), backup.Path().string(), 10));
    const auto backupBefore = FilesBelow(backup.Path());
    fs::path work;
    {
        CScanManager engine(0x1, backup.Path().string(), cache.Path(), 10, nullptr, &manifest);
        const std::string copy = engine.OpenDatabasePath(kGroupMessages, "/var/mobile/Library/SMS/sms.db");
        work = engine.WorkFolder();
        ASSERT_FALSE(work.empty());
        EXPECT_EQ(fs::path(copy).parent_path(), work);
        EXPECT_EQ(Names(copy), (std::vector<std::string>{"in the database", "only in the log"}));
        EXPECT_FALSE(fs::exists(copy + "-wal"));  // folded into the copy: the carver reads what the live read sees
        EXPECT_EQ(engine.OpenDatabasePath(kGroupMessages, "/var/mobile/Library/SMS/sms.db"), copy);  // copied once
        struct stat st {};
        ASSERT_EQ(stat(work.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(work.parent_path(), cache.Path());

        // Without a log the backed-up file itself is opened (it holds only the checkpointed row).
        const std::string plain =
            engine.OpenDatabasePath(kGroupAddressBook, "/var/mobile/Library/AddressBook/AddressBook.sqlitedb");
        EXPECT_EQ(fs::path(plain).parent_path().parent_path(), backup.Path());
        EXPECT_EQ(Names("file:" + plain + "?immutable=1"), (std::vector<std::string>{"in the database"}));
        EXPECT_EQ(engine.OpenDatabasePath(kGroupMessages, "/var/mobile/Library/SMS/missing.db"), "");
        EXPECT_EQ(engine.OpenDatabasePath(kGroupAddressBook, "/var/mobile/Library/SMS/sms.db"), "");
    }
    EXPECT_FALSE(fs::exists(work));  // removed with the engine
    EXPECT_EQ(FilesBelow(backup.Path()), backupBefore);
}

// The fold of a log into its private copy honours the scan's stop: once the scan is stopped the
// log is left beside the copy, not folded in (a fold under way is interrupted). Before, the fold
// ran whatever the stop, to the end of a log of up to a gigabyte.
TEST(ScanFiles, AStoppedScanFoldsNoLogIntoACopy) {
    TempDir source, backup, cache;
    ASSERT_NO_FATAL_FAILURE(WriteBackupWithLog(source / "sms.db", backup.Path()));
    CMbdbFileParser manifest;
    ASSERT_TRUE(manifest.Load((backup / "Manifest.db").string(), backup.Path().string(), 10));
    CScanManager engine(0x1, backup.Path().string(), cache.Path(), 10, nullptr, &manifest);
    engine.Stop();
    const std::string copy = engine.OpenDatabasePath(kGroupMessages, "/var/mobile/Library/SMS/sms.db");
    ASSERT_EQ(fs::path(copy).parent_path(), engine.WorkFolder());
    EXPECT_TRUE(fs::exists(copy + "-wal")) << "the log is folded in";
}

TEST(ScanFiles, WorkFolderIsNeverInsideTheBackupAndMayBeKept) {
    TempDir backup, cache;
    fs::path work;
    {
        // The same folder given for both, as a caller might: the work folder goes elsewhere.
        CScanManager engine(0, backup.Path().string() + "/", backup.Path(), 10, nullptr, nullptr);
        work = engine.WorkFolder();
        ASSERT_FALSE(work.empty());
        EXPECT_NE(work.parent_path(), backup.Path());
        EXPECT_TRUE(FilesBelow(backup.Path()).empty());
    }
    EXPECT_FALSE(fs::exists(work));
    {
        CScanManager engine(0, backup.Path().string(), cache / "made/on/demand", 10, nullptr, nullptr);
        engine.SetKeepWorkFolder(true);
        work = engine.WorkFolder();
        EXPECT_EQ(work.parent_path(), cache / "made/on/demand");
    }
    EXPECT_TRUE(fs::is_directory(work));
}

// The record lookups resolve against the manifest and folder of the scan that made them: exact
// device paths, the location form of the backup's iOS version, file names of any case, and
// still after the manifest reader was cleared for another backup.
TEST(ScanFiles, ResourceLookupsResolveAgainstTheirOwnScan) {
    struct Format {
        const char* name;
        FixtureResult (BackupBuilder::*write)(const fs::path&) const;
        const char* manifest;
        int iosMajor;
    };
    const Format formats[] = {{"mbdb", &BackupBuilder::WriteMbdbBackup, "Manifest.mbdb", 9},
                              {"db", &BackupBuilder::WriteManifestDbBackup, "Manifest.db", 10}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        TempDir backup;
        BackupBuilder builder;
        builder.AddFile("AppDomain-com.tencent.xin", "Documents/u/Img/a.pic", "wechat picture");
        builder.AddFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "Message/Media/b.jpg", "whatsapp picture");
        ASSERT_TRUE((builder.*f.write)(backup.Path()));
        CMbdbFileParser manifest;
        ASSERT_TRUE(manifest.Load((backup / f.manifest).string(), backup.Path().string(), f.iosMajor));
        CScanManager engine(0, backup.Path().string(), {}, f.iosMajor, nullptr, &manifest);
        const auto lookup = engine.MakeResourceLookup();
        manifest.Clear();

        const BackupFilePath wxFile =
            lookup->SearchWXResources("/var/mobile/Applications/com.tencent.xin/Documents/u/Img/a.pic");
        const fs::path wx = wxFile.path;
        EXPECT_EQ(ReadAll(wx), "wechat picture");
        EXPECT_EQ(wxFile.folder, backup.Path());
        const BackupFilePath wa = lookup->SearchWhatsAppResources(
            "/var/mobile/Applications/group.net.whatsapp.WhatsApp.shared/Message/Media/b.jpg");
        EXPECT_EQ(ReadAll(wa.path), "whatsapp picture");
        const std::string id = MakeBackupFileId("AppDomain-com.tencent.xin", "Documents/u/Img/a.pic");
        std::string lower = id;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(wx.filename(), lower);
        EXPECT_EQ(wx.parent_path() == backup.Path(), f.iosMajor < 10);
        // Exact match only; each lookup only over its own messenger.
        const std::string wxFolder = "/var/mobile/Applications/com.tencent.xin/Documents/u/Img/";
        const std::string waFolder =
            "/var/mobile/Applications/group.net.whatsapp.WhatsApp.shared/Message/Media/";
        EXPECT_TRUE(lookup->SearchWXResources(wxFolder + "a.").empty());
        EXPECT_TRUE(lookup->SearchWXResources(waFolder + "b.jpg").empty());
        EXPECT_TRUE(lookup->SearchWhatsAppResources("").empty());
    }
}

// A file that the resolver refuses gives no path at all, not the name the manifest gives: in a
// backup of the older layout, a WeChat picture whose stored file is a link out of the backup
// (under the file ID as the manifest writes it, or as the phone stores it) or a named pipe. The
// message's file is then missing, and its picture is not read.
TEST(ScanFiles, RefusedFilesGiveNoPath) {
    const char* kDomain = "AppDomain-com.tencent.xin";
    const std::string id = MakeBackupFileId(kDomain, "Documents/u/Img/a.pic");
    std::string lower = id;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    enum class Stored { LinkById, LinkByLowerName, Pipe };
    const struct {
        const char* what;
        Stored stored;
    } cases[] = {{"a link out of the backup named by the file ID", Stored::LinkById},
                 {"a link out of the backup named as the phone stores it", Stored::LinkByLowerName},
                 {"a named pipe", Stored::Pipe}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir backup, outside;
        BackupBuilder builder;
        builder.AddFile(kDomain, "Documents/u/Img/a.pic", "wechat picture");
        ASSERT_TRUE(builder.WriteMbdbBackup(backup.Path()));
        const fs::path secret = outside / "secret.jpg";
        std::ofstream(secret) << "outside the backup";
        fs::remove(backup / lower);
        switch (c.stored) {
        case Stored::LinkById: fs::create_symlink(secret, backup / id); break;
        case Stored::LinkByLowerName: fs::create_symlink(secret, backup / lower); break;
        case Stored::Pipe: ASSERT_EQ(mkfifo((backup / id).c_str(), 0600), 0); break;
        }
        CMbdbFileParser manifest;
        ASSERT_TRUE(manifest.Load((backup / "Manifest.mbdb").string(), backup.Path().string(), 9));
        CScanManager engine(0, backup.Path().string(), {}, 9, nullptr, &manifest);
        const auto lookup = engine.MakeResourceLookup();

        const std::string picture = "/var/mobile/Applications/com.tencent.xin/Documents/u/Img/a.pic";
        EXPECT_TRUE(lookup->SearchWXResources(picture).empty());
        NSWxChatModel message;
        message.sRoot = "/var/mobile/Applications/com.tencent.xin/Documents/u";
        message.Content = "Img/a";
        message.eType = 3;
        message.Resources = lookup;
        EXPECT_TRUE(message.MediaFilePath(NSWxChatModel::MediaFile::PicImage).empty());
        EXPECT_FALSE(message.PicImageData());
    }
}
