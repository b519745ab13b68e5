/*
 * Builds one small backup per table row, loads its manifest and compares the iOS major version
 * that InferIosMajor derives with the expected one. Each row passes through the builder, a
 * manifest in one of the two formats and the parser's Load before the inference, which works from
 * the loaded parser, what ReadManifestDb returns and the backup folder.
 */
#include "BackupLayout.h"

#include "BackupBuilder.h"
#include "CMbdbFileParser.h"
#include "PhoneDatabaseBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A backup without a readable version is read in the layout of what it holds (rules V1 to V4):
// its manifest's kind, the files of later systems it lists, its databases' own tables.
TEST(BackupLayout, AVersionlessBackupIsReadInTheLayoutItsFilesShow) {
    struct File {
        const char* domain;
        const char* path;
        std::vector<std::string> schema;  // empty: bytes that are no database
    };
    struct Case { const char* what; bool manifestDb; std::vector<File> files; int major; };
    // The V2 rows hold plain bytes, so their 9 can come only from the listed domain and path, not
    // from tables. The first row's message database has no handle table, yet 10 is expected: the
    // manifest's kind outranks the tables.
    const Case cases[] = {
        {"V1: a Manifest.db", true, {{"HomeDomain", "Library/SMS/sms.db", {"CREATE TABLE message(text)"}}}, 10},
        {"V2: the notes store of iOS 9", false,
         {{"AppDomainGroup-group.com.apple.notes", "NoteStore.sqlite", {}}}, 9},
        {"V2: the call database of iOS 8 and later", false,
         {{"HomeDomain", "Library/CallHistoryDB/CallHistory.storedata", {}}}, 9},
        {"V3: a message database with handles", false,
         {{"HomeDomain", "Library/SMS/sms.db", {"CREATE TABLE message(text)", "CREATE TABLE handle(id)"}}}, 5},
        {"V3: a calendar database with items", false,
         {{"HomeDomain", "Library/Calendar/Calendar.sqlitedb", {"CREATE TABLE CalendarItem(summary)"}}}, 5},
        {"V4: a message database of the oldest layout", false,
         {{"HomeDomain", "Library/SMS/sms.db", {"CREATE TABLE message(text, address)"}}}, 4},
        {"V4: nothing of a later layout", false, {{"CameraRollDomain", "Media/DCIM/100APPLE/IMG_1.JPG", {}}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case keeps an earlier source.db or manifest out of the next one.
        TempDir dir;
        BackupBuilder builder;
        for (const File& f : c.files) {
            if (f.schema.empty()) {
                builder.AddFile(f.domain, f.path, "bytes");
                continue;
            }
            ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "source.db", f.schema));
            builder.AddFileFromDisk(f.domain, f.path, dir / "source.db");
        }
        const auto backup = dir / "backup";
        ASSERT_TRUE(c.manifestDb ? builder.WriteManifestDbBackup(backup) : builder.WriteMbdbBackup(backup));
        CMbdbFileParser parser;
        // Load gets 0 for a Manifest.mbdb, a number no row expects, so a result of 9, 5 or 4
        // cannot be an echo of the argument.
        ASSERT_TRUE(parser.Load((backup / (c.manifestDb ? "Manifest.db" : "Manifest.mbdb")).string(), backup.string(),
                                c.manifestDb ? 10 : 0));
        EXPECT_EQ(InferIosMajor(parser, parser.ReadManifestDb(), backup), c.major);
    }
}
