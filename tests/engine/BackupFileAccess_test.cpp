#include "BackupFileAccess.h"

#include "AffinityCarver.h"
#include "BackupBesideOutside.h"
#include "BackupBuilder.h"
#include "BackupFileResolver.h"
#include "CMbdbFileParser.h"
#include "CScanManager.h"
#include "DeviceInfo.h"
#include "EngineLogCapture.h"
#include "ManifestDbReader.h"
#include "PhoneDatabaseBuilder.h"
#include "RawFile.h"
#include "SqlHelpers.h"
#include "WalDatabaseCopy.h"
#include "WxAccountSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using LogCapture = EngineLogCapture;

using Folders = BackupBesideOutside;

// The reader is run in a child process with a watchdog, so that a reader that blocks fails
// the test instead of holding it: the child ends with 0 when the reader gave its answer and
// the answer was right. The child is a fork of the test at this point (not a new run of it that
// would make folders of its own and end without removing them): the test's folders are the
// parent's, removed by it however the child ended.
void ExpectAnswerWithoutBlocking(const char* what, const std::function<bool()>& answeredRight) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            alarm(60);
            std::_Exit(answeredRight() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << what;
}

}  // namespace

// A named pipe where a backup file should lie is refused by every reader, at once: opened
// without blocking and checked on the open descriptor, with a log line where a reader names
// files. Before, each of these waited in open() for a writer that never came.
TEST(BackupFileAccess, NamedPipesAreRefusedWithoutBlocking) {
    Folders f;
    for (const char* name : {"Manifest.mbdb", "Info.plist", "ab/ab0123", "pipe"})
        ASSERT_EQ(mkfifo((f.backup / name).c_str(), 0600), 0) << name;
    const std::string pipe = (f.backup / "pipe").string();
    struct Case { const char* what; std::function<bool()> refused; };
    const Case cases[] = {
        {"RawFile", [&] { RawFile file; return !file.Open(pipe) && file.NotRegular(); }},
        {"whole-file read", [&] {
             std::string problem;
             return !ReadRegularFile(pipe, 1 << 20, &problem) && problem == "is not a regular file";
         }},
        {"SQLite", [&] { return OpenReadOnlyDatabase(pipe) == nullptr; }},
        {"settings archive", [&] { return ReadWxAccountSettings(pipe) && !ReadRegularFile(pipe, 1 << 20); }},
        {"manifest", [&] {
             LogCapture log;
             CMbdbFileParser parser;
             return !parser.Load((f.backup / "Manifest.mbdb").string(), f.backup.string(), 9) &&
                    log.Has("Manifest.mbdb is not read: it is not a regular file");
         }},
        {"backup property lists", [&] {
             LogCapture log;
             DeviceInfo info;
             info.AnalysisBackup(f.backup.string());
             return !info.isAnalysisBackup && log.Has("Info.plist is not read: it is not a regular file");
         }},
        {"backup file lookup", [&] {
             LogCapture log;
             return !BackupFileResolver(f.backup).Resolve("AB/AB0123") &&
                    log.Has("ab0123 is not read: it is not a regular file");
         }},
    };
    for (const auto& c : cases) ExpectAnswerWithoutBlocking(c.what, c.refused);
}

// A file of the backup that is a link is not read, whoever asks: a backup made by a phone holds
// no links, and none is followed, whether it leads out of the folder or stays inside. A backup
// folder that is itself reached through a link is read as before.
TEST(BackupFileAccess, LinksOutOfTheBackupAreNotFollowed) {
    Folders f;
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(f.outside / "sms.db", {"CREATE TABLE message(text)"}));
    BackupBuilder builder;
    builder.AddFile("HomeDomain", "Library/SMS/sms.db", "x");
    ASSERT_TRUE(builder.WriteManifestDbBackup(f.outside / "other-backup"));
    ASSERT_TRUE(WriteFileBytes(f.backup / "ab" / "ab0001", "inside", 6));
    fs::create_symlink(f.outside / "sms.db", f.backup / "ab" / "ab0123");
    fs::create_symlink("/dev/zero", f.backup / "ab" / "ab0456");
    fs::create_symlink(f.backup / "ab" / "ab0001", f.backup / "ab" / "ab0789");
    fs::create_symlink(f.outside / "other-backup" / "Manifest.db", f.backup / "Manifest.db");
    fs::create_symlink(f.outside / "other-backup" / "Info.plist", f.backup / "Info.plist");
    fs::create_directory_symlink(f.backup, f.dir / "linked-backup");

    LogCapture log;
    BackupFileResolver resolver(f.backup);
    EXPECT_FALSE(resolver.Resolve("ab/ab0123"));
    EXPECT_TRUE(log.Has("ab0123 is not read: it is reached through a link"));
    EXPECT_FALSE(resolver.Resolve("ab/ab0456"));
    EXPECT_TRUE(log.Has("ab0456 is not read: it is reached through a link"));
    EXPECT_FALSE(resolver.Resolve("ab/ab0789"));
    EXPECT_TRUE(log.Has("ab0789 is not read: it is reached through a link"));
    RawFile raw;
    EXPECT_EQ(OpenBackupFile(raw, (f.backup / "ab" / "ab0789").string(), f.backup), "is reached through a link");
    // A path written out of the folder is not opened, whatever lies there.
    EXPECT_EQ(OpenBackupFile(raw, (f.backup / "ab" / ".." / ".." / "outside" / "sms.db").string(), f.backup),
              "leads out of the backup folder");
    EXPECT_EQ(BackupFileResolver(f.dir / "linked-backup").Resolve("AB/AB0001"),
              (f.dir / "linked-backup" / "ab" / "ab0001").string());

    CMbdbFileParser parser;
    EXPECT_FALSE(parser.Load((f.backup / "Manifest.db").string(), f.backup.string(), 10));
    EXPECT_TRUE(log.Has("Manifest.db is not read: it is reached through a link"));
    // The manifest's own log linked from outside: the rows committed to it are not read.
    fs::remove(f.backup / "Manifest.db");
    fs::copy_file(f.outside / "other-backup" / "Manifest.db", f.backup / "Manifest.db");
    ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(f.outside / "other-backup" / "Manifest.db",
                                                  {"INSERT INTO Files SELECT 'ff' || substr(fileID, 3), domain, "
                                                   "'Library/Notes/notes.sqlite', flags, file FROM Files"}));
    fs::create_symlink(f.outside / "other-backup" / "Manifest.db-wal", f.backup / "Manifest.db-wal");
    EXPECT_TRUE(parser.Load((f.backup / "Manifest.db").string(), f.backup.string(), 10));
    EXPECT_EQ(parser.Files().size(), 1u);
    EXPECT_TRUE(log.Has("Manifest.db-wal is not read: it is reached through a link"));
    DeviceInfo info;
    info.AnalysisBackup(f.backup.string());
    EXPECT_FALSE(info.isAnalysisBackup);
    EXPECT_TRUE(log.Has("Info.plist is not read: it is reached through a link"));
}

// A backup keeps a database's log under the log's own file ID; a file named "<ID>-wal" beside a
// backed-up database is none of its files. It is not applied, so SQLite writes nothing into the
// backup (before, it added its index file "<ID>-shm" there).
TEST(BackupFileAccess, AStrayLogBesideABackupFileIsNotApplied) {
    Folders f;
    const std::string id(40, 'a');
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(f.backup / id, {"CREATE TABLE message(text)", "INSERT INTO message VALUES('kept')"}));
    ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(f.backup / id, {"INSERT INTO message VALUES('only in the log')"}));
    ASSERT_TRUE(fs::exists(f.backup / (id + "-wal")));
    fs::remove(f.backup / (id + "-shm"));
    {
        const SqliteDb db = OpenReadOnlyDatabase((f.backup / id).string());
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(CountRowsOnHandle(db.get(), "message", ""), 1);
    }
    EXPECT_FALSE(fs::exists(f.backup / (id + "-shm")));
}

namespace {

// The databases of the two tests below: "ab/ab0123" in the backup, and a file of the same name
// in the folder outside, each holding one row that tells where it lies.
void BuildInsideAndOutside(const Folders& f) {
    for (const auto& [file, row] :
         {std::pair{f.backup / "ab" / "ab0123", "inside"}, {f.outside / "ab0123", "outside"}})
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(
            file, {"CREATE TABLE message(text)", std::string("INSERT INTO message VALUES('") + row + "')"}));
}

std::string FirstMessage(sqlite3* db) {
    SqliteStmt st;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT text FROM message", -1, &raw, nullptr) == SQLITE_OK) st.reset(raw);
    if (!st || sqlite3_step(raw) != SQLITE_ROW) return "no row: " + std::string(sqlite3_errmsg(db));
    return reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
}

// A parser's opening of a database: SQLite's and the raw reader's, with the engine as owner.
bool ParserOpens(const Folders& f, const std::filesystem::path& folder, const std::string& path) {
    CScanManager engine(0, folder.string(), f.dir / "work", 14, nullptr, nullptr);
    AffinityCarver carver(&engine, AffinityCarver::Acceptance::Everything, {});
    return carver.OpenDatabase(path, false);
}

}  // namespace

// What a reader opens is checked, not only what lay at the path when it was looked at: a file
// of the backup swapped for a link out of the folder after the check, or its folder swapped for
// such a link, is refused by the open itself (which walks through no link), by the raw reader and
// by SQLite alike. Before, both opened the path again, following the link, and read the file
// outside.
TEST(BackupFileAccess, AFileSwappedForALinkAfterItsCheckIsNotOpened) {
    struct Swap {
        const char* what;
        std::function<void(const Folders&)> swap;
    };
    const Swap swaps[] = {
        {"the file",
         [](const Folders& f) {
             fs::remove(f.backup / "ab" / "ab0123");
             fs::create_symlink(f.outside / "ab0123", f.backup / "ab" / "ab0123");
         }},
        {"its folder",
         [](const Folders& f) {
             fs::rename(f.backup / "ab", f.dir / "moved");
             fs::create_directory_symlink(f.outside, f.backup / "ab");
         }},
    };
    for (const auto& s : swaps) {
        SCOPED_TRACE(s.what);
        Folders f;
        BuildInsideAndOutside(f);
        const auto checked = BackupFileResolver(f.backup).Resolve("ab/ab0123");
        ASSERT_TRUE(checked);
        s.swap(f);

        RawFile raw;
        EXPECT_EQ(OpenBackupFile(raw, *checked, f.backup), "is reached through a link");
        EXPECT_FALSE(raw.IsOpen());
        std::string problem;
        EXPECT_FALSE(ReadRegularFile(*checked, 1 << 20, &problem, f.backup));
        EXPECT_EQ(problem, "is reached through a link");
        EXPECT_EQ(OpenReadOnlyDatabase(*checked, WalLog::kApply, f.backup), nullptr);
        EXPECT_FALSE(ParserOpens(f, f.backup, *checked));
        EXPECT_FALSE(CopyDatabaseWithWal({*checked, {}, {}, f.backup}, f.outside, "copy.db"));
    }
}

// The manifest is opened the same way: a Manifest.db swapped for a link out of the folder after
// the analysis looked at it is not read, with or without a log beside it (the log's copy is
// made from checked descriptors too). Before, SQLite opened the path again and read the file
// the link led to.
TEST(BackupFileAccess, AManifestSwappedForALinkAfterItsCheckIsNotRead) {
    for (const bool withLog : {false, true}) {
        SCOPED_TRACE(withLog ? "with a log beside it" : "alone");
        Folders f;
        const fs::path manifest = f.backup / "Manifest.db";
        for (const fs::path& file : {manifest, f.outside / "Manifest.db"})
            ASSERT_TRUE(PhoneDatabaseBuilder::Build(file, {"CREATE TABLE Files(fileID, domain, relativePath, flags, file)"}));
        if (withLog) std::ofstream(manifest.string() + "-wal") << "";
        ManifestDbReader reader;
        ASSERT_TRUE(reader.Open(manifest.string()));
        fs::remove(manifest);
        fs::create_symlink(f.outside / "Manifest.db", manifest);
        EXPECT_FALSE(reader.Open(manifest.string()));
    }
}

// The same readers still open what a backup holds: its files, also written with a "." part or
// the folder with a closing "/", and the files of a backup folder that is itself reached through
// a link.
TEST(BackupFileAccess, FilesCheckedOnTheirOpenDescriptorStillOpen) {
    Folders f;
    BuildInsideAndOutside(f);
    fs::create_directory_symlink(f.backup, f.dir / "linked-backup");
    struct Case {
        fs::path folder;
        fs::path file;
    };
    const Case cases[] = {
        {f.backup, f.backup / "ab" / "ab0123"},
        {f.backup / "", f.backup / "." / "ab" / "ab0123"},
        {f.dir / "linked-backup", f.dir / "linked-backup" / "ab" / "ab0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RawFile raw;
        EXPECT_EQ(OpenBackupFile(raw, c.file, c.folder), std::nullopt);
        EXPECT_TRUE(ReadRegularFile(c.file, 1 << 20, nullptr, c.folder));
        const SqliteDb db = OpenReadOnlyDatabase(c.file, WalLog::kApply, c.folder);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(FirstMessage(db.get()), "inside");
        EXPECT_TRUE(ParserOpens(f, c.folder, c.file));
        const auto copy = CopyDatabaseWithWal({c.file, {}, {}, c.folder}, f.outside, "copy.db");
        ASSERT_TRUE(copy);
        EXPECT_EQ(FirstMessage(OpenReadOnlyDatabase(*copy).get()), "inside");
    }
}

// A backup folder that leads elsewhere later (its link pointed at another folder while the
// program runs) is looked up again, also by the resolver shared for it, so that its files still
// open and a file of it that is a link is still refused.
TEST(BackupFileAccess, AFolderThatLeadsElsewhereLaterIsLookedUpAgain) {
    Folders f;
    fs::create_directories(f.outside / "ab");
    ASSERT_TRUE(WriteFileBytes(f.backup / "ab" / "ab0001", "first", 5));
    ASSERT_TRUE(WriteFileBytes(f.outside / "ab" / "ab0001", "moved", 5));
    fs::create_symlink(f.dir / "elsewhere", f.outside / "ab" / "ab0002");
    ASSERT_TRUE(WriteFileBytes(f.dir / "elsewhere", "no", 2));
    const fs::path folder = f.dir / "linked-backup";
    fs::create_directory_symlink(f.backup, folder);
    const fs::path file = folder / "ab" / "ab0001";

    RawFile raw;
    EXPECT_EQ(OpenBackupFile(raw, file.string(), folder), std::nullopt);
    EXPECT_EQ(BackupFileRefusal(file, folder), std::nullopt);
    const auto resolver = BackupFileResolver::ForFolder(folder);
    EXPECT_EQ(resolver->Resolve("AB/AB0001"), file.string());
    fs::remove(folder);
    fs::create_directory_symlink(f.outside, folder);
    EXPECT_EQ(OpenBackupFile(raw, file.string(), folder), std::nullopt);
    EXPECT_EQ(BackupFileRefusal(file, folder), std::nullopt);
    const auto bytes = ReadRegularFile(file.string(), 64, nullptr, folder);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "moved");
    EXPECT_EQ(OpenBackupFile(raw, (folder / "ab" / "ab0002").string(), folder), "is reached through a link");
    EXPECT_EQ(BackupFileRefusal(folder / "ab" / "ab0002", folder), "is reached through a link");
    const auto again = BackupFileResolver::ForFolder(folder);
    EXPECT_NE(again, resolver);
    EXPECT_EQ(again->Resolve("AB/AB0001"), file.string());
    EXPECT_FALSE(again->Resolve("AB/AB0002"));
}
