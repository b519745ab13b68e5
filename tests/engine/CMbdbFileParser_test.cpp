#include "BackupBuilder.h"
#include "BplistGraphWriter.h"
#include "ByteReader.h"
#include "CHandles.h"
#include "CMbdbFileParser.h"
#include "CraftedPages.h"
#include "EngineLog.h"
#include "FileDamage.h"
#include "KeyedArchiveWriter.h"
#include "MbdbFileRescue.h"
#include "MbdbReader.h"
#include "PhoneDatabaseBuilder.h"
#include "PlistBytes.h"
#include "TablePages.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <span>

namespace {

// The two manifest formats, written by the fixture builder.
struct Format {
    const char* name;
    FixtureResult (BackupBuilder::*write)(const std::filesystem::path&) const;
    const char* manifest;
    int iosMajor;
};
const Format kFormats[] = {
    {"mbdb", &BackupBuilder::WriteMbdbBackup, "Manifest.mbdb", 9},
    {"db", &BackupBuilder::WriteManifestDbBackup, "Manifest.db", 10},
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the backup in the format and loads it.
bool WriteAndLoad(const BackupBuilder& builder, const Format& f, const TempDir& dir, CMbdbFileParser& parser,
                  std::vector<int>* progress = nullptr) {
    auto written = (builder.*f.write)(dir.Path());
    EXPECT_TRUE(written) << written.error;
    return parser.Load((dir.Path() / f.manifest).string(), dir.Path().string(), f.iosMajor,
                       [progress](int p) { if (progress) progress->push_back(p); });
}

// The engine's log lines while the object lives.
class LogLines {
public:
    LogLines() : m_previous(SetEngineLogSink([this](std::string_view line) { m_lines.emplace_back(line); })) {}
    ~LogLines() { SetEngineLogSink(m_previous); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    void Clear() { m_lines.clear(); }
    // How many lines hold the text.
    size_t Count(std::string_view text) const {
        return size_t(std::count_if(m_lines.begin(), m_lines.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // How many lines are exactly the line.
    size_t CountExactly(std::string_view line) const { return size_t(std::count(m_lines.begin(), m_lines.end(), line)); }

private:
    std::vector<std::string> m_lines;  // before m_previous: the sink writes into it
    EngineLogSink m_previous;
};

std::set<int> GroupsOf(CMbdbFileParser& parser, const std::string& devicePath) {
    std::set<int> groups;
    for (int g = 1; g <= 10; ++g)
        for (const BackupFileRecord* r : *parser.GetFileList(g))
            if (r->DevicePath() == devicePath) groups.insert(g);
    return groups;
}

// A Manifest.db of two rows, sms.db with the blob and its folder with a whole folder blob, loaded:
// sms.db alone is kept, as a file of unknown size found by its device path.
void ExpectOnlySmsKeptOfUnknownSize(const TempDir& dir, std::span<const uint8_t> smsBlob) {
    BackupEntry folder;
    folder.sRelativePath = "Library/SMS";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        dir / "Manifest.db",
        {"CREATE TABLE Files(fileID TEXT PRIMARY KEY, domain, relativePath, flags, file)",
         "INSERT INTO Files VALUES('" + MakeBackupFileId("HomeDomain", "Library/SMS/sms.db") +
             "', 'HomeDomain', 'Library/SMS/sms.db', 1, " + PhoneDatabaseBuilder::BlobLiteral(smsBlob) + ")",
         "INSERT INTO Files VALUES('" + MakeBackupFileId("HomeDomain", "Library/SMS") + "', 'HomeDomain', 'Library/SMS', 2, " +
             PhoneDatabaseBuilder::BlobLiteral(KeyedArchiveWriter::FileBlob(folder)) + ")"}));
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.db").string(), dir.Path().string(), 10, {}));
    ASSERT_EQ(parser.Files().size(), 1u);
    EXPECT_EQ(parser.Files()[0].RelativePath(), "Library/SMS/sms.db");
    EXPECT_EQ(parser.Files()[0].nSize, 0u);
    std::string location;
    EXPECT_TRUE(parser.FindBackupFile(1, "/var/mobile/Library/SMS/sms.db", location));
}

}  // namespace

TEST(CMbdbFileParser, SortsFilesIntoGroupsInBothFormats) {
    struct Case { const char* domain; const char* path; std::set<int> groups; };
    const Case cases[] = {
        {"HomeDomain", "Library/SMS/sms.db", {1}},
        {"MediaDomain", "Library/SMS/Attachments/ab/01/IMG_1.jpeg", {1}},
        {"HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", {2}},
        {"HomeDomain", "Library/CallHistoryDB/CallHistory.storedata", {3}},
        {"WirelessDomain", "Library/CallHistory/call_history.db", {3}},
        {"HomeDomain", "Library/Notes/notes.sqlite", {4}},
        {"AppDomainGroup-group.com.apple.notes", "NoteStore.sqlite", {4}},
        {"HomeDomain", "Library/Safari/Bookmarks.db", {5}},
        {"HomeDomain", "Library/Calendar/Calendar.sqlitedb", {6, 7}},
        {"CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", {8}},
        {"MediaDomain", "Library/Recordings/20170101 120000.m4a", {8}},
        {"AppDomain-com.tencent.xin", "Documents/0123/DB/MM.sqlite", {9}},
        {"AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite", {10}},
        {"HomeDomain", "Library/Reminders/Container_v1/Stores/Data-1.sqlite", {}},
        {"HomeDomain", "Library/Preferences/com.apple.x.plist", {}},
    };
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        BackupBuilder builder;
        for (const auto& c : cases) builder.AddFile(c.domain, c.path, std::string("bytes of ") + c.path);
        TempDir dir;
        CMbdbFileParser parser;
        ASSERT_TRUE(WriteAndLoad(builder, f, dir, parser));
        for (const auto& c : cases) {
            const std::string devicePath = DomainToDevicePath(c.domain, c.path);
            EXPECT_EQ(GroupsOf(parser, devicePath), c.groups) << devicePath;
            for (int g : c.groups) {
                std::string location;
                ASSERT_TRUE(parser.FindBackupFile(g, devicePath, location)) << devicePath;
                EXPECT_EQ(location, BackupLocation(MakeBackupFileId(c.domain, c.path), f.iosMajor));
                // The backup names its files in lower case; the upper-case location still finds them.
                const auto real = parser.ResolveBackupFile(location);
                ASSERT_TRUE(real.has_value()) << location;
                EXPECT_EQ(ReadAll(*real), std::string("bytes of ") + c.path);
            }
        }
        const auto& reminders = parser.GetReminderStoreList();
        ASSERT_EQ(reminders.size(), 1u);
        EXPECT_EQ(reminders[0],
                  BackupLocation(MakeBackupFileId("HomeDomain", "Library/Reminders/Container_v1/Stores/Data-1.sqlite"),
                                 f.iosMajor));
        ASSERT_EQ(parser.GetReminderStoreFiles().size(), 1u);
        EXPECT_EQ(parser.GetReminderStoreFiles()[0]->Location(f.iosMajor), reminders[0]);
        EXPECT_EQ(parser.Files().size(), std::size(cases));
    }
}

TEST(CMbdbFileParser, GroupNumbersOutsideOneToTenFindNothing) {
    BackupBuilder builder;
    builder.AddFile("HomeDomain", "Library/SMS/sms.db", "x");
    TempDir dir;
    CMbdbFileParser parser;
    ASSERT_TRUE(WriteAndLoad(builder, kFormats[1], dir, parser));
    for (int group : {0, 11, -1}) {
        std::string location = "unchanged";
        EXPECT_FALSE(parser.FindBackupFile(group, "/var/mobile/Library/SMS/sms.db", location)) << group;
        EXPECT_EQ(location, "unchanged");
        EXPECT_EQ(parser.GetFileList(group), nullptr) << group;
    }
    std::string location = "unchanged";
    EXPECT_FALSE(parser.FindBackupFile(1, "/var/mobile/Library/SMS/other.db", location));
    EXPECT_EQ(location, "unchanged");
    ASSERT_NE(parser.GetFileList(5), nullptr) << "an empty group is still a list";
    EXPECT_TRUE(parser.GetFileList(5)->empty());
}

// Two domains that map to the same device path: the first record in manifest order wins,
// which is writing order in Manifest.mbdb and file-ID order in Manifest.db.
TEST(CMbdbFileParser, SameDevicePathFindsFirstInManifestOrder) {
    const std::string path = "Media/DCIM/100APPLE/IMG_0002.JPG";
    const std::string homeId = MakeBackupFileId("HomeDomain", path);
    const std::string mediaId = MakeBackupFileId("MediaDomain", path);
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        BackupBuilder builder;
        builder.AddFile("MediaDomain", path, "media").AddFile("HomeDomain", path, "home");
        TempDir dir;
        CMbdbFileParser parser;
        ASSERT_TRUE(WriteAndLoad(builder, f, dir, parser));
        const std::string first = std::string(f.name) == "mbdb" ? mediaId : std::min(homeId, mediaId);
        std::string location;
        ASSERT_TRUE(parser.FindBackupFile(8, "/var/mobile/" + path, location));
        EXPECT_EQ(location, BackupLocation(first, f.iosMajor));
        ASSERT_EQ(parser.GetFileList(8)->size(), 2u);
    }
}

// Which entries are kept: folders never; an empty domain and an unknown domain only from
// Manifest.mbdb (Manifest.db rows need both texts and a place on the phone).
TEST(CMbdbFileParser, KeepsEntriesByFormatRules) {
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        BackupBuilder builder;
        builder.AddFolder("HomeDomain", "Library/SMS")
            .AddFile("HomeDomain", "Library/SMS/empty.db", "")
            .AddFile("", "Library/orphan", "o")
            .AddFile("AppDomainPlugin-com.tencent.xin.share", "Library/x", "p")
            .AddFile("HomeDomain", "Library/SMS/sms.db", "s");
        TempDir dir;
        CMbdbFileParser parser;
        ASSERT_TRUE(WriteAndLoad(builder, f, dir, parser));
        std::set<std::string> kept;
        for (const auto& r : parser.Files()) kept.insert(std::string(r.Domain()) + "|" + std::string(r.RelativePath()));
        const bool mbdb = std::string(f.name) == "mbdb";
        std::set<std::string> want = {"HomeDomain|Library/SMS/sms.db"};
        if (mbdb) want.insert({"|Library/orphan", "AppDomainPlugin-com.tencent.xin.share|Library/x"});
        EXPECT_EQ(kept, want);
        EXPECT_EQ(parser.GetFileList(1)->size(), 1u);
    }
}

// Sizes and times reach the record unchanged, including times past 2038 in Manifest.db and
// unsigned 32-bit times above 2^31 in Manifest.mbdb (no wrap to negative).
TEST(CMbdbFileParser, RecordsCarrySizeAndTimes) {
    struct Case { const char* format; BackupTimes times; };
    const Case cases[] = {
        {"mbdb", {1500000000, 1500000001, 1400000000}},
        {"mbdb", {3000000000, 4294967295, 2147483648}},
        {"db", {1500000000, 1500000001, 1400000000}},
        {"db", {5000000000, 4294967296, 2147483648}},
    };
    for (const auto& c : cases) {
        const Format& f = std::string(c.format) == "mbdb" ? kFormats[0] : kFormats[1];
        SCOPED_TRACE(testing::Message() << c.format << " " << c.times.nMtime);
        BackupBuilder builder;
        builder.AddFile("HomeDomain", "Library/Notes/notes.sqlite", std::string(1234, 'n'), c.times);
        TempDir dir;
        CMbdbFileParser parser;
        ASSERT_TRUE(WriteAndLoad(builder, f, dir, parser));
        ASSERT_EQ(parser.Files().size(), 1u);
        const BackupFileRecord& r = parser.Files().front();
        EXPECT_EQ(r.nSize, 1234u);
        EXPECT_EQ(r.nMtime, c.times.nMtime);
        EXPECT_EQ(r.nAtime, c.times.nAtime);
        EXPECT_EQ(r.nCtime, c.times.nCtime);
    }
}

TEST(CMbdbFileParser, ProgressGrowsToOneHundredAndStopEndsAMbdbParse) {
    BackupBuilder builder;
    for (int i = 0; i < 300; ++i) builder.AddFile("CameraRollDomain", "Media/DCIM/" + std::to_string(i) + ".JPG", "j");
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        CMbdbFileParser parser;
        std::vector<int> progress;
        ASSERT_TRUE(WriteAndLoad(builder, f, dir, parser, &progress));
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(std::set<int>(progress.begin(), progress.end()).size(), progress.size()) << "only when it grows";
        EXPECT_EQ(progress.back(), 100);
    }
    TempDir dir;
    ASSERT_TRUE(builder.WriteMbdbBackup(dir.Path()));
    CMbdbFileParser parser;
    size_t atStop = 0;
    EXPECT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, [&](int) {
        if (atStop == 0) atStop = parser.Files().size();
        parser.Stop();
    }));
    EXPECT_GT(atStop, 0u);
    EXPECT_EQ(parser.Files().size(), atStop) << "the stop request ends the parse after the record in hand";
    parser.Clear();
    EXPECT_TRUE(parser.Files().empty());
    EXPECT_TRUE(parser.GetFileList(8)->empty());
}

// Where each record of the image of a builder's entries starts; the last entry: the image's end.
// A record's bytes are its entry's alone, so each is measured in an image of its own.
std::vector<size_t> MbdbRecordStarts(const BackupBuilder& builder) {
    std::vector<size_t> starts = {MbdbReader::kHeaderSize};
    for (const auto& e : builder.Entries())
        starts.push_back(starts.back() + (BackupBuilder().Add(e).MbdbImage().size() - MbdbReader::kHeaderSize));
    return starts;
}

// Every cut of a Manifest.mbdb keeps exactly the records that are whole before the cut.
TEST(CMbdbFileParser, TruncatedMbdbKeepsWholeRecordsOnly) {
    BackupBuilder builder;
    builder.AddFile("HomeDomain", "Library/SMS/sms.db", "a")
        .AddFile("HomeDomain", "Library/Notes/notes.sqlite", "bb")
        .AddFile("MediaDomain", "Media/Recordings/1.m4a", "ccc");
    const auto image = builder.MbdbImage();
    const auto starts = MbdbRecordStarts(builder);
    const std::vector<size_t> recordEnds(starts.begin() + 1, starts.end());  // where each record is complete
    TempDir dir;
    const auto path = dir / "Manifest.mbdb";
    LogLines log;
    for (size_t cut = 0; cut <= image.size(); ++cut) {
        ASSERT_TRUE(WriteFileBytes(path, image.data(), cut));
        CMbdbFileParser parser;
        log.Clear();
        const bool loaded = parser.Load(path.string(), dir.Path().string(), 9, {});
        const size_t whole = size_t(std::count_if(recordEnds.begin(), recordEnds.end(), [&](size_t e) { return e <= cut; }));
        EXPECT_EQ(parser.Files().size(), whole) << "cut " << cut;
        // A record cut short is reported with the place where it starts; a manifest of which not
        // one record can be read is refused.
        const bool cutInRecord = cut > 6 && std::find(recordEnds.begin(), recordEnds.end(), cut) == recordEnds.end();
        EXPECT_EQ(loaded, cut >= 6 && (whole > 0 || !cutInRecord)) << "cut " << cut;
        const size_t recordStart = whole ? recordEnds[whole - 1] : 6;
        const std::string damage = "Manifest.mbdb is damaged in the record at byte " + std::to_string(recordStart);
        EXPECT_EQ(log.Count(damage), cutInRecord ? 1u : 0u) << "cut " << cut;
    }
    // A manifest larger than the byte limit is read up to the limit, and that is reported.
    ASSERT_TRUE(WriteFileBytes(path, image.data(), image.size()));
    CMbdbFileParser limited;
    limited.SetMbdbByteLimit(recordEnds[1]);
    log.Clear();
    EXPECT_TRUE(limited.Load(path.string(), dir.Path().string(), 9, {}));
    EXPECT_EQ(limited.Files().size(), 2u);
    EXPECT_EQ(log.Count("Manifest.mbdb is larger than " + std::to_string(recordEnds[1]) + " bytes"), 1u);
}

// Strings written by hand: 0xFFFF stands for no string and takes two bytes; properties are
// skipped; a length running past the end ends the parse cleanly, keeping earlier records.
TEST(CMbdbFileParser, MbdbStringLengths) {
    auto u16 = [](std::vector<uint8_t>& out, unsigned v) { out.push_back(uint8_t(v >> 8)); out.push_back(uint8_t(v)); };
    auto str = [&](std::vector<uint8_t>& out, const std::string& s) { u16(out, unsigned(s.size())); out.insert(out.end(), s.begin(), s.end()); };
    auto fixed = [](std::vector<uint8_t>& out, uint32_t mtime, uint8_t size, uint8_t properties) {
        std::vector<uint8_t> f(40, 0);
        f[0] = 0x81, f[1] = 0xA4;  // mode: a regular file
        f[18] = uint8_t(mtime >> 24); f[19] = uint8_t(mtime >> 16); f[20] = uint8_t(mtime >> 8); f[21] = uint8_t(mtime);
        f[37] = size;
        f[39] = properties;
        out.insert(out.end(), f.begin(), f.end());
    };
    std::vector<uint8_t> image = {'m', 'b', 'd', 'b', 5, 0};
    str(image, "HomeDomain");
    str(image, "Library/SMS/sms.db");
    u16(image, 0xFFFF);
    u16(image, 0xFFFF);
    u16(image, 0xFFFF);
    fixed(image, 0x01020304, 7, 1);
    str(image, "com.apple.assetsd.UUID");
    str(image, "value");
    str(image, "HomeDomain");
    str(image, "Library/Notes/notes.sqlite");
    u16(image, 0);
    u16(image, 0);
    u16(image, 0);
    fixed(image, 5, 9, 0);
    u16(image, 0x0100);  // domain of a third record claims 256 bytes, past the end
    image.insert(image.end(), 60, 'x');

    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / "Manifest.mbdb", image.data(), image.size()));
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, {}));
    ASSERT_EQ(parser.Files().size(), 2u);
    EXPECT_EQ(parser.Files()[0].nMtime, 0x01020304);
    EXPECT_EQ(parser.Files()[0].nSize, 7u);
    EXPECT_EQ(parser.Files()[1].RelativePath(), "Library/Notes/notes.sqlite");
    EXPECT_EQ(parser.Files()[1].nSize, 9u);
}

// A damaged record of Manifest.mbdb is stepped over: the reader resynchronises on the next whole
// record and logs where; a record whose properties alone are damaged is kept. Before, the parse
// ended at the first damaged record (a property count of 0xFF in the first record left no record).
TEST(CMbdbFileParser, MbdbDamagedRecordIsSteppedOver) {
    BackupBuilder builder;
    for (const char* path : {"Library/SMS/sms.db", "Library/AddressBook/AddressBook.sqlitedb", "Library/Notes/notes.sqlite",
                             "Library/Calendar/Calendar.sqlitedb", "Media/DCIM/100APPLE/IMG_0001.JPG"})
        builder.AddFile("HomeDomain", path, path);
    const auto image = builder.MbdbImage();
    const auto starts = MbdbRecordStarts(builder);
    enum class Damage { PropertyCount, DomainLength, PathLength, LengthsOverwritten };
    struct Case { const char* what; size_t record; Damage damage; bool recordKept; };
    const Case cases[] = {
        {"property count 0xFF in the first record", 0, Damage::PropertyCount, true},
        {"domain length one too many in the first record", 0, Damage::DomainLength, false},
        {"path length 0xFFFE in the third record", 2, Damage::PathLength, false},
        {"0xFF over the first 16 bytes of the third record", 2, Damage::LengthsOverwritten, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = image;
        const size_t at = starts[c.record];
        const size_t domainLength = size_t(damaged[at]) << 8 | damaged[at + 1];
        switch (c.damage) {
        case Damage::PropertyCount: damaged[starts[c.record + 1] - 1] = 0xFF; break;  // the fixed bytes' last
        case Damage::DomainLength: damaged[at + 1] = uint8_t(domainLength + 1); break;
        case Damage::PathLength:
            damaged[at + 2 + domainLength] = 0xFF;
            damaged[at + 3 + domainLength] = 0xFE;
            break;
        case Damage::LengthsOverwritten: std::fill_n(damaged.begin() + long(at), 16, 0xFF); break;
        }
        TempDir dir;
        ASSERT_TRUE(WriteFileBytes(dir / "Manifest.mbdb", damaged.data(), damaged.size()));
        LogLines log;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, {}));
        std::vector<std::string> expected, kept;
        for (size_t i = 0; i < builder.Entries().size(); ++i)
            if (i != c.record || c.recordKept) expected.push_back(builder.Entries()[i].sRelativePath);
        for (const auto& r : parser.Files()) kept.emplace_back(r.RelativePath());
        EXPECT_EQ(kept, expected);
        const std::string line = "【日志】Manifest.mbdb is damaged in the record at byte " + std::to_string(at) + "; " +
                                 (c.recordKept ? "its properties cannot be read, the record is kept; " : "") +
                                 "the next whole record starts at byte " + std::to_string(starts[c.record + 1]);
        EXPECT_EQ(log.CountExactly(line), 1u) << line;
    }
}

// In a manifest of many records, a damaged length or property count fits inside the image and
// would carry the read over the records after it, then on at a wrong byte: a record is whole
// only when the bytes after it begin a record (or end the image), so the damage is found there
// and the reader resynchronises. Every other record is listed and none is invented. Before,
// the records it ran over were lost and bytes between records were read as records.
TEST(CMbdbFileParser, MbdbDamageThatFitsInALargeImageIsFoundWhereItEnds) {
    BackupBuilder builder;
    for (int i = 0; i < 3000; ++i) builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(i) + ".JPG", "x");
    const auto image = builder.MbdbImage();
    const auto starts = MbdbRecordStarts(builder);
    const size_t damagedRecord = 5;
    const size_t at = starts[damagedRecord];
    const size_t domainLength = size_t(image[at]) << 8 | image[at + 1];
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool recordKept;
    };
    const Case cases[] = {
        {"property count 0xFF", [&](auto& d) { d[starts[damagedRecord + 1] - 1] = 0xFF; }, true},
        {"domain length one too many", [&](auto& d) { d[at + 1] = uint8_t(domainLength + 1); }, false},
        {"path length 256 too many", [&](auto& d) { d[at + 2 + domainLength] += 1; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = image;
        c.damage(damaged);
        TempDir dir;
        ASSERT_TRUE(WriteFileBytes(dir / "Manifest.mbdb", damaged.data(), damaged.size()));
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, {}));
        std::vector<std::string> expected, kept;
        for (size_t i = 0; i < builder.Entries().size(); ++i)
            if (i != damagedRecord || c.recordKept) expected.push_back(builder.Entries()[i].sRelativePath);
        for (const auto& r : parser.Files()) kept.emplace_back(r.RelativePath());
        EXPECT_EQ(kept.size(), expected.size());
        EXPECT_TRUE(kept == expected) << "first listed record not expected: "
                                      << *std::mismatch(kept.begin(), kept.end(), expected.begin(), expected.end()).first;
    }
}

// A file name may hold any byte but '/' and NUL. A record whose path holds a control character or
// a byte that is not UTF-8 is read in order like any other when the next record begins right
// after it (or the image ends): the texts checks only choose where to resynchronise after
// damage. Such records first, in a row and last are kept, none is logged as damage, and each
// file is found under the file ID of its path's own bytes. Before, each counted as damage and
// was dropped.
TEST(CMbdbFileParser, MbdbRecordWhosePathIsNoTextIsKept) {
    const std::pair<const char*, std::string> cases[] = {
        {"tab", "\t"}, {"0x01", "\x01"}, {"DEL", "\x7F"}, {"0xFF", "\xFF"}, {"lone UTF-8 lead byte", "\xC3"},
    };
    for (const auto& [what, odd] : cases) {
        SCOPED_TRACE(what);
        const std::string photo = "Media/DCIM/100APPLE/IMG" + odd;
        BackupBuilder builder;
        builder.AddFile("CameraRollDomain", photo + "0000.JPG", "first")
            .AddFile("HomeDomain", "Library/SMS/sms.db", "sms")
            .AddFile("CameraRollDomain", photo + "0001.JPG", "one")
            .AddFile("CameraRollDomain", photo + "0002.JPG", "two")
            .AddFile("HomeDomain", "Library/Notes/notes.sqlite", "notes")
            .AddFile("CameraRollDomain", photo + "0003.JPG", "last");
        TempDir dir;
        LogLines log;
        CMbdbFileParser parser;
        ASSERT_TRUE(WriteAndLoad(builder, kFormats[0], dir, parser));
        std::vector<std::string> expected, kept;
        for (const auto& e : builder.Entries()) expected.push_back(e.sRelativePath);
        for (const auto& r : parser.Files()) kept.emplace_back(r.RelativePath());
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(log.Count("damaged"), 0u);
        EXPECT_EQ(parser.GetFileList(kGroupMedia)->size(), 4u);
        for (const char* number : {"0000", "0001", "0002", "0003"}) {
            const std::string path = photo + number + ".JPG";
            std::string location;
            EXPECT_TRUE(parser.FindBackupFile(kGroupMedia, "/var/mobile/" + path, location)) << number;
            EXPECT_EQ(location, MakeBackupFileId("CameraRollDomain", path));
            EXPECT_TRUE(parser.ResolveBackupFile(location)) << number;
        }
    }
}

// A record kept whole whose name is no text and names no file of the backup has a damaged name
// (one bit of its domain flipped to a control character): its file is still found by its file
// ID among the texts of its bytes, and the record stays listed as it reads. Before, the file was
// lost, since such a record is kept whole now (a file's name may hold a control character).
TEST(CMbdbFileParser, MbdbFileOfARecordWithADamagedNameIsFoundByItsFileId) {
    BackupBuilder builder;
    builder.AddFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", "book")
        .AddFile("HomeDomain", "Library/SMS/sms.db", "sms")
        .AddFile("HomeDomain", "Library/Notes/notes.sqlite", "notes");
    std::vector<uint8_t> image = builder.MbdbImage();
    const size_t at = MbdbRecordStarts(builder)[1];
    image[at + 3] ^= 0x10;  // "HomeDomain": 'o' becomes DEL
    TempDir dir;
    ASSERT_TRUE(builder.WriteMbdbBackup(dir.Path()));
    ASSERT_TRUE(WriteFileBytes(dir / "Manifest.mbdb", image.data(), image.size()));
    LogLines log;
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, {}));
    std::string location;
    EXPECT_TRUE(parser.FindBackupFile(1, "/var/mobile/Library/SMS/sms.db", location));
    EXPECT_EQ(location, MakeBackupFileId("HomeDomain", "Library/SMS/sms.db"));
    EXPECT_EQ(parser.Files().size(), builder.Entries().size() + 1) << "the record as it reads, and its file";
    EXPECT_EQ(log.Count("Manifest.mbdb: 1 files named in damaged bytes are found by their file IDs"), 1u);
}

// A record damaged past reading (its lengths broken or overwritten) still names its file in the
// bytes passed over: a domain of the manifest and a text of those bytes whose file ID names a
// file of the backup are that file, kept as a file of unknown size, and the log says so. A text
// whose file ID names no file of the backup lists nothing. Before, the file was lost with its
// record (the messages database, and every message with it).
TEST(CMbdbFileParser, MbdbFilesOfDamagedRecordsAreFoundByTheirFileIds) {
    BackupBuilder builder;
    for (const char* path : {"Library/AddressBook/AddressBook.sqlitedb", "Library/SMS/sms.db", "Library/Notes/notes.sqlite",
                             "Library/Calendar/Calendar.sqlitedb"})
        builder.AddFile("HomeDomain", path, std::string(100, 'x'));
    builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "picture");
    const auto image = builder.MbdbImage();
    const auto starts = MbdbRecordStarts(builder);
    const size_t at = starts[1];  // the messages database's record
    const size_t domainLength = size_t(image[at]) << 8 | image[at + 1];
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"domain length one too many", [&](auto& d) { d[at + 1] = uint8_t(domainLength + 1); }},
        {"path length 0xFFFE", [&](auto& d) { d[at + 2 + domainLength] = 0xFF, d[at + 3 + domainLength] = 0xFE; }},
        {"0xFF over its first 12 bytes", [&](auto& d) { std::fill_n(d.begin() + long(at), 12, 0xFF); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(builder.WriteMbdbBackup(dir.Path()));
        std::vector<uint8_t> damaged = image;
        c.damage(damaged);
        ASSERT_TRUE(WriteFileBytes(dir / "Manifest.mbdb", damaged.data(), damaged.size()));
        LogLines log;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, {}));
        EXPECT_EQ(parser.Files().size(), builder.Entries().size());
        std::string location;
        EXPECT_TRUE(parser.FindBackupFile(1, "/var/mobile/Library/SMS/sms.db", location));
        EXPECT_EQ(location, MakeBackupFileId("HomeDomain", "Library/SMS/sms.db"));
        EXPECT_EQ(log.Count("Manifest.mbdb: 1 files named in damaged bytes are found by their file IDs"), 1u);
    }
    // Without the file in the backup the damaged record's texts list nothing.
    TempDir dir;
    std::vector<uint8_t> damaged = image;
    cases[0].damage(damaged);
    ASSERT_TRUE(WriteFileBytes(dir / "Manifest.mbdb", damaged.data(), damaged.size()));
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, {}));
    EXPECT_EQ(parser.Files().size(), builder.Entries().size() - 1);
}

// A manifest of five records of the backup's files: the third (sms.db) with its domain length
// one too many, then 16 MiB of random bytes, then the fourth (notes) with its domain length
// overwritten. Both damaged records' texts lie in the one stretch passed over, at its two ends.
struct RandomStretchManifest {
    static constexpr size_t kRandomBytes = size_t{16} << 20;
    BackupBuilder builder;
    std::vector<uint8_t> image;
    std::set<std::string> damagedFileIds;

    RandomStretchManifest() {
        builder.AddFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", "contacts")
            .AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "picture")
            .AddFile("HomeDomain", "Library/SMS/sms.db", "messages")
            .AddFile("HomeDomain", "Library/Notes/notes.sqlite", "notes")
            .AddFile("MediaDomain", "Media/Recordings/1.m4a", "voice");
        const auto whole = builder.MbdbImage();
        const auto starts = MbdbRecordStarts(builder);
        image.assign(whole.begin(), whole.begin() + long(starts[3]));
        image[starts[2] + 1] += 1;
        std::mt19937 rng(5);
        for (size_t i = 0; i < kRandomBytes; ++i) image.push_back(uint8_t(rng()));
        const size_t notes = image.size();
        image.insert(image.end(), whole.begin() + long(starts[3]), whole.end());
        image[notes] = 0xFF, image[notes + 1] = 0xFE;
        for (const size_t i : {2, 3}) {
            const auto& e = builder.Entries()[i];
            damagedFileIds.insert(MakeBackupFileId(e.sDomain, e.sRelativePath));
        }
    }
};

// A large stretch of random bytes costs bounded work: of its texts only the first and the last
// are kept (a cap per stretch, views into the image), the longest tried first, so the files that
// the damaged records at its two ends name are found, and nothing from the random bytes is listed
// as a record. Before, every text of the stretch went into a set (16 MiB: seconds, hundreds of
// MB), tried in the set's order up to the budget of tries, and neither file was found.
TEST(CMbdbFileParser, MbdbLargeRandomStretchCostsBoundedWork) {
    const RandomStretchManifest manifest;
    TempDir dir;
    ASSERT_TRUE(manifest.builder.WriteMbdbBackup(dir.Path()));
    ASSERT_TRUE(WriteFileBytes(dir / "Manifest.mbdb", manifest.image.data(), manifest.image.size()));
    LogLines log;
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.mbdb").string(), dir.Path().string(), 9, {}));
    std::set<std::string> expected, kept;
    for (const auto& e : manifest.builder.Entries()) expected.insert(e.sDomain + "-" + e.sRelativePath);
    for (const auto& r : parser.Files()) kept.insert(std::string(r.Domain()) + "-" + std::string(r.RelativePath()));
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(log.Count("Manifest.mbdb: 2 files named in damaged bytes are found by their file IDs"), 1u);

    // The search itself: its texts and tries stay within the caps, each try asks the backup once.
    MbdbReader reader(manifest.image);
    while (reader.Next()) {
    }
    ASSERT_FALSE(reader.Skipped().empty());
    size_t asked = 0;
    const MbdbRescueLimits limits;
    const MbdbRescue rescue = FindFilesNamedIn(
        manifest.image, reader.Skipped(), {"HomeDomain", "CameraRollDomain", "MediaDomain"},
        [&](const std::string& id) { return ++asked, manifest.damagedFileIds.count(id) > 0; }, {});
    EXPECT_EQ(rescue.found.size(), 2u);
    EXPECT_GT(rescue.textsKept, 0u);
    EXPECT_LE(rescue.textsKept, limits.maxTextsPerStretch * reader.Skipped().size());
    EXPECT_LE(rescue.tries, limits.maxTries);
    EXPECT_EQ(asked, rescue.tries);
    EXPECT_TRUE(rescue.budgetSpent) << "texts of the random bytes were left out";
    EXPECT_FALSE(rescue.stopped);
}

// A stop request ends the reading of a large damaged stretch and the search of its texts at the
// next time it is asked: while the reader seeks the next record, while the texts are collected,
// and while they are tried. Nothing is asked after it.
TEST(CMbdbFileParser, MbdbStopRequestEndsTheSearchOfALargeStretch) {
    const RandomStretchManifest manifest;
    size_t asks = 0;
    MbdbReader stopped(manifest.image, [&] { return ++asks == 2; });
    size_t records = 0;
    while (stopped.Next()) ++records;
    EXPECT_EQ(asks, 2u);
    EXPECT_EQ(records, 2u) << "the records before the damage";
    for (const MbdbSkip& skip : stopped.Skipped())
        EXPECT_LT(skip.to, RandomStretchManifest::kRandomBytes) << "a stretch cut short by the stop is not noted";

    // The search over the stretch of random bytes alone.
    MbdbReader reader(manifest.image);
    while (reader.Next()) {
    }
    const auto largest = std::max_element(reader.Skipped().begin(), reader.Skipped().end(),
                                          [](const MbdbSkip& a, const MbdbSkip& b) { return a.to - a.from < b.to - b.from; });
    ASSERT_NE(largest, reader.Skipped().end());
    ASSERT_GT(largest->to - largest->from, RandomStretchManifest::kRandomBytes);
    const std::vector<MbdbSkip> stretch = {*largest};
    const std::vector<std::string_view> domains = {"HomeDomain", "CameraRollDomain", "MediaDomain"};
    struct Case {
        const char* what;
        size_t stopAtAsk;   // the stop request answers yes from this ask on (0: never)
        size_t stopAtTry;   // or from this try on
    };
    const Case cases[] = {{"while texts are collected", 3, 0}, {"while texts are tried", 0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t tries = 0;
        asks = 0;
        bool stopAnswered = false;
        const MbdbRescue rescue = FindFilesNamedIn(
            manifest.image, stretch, domains, [&](const std::string&) { return ++tries, false; },
            [&] {
                EXPECT_FALSE(stopAnswered) << "asked again after the stop";
                stopAnswered = ++asks == c.stopAtAsk || (c.stopAtTry && tries >= c.stopAtTry);
                return stopAnswered;
            });
        EXPECT_TRUE(rescue.stopped);
        EXPECT_TRUE(stopAnswered);
        if (c.stopAtAsk) {
            EXPECT_EQ(rescue.tries, 0u);
        } else {
            EXPECT_LE(rescue.tries, c.stopAtTry + kStopCheckTries);
        }
    }
}

TEST(CMbdbFileParser, UnusableManifestsFailCleanly) {
    TempDir dir;
    auto write = [&](const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(WriteFileBytes(dir / name, bytes.data(), bytes.size()));
        return (dir / name).string();
    };
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "nofiles.db", {"CREATE TABLE Other(x)", "INSERT INTO Other VALUES(1)"}));
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "empty.db", {"CREATE TABLE Files(fileID TEXT PRIMARY KEY, domain, relativePath, flags, file)"}));
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        dir / "garbageblob.db", {"CREATE TABLE Files(fileID TEXT PRIMARY KEY, domain, relativePath, flags, file)",
                                 "INSERT INTO Files VALUES('a', 'HomeDomain', 'Library/SMS/sms.db', 1, x'62706c6973743030ffff')",
                                 "INSERT INTO Files VALUES('b', 'HomeDomain', 'Library/SMS/x.db', 1, 'not a blob')"}));
    // A refused manifest is named in the log with the reason (before, most went unlogged).
    struct Case { std::string path; bool loads; size_t files = 0; const char* reason = ""; };
    const Case cases[] = {
        {(dir / "missing").string(), false, 0, "it does not exist"},
        {dir.Path().string(), false, 0, "it is not a regular file"},  // a folder
        {write("empty", ""), false, 0, "it is empty"},
        {write("other", "neither signature at all"), false, 0,
         "it begins with neither the Manifest.mbdb nor the SQLite signature"},
        {write("mbdb-only-signature", std::string("mbdb\x05\x00", 6)), true},
        {write("sqlite-garbage", std::string("SQLite format 3\0", 16) + std::string(5000, '\x7f')), false, 0,
         "its Files table cannot be read (file is not a database)"},
        {(dir / "nofiles.db").string(), false, 0, "its Files table cannot be read (no such table: Files)"},
        {(dir / "empty.db").string(), false, 0, "its Files table holds no rows"},
        // A row whose blob is no property list, and one with a text instead of a blob, still
        // name their files: both are kept as files of unknown size.
        {(dir / "garbageblob.db").string(), true, 2},
    };
    for (const auto& c : cases) {
        LogLines log;
        CMbdbFileParser parser;
        EXPECT_EQ(parser.Load(c.path, dir.Path().string(), 10, {}), c.loads) << c.path;
        EXPECT_EQ(parser.Files().size(), c.files) << c.path;
        if (c.loads) continue;
        const std::string line =
            "【日志】" + std::filesystem::path(c.path).filename().string() + " is not read: " + c.reason;
        EXPECT_EQ(log.CountExactly(line), 1u) << line;
    }
}

// A Manifest.db cut short anywhere never crashes the reader and never invents records.
TEST(CMbdbFileParser, TruncatedManifestDbNeverInventsRecords) {
    BackupBuilder builder;
    for (int i = 0; i < 200; ++i)
        builder.AddFile("HomeDomain", "Library/SMS/Attachments/" + std::to_string(i) + ".jpg", "x");
    TempDir dir;
    ASSERT_TRUE(builder.WriteManifestDbBackup(dir.Path()));
    const std::string image = ReadAll((dir / "Manifest.db").string());
    for (size_t cut : {size_t(16), size_t(100), size_t(4096), image.size() / 2, image.size() - 1}) {
        ASSERT_TRUE(WriteFileBytes(dir / "cut.db", image.data(), cut));
        CMbdbFileParser parser;
        parser.Load((dir / "cut.db").string(), dir.Path().string(), 10, {});
        EXPECT_LE(parser.Files().size(), 200u) << cut;
        for (const auto& r : parser.Files()) EXPECT_EQ(r.Domain(), "HomeDomain");
    }
}

// Group lists are in fileID order whatever order the table stores the rows in: sorted in memory
// when every fileID has the form real backups use, else ordered by SQLite (upper-case or
// missing IDs). Three rows with the same device path make the order visible.
TEST(CMbdbFileParser, ManifestDbRowsComeInFileIdOrder) {
    auto blobHex = [](const std::string& path) {
        BackupEntry e;
        e.sRelativePath = path;
        e.bytes = "x";
        std::string hex;
        for (uint8_t b : KeyedArchiveWriter::FileBlob(e)) {
            static constexpr char kHex[] = "0123456789abcdef";
            hex.push_back(kHex[b >> 4]);
            hex.push_back(kHex[b & 15]);
        }
        return "x'" + hex + "'";
    };
    const std::string blob = blobHex("Media/a.jpg");
    const std::string id1 = std::string(39, '1') + "f", id2 = std::string(40, 'a'), id3 = std::string(40, 'c');
    struct Case { const char* what; std::vector<std::string> ids; std::vector<std::string> wantDomains; };
    // Stored in the order Home, Media, CameraRoll; each case gives their fileIDs.
    const Case cases[] = {
        {"lower-case hex", {id3, id1, id2}, {"MediaDomain", "CameraRollDomain", "HomeDomain"}},
        {"upper-case hex", {"C" + id3.substr(1), "A" + id1.substr(1), "B" + id2.substr(1)},
         {"MediaDomain", "CameraRollDomain", "HomeDomain"}},
        {"one missing ID", {id2, "NULL", id1}, {"MediaDomain", "CameraRollDomain", "HomeDomain"}},
        {"mixed forms", {id2, "B" + id1.substr(1), id1}, {"CameraRollDomain", "MediaDomain", "HomeDomain"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const char* domains[] = {"HomeDomain", "MediaDomain", "CameraRollDomain"};
        std::vector<std::string> sql = {"CREATE TABLE Files(fileID TEXT, domain, relativePath, flags, file)"};
        for (int i = 0; i < 3; ++i) {
            const std::string id = c.ids[i] == "NULL" ? "NULL" : "'" + c.ids[i] + "'";
            sql.push_back("INSERT INTO Files VALUES(" + id + ", '" + domains[i] + "', 'Media/a.jpg', 1, " + blob + ")");
        }
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "Manifest.db", sql)) << c.what;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load((dir / "Manifest.db").string(), dir.Path().string(), 10, {})) << c.what;
        EXPECT_EQ(parser.Files().size(), 3u);
        std::vector<std::string> grouped;
        for (const BackupFileRecord* r : *parser.GetFileList(8)) grouped.emplace_back(r->Domain());
        EXPECT_EQ(grouped, c.wantDomains) << c.what;
    }
}

// A Manifest.db in write-ahead-log mode is read without anything appearing in the backup
// folder (no log, no shared-memory file): with its log folded in, and with committed rows still
// in a log beside it, which are read too.
TEST(CMbdbFileParser, WalModeManifestDbLeavesTheBackupFolderAsItWas) {
    namespace fs = std::filesystem;
    for (const bool rowsInLog : {false, true}) {
        TempDir written, backup;
        BackupBuilder builder;
        builder.AddFile("HomeDomain", "Library/SMS/sms.db", "x");
        ASSERT_TRUE(builder.WriteManifestDbBackup(written.Path()));
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open((written / "Manifest.db").string().c_str(), &raw), SQLITE_OK);
            SqliteDb db(raw);
            ASSERT_EQ(sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr,
                                   nullptr), SQLITE_OK);
            if (rowsInLog) {
                ASSERT_EQ(sqlite3_exec(db.get(),
                                       "INSERT INTO Files SELECT 'ff' || substr(fileID, 3), domain, "
                                       "'Library/Notes/notes.sqlite', flags, file FROM Files",
                                       nullptr, nullptr, nullptr), SQLITE_OK);
            }
            // The backup as it lies while the writer is still open: the manifest and its log.
            for (const auto& e : fs::directory_iterator(written.Path()))
                if (e.path().filename() != "Manifest.db-shm")
                    fs::copy(e.path(), backup / e.path().filename(), fs::copy_options::recursive);
        }
        ASSERT_EQ(fs::exists(backup / "Manifest.db-wal"), rowsInLog);
        auto names = [&] {
            std::set<std::string> found;
            for (const auto& e : fs::directory_iterator(backup.Path())) found.insert(e.path().filename().string());
            return found;
        };
        const auto before = names();
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load((backup / "Manifest.db").string(), backup.Path().string(), 10, {}));
        EXPECT_EQ(parser.Files().size(), rowsInLog ? 2u : 1u);
        EXPECT_EQ(names(), before) << (rowsInLog ? "log beside it" : "log folded in");
    }
}

namespace {

// A b-tree page of a Manifest.db and the child pages its cells point to. In a page of the table
// each child comes with the largest rowid below it (the last child, the right-most pointer, has
// none); in a page of an index the keys are not read.
struct InteriorPage {
    uint32_t page = 0;
    struct Child {
        uint32_t page;
        size_t pointerAt;  // file offset of the child's page number
        int64_t maxRowid;
    };
    std::vector<Child> children;
};

// The pages that the damage cases work on: the Files table's root, the roots of its indexes.
struct ManifestPages {
    uint32_t pageSize = 0;
    InteriorPage table;
    std::vector<uint32_t> indexPages;  // roots of the table's indexes, through which SQLite counts its rows
    uint32_t fileIdIndex = 0;          // root of the index of fileID (the primary key)
    uint32_t flagsIndex = 0;           // root of FilesFlagsIdx, the smallest index
};

InteriorPage ReadInteriorPage(std::span<const uint8_t> bytes, uint32_t page, uint32_t pageSize) {
    InteriorPage interior{page, {}};
    const size_t pageAt = size_t(page - 1) * pageSize;
    ByteReader header(bytes, pageAt);
    const uint8_t type = *header.U8();
    EXPECT_TRUE(type == 0x05 || type == 0x02) << "page " << page << " needs to be an interior page";
    header.Skip(2);
    const uint16_t cells = *header.U16();
    header.Skip(3);
    const uint32_t rightMost = *header.U32();
    for (uint16_t i = 0; i < cells; ++i) {
        const size_t cellAt = pageAt + *header.U16();
        ByteReader cell(bytes, cellAt);
        const uint32_t child = *cell.U32();
        interior.children.push_back({child, cellAt, type == 0x05 ? int64_t(*cell.SqliteVarint()) : 0});
    }
    interior.children.push_back({rightMost, pageAt + 8, INT64_MAX});
    return interior;
}

ManifestPages ReadManifestPages(const std::filesystem::path& manifest) {
    ManifestPages pages;
    uint32_t tableRoot = 0;
    {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(manifest.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        SqliteDb db(raw);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT type, name, rootpage, (SELECT page_size FROM pragma_page_size) "
                                     "FROM sqlite_master WHERE tbl_name = 'Files'", -1, &st, nullptr);
        SqliteStmt statement(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string_view name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const uint32_t page = uint32_t(sqlite3_column_int(st, 2));
            if (type == "table") tableRoot = page;
            if (type == "index") pages.indexPages.push_back(page);
            if (name == "sqlite_autoindex_Files_1") pages.fileIdIndex = page;
            if (name == "FilesFlagsIdx") pages.flagsIndex = page;
            pages.pageSize = uint32_t(sqlite3_column_int(st, 3));
        }
    }
    const std::string image = ReadAll(manifest.string());
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    pages.table = ReadInteriorPage(bytes, tableRoot, pages.pageSize);
    return pages;
}

void OverwriteAt(const std::filesystem::path& file, size_t offset, const std::vector<uint8_t>& bytes) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> PageNumber(uint32_t page) {
    return {uint8_t(page >> 24), uint8_t(page >> 16), uint8_t(page >> 8), uint8_t(page)};
}

void Exec(const std::filesystem::path& database, const char* sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database.string().c_str(), &raw), SQLITE_OK);
    SqliteDb db(raw);
    ASSERT_EQ(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

}  // namespace

// One damaged spot of Manifest.db: every file that can still be read is listed, once, and the
// damage is logged. The rows past a damaged page or cell are read from a copy rebuilt from every
// row that reads (before, the walk ended there, losing every row after it), a damaged rowid no
// longer makes the rows after it look like repeats, a leaf that a page pointing back into its own
// tree hides is found again among the pages no b-tree reaches, a loop in the fileID index lists no
// file twice, and the rows the table cannot give are rebuilt from the table's indexes where they
// hold them. A damaged index is found by the check of the pages before SQLite reads them: the
// manifest is then read from the copy, whose count of the rows holds. An index that lacks rows
// decides nothing (before, an empty flags index made SQLite count no row, and the manifest was
// refused as holding none).
TEST(CMbdbFileParser, ADamagedManifestKeepsEveryFileThatCanBeRead) {
    constexpr size_t kRows = 300;
    BackupBuilder builder;
    for (size_t i = 0; i < kRows; ++i)  // rowid r is IMG_(999 + r)
        builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG", "j");
    auto pathOf = [](int64_t rowid) { return "Media/DCIM/100APPLE/IMG_" + std::to_string(999 + rowid) + ".JPG"; };
    enum class Damage { IndexPages, TableLeaf, SelfPointing, BadCellPointer, HugeRowid, FileIdIndexLoop, EmptyFlagsIndex };
    struct Case { const char* what; Damage damage; bool withIndexes; };
    const Case cases[] = {
        {"the index pages are garbage", Damage::IndexPages, true},
        {"a leaf page of the table is garbage", Damage::TableLeaf, true},
        {"a leaf page of the table is garbage, no indexes of domain and path", Damage::TableLeaf, false},
        {"an interior page points to itself", Damage::SelfPointing, true},
        {"an interior page points to itself, no indexes of domain and path", Damage::SelfPointing, false},
        {"a cell pointer of a leaf points elsewhere", Damage::BadCellPointer, true},
        {"a cell pointer of a leaf points elsewhere, no indexes of domain and path", Damage::BadCellPointer, false},
        {"a run of 0xFF over a cell's rowid", Damage::HugeRowid, true},
        {"a run of 0xFF over a cell's rowid, no indexes of domain and path", Damage::HugeRowid, false},
        {"upper-case fileIDs, and the fileID index points to itself", Damage::FileIdIndexLoop, true},
        {"the flags index's root, a leaf, names no cell", Damage::EmptyFlagsIndex, true},
    };
    TempDir written;  // the load reads the manifest alone: each case damages a copy of it
    ASSERT_TRUE(builder.WriteManifestDbBackup(written.Path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto manifest = dir / "Manifest.db";
        std::filesystem::copy_file(written / "Manifest.db", manifest);
        if (!c.withIndexes) Exec(manifest, "DROP INDEX FilesDomainIdx; DROP INDEX FilesRelativePathIdx");
        if (c.damage == Damage::FileIdIndexLoop) Exec(manifest, "UPDATE Files SET fileID = upper(fileID)");
        const ManifestPages pages = ReadManifestPages(manifest);
        const auto& children = pages.table.children;
        ASSERT_GE(children.size(), 4u);
        const size_t damaged = children.size() / 2;
        const int64_t before = children[damaged - 1].maxRowid;  // the last rowid before the damaged child
        const size_t leafAt = size_t(children[damaged].page - 1) * pages.pageSize;
        const std::string image = ReadAll(manifest.string());
        const auto bytes = std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size());
        const size_t firstCellAt = leafAt + ByteReader(bytes, leafAt + 8).U16().value_or(0);
        std::set<int64_t> lost;  // rowids whose file cannot be listed
        std::string logged;
        switch (c.damage) {
        case Damage::IndexPages:
            for (uint32_t page : pages.indexPages)
                OverwriteAt(manifest, size_t(page - 1) * pages.pageSize, std::vector<uint8_t>(64, 0xEE));
            logged = "Manifest.db is damaged; its rows are read from a copy rebuilt from every row that can be read";
            break;
        case Damage::TableLeaf:
            OverwriteAt(manifest, leafAt, std::vector<uint8_t>(64, 0xEE));
            for (int64_t r = before + 1; r <= children[damaged].maxRowid; ++r) lost.insert(r);
            logged = "its rows after rowid " + std::to_string(before) + " up to rowid " +
                     std::to_string(children[damaged].maxRowid) + " cannot be reached there";
            break;
        case Damage::SelfPointing:
            // The leaf the pointer named is reached by nothing now: its rows are found again.
            OverwriteAt(manifest, children[damaged].pointerAt, PageNumber(pages.table.page));
            logged = "Manifest.db, table Files: 1 page that its b-tree no longer reaches holds its rows; it is read again";
            break;
        case Damage::BadCellPointer:
            // The first cell's pointer, one bit flipped: it points into the middle of another cell.
            FlipByte(manifest, leafAt + 8, 0x02);
            lost.insert(before + 1);
            break;
        case Damage::HugeRowid: {
            // Seven 0xFF bytes and 0x34 where the first cell's rowid begins: the rowid reads as
            // 72057594037927860 and the row itself as garbage.
            ByteReader cell(bytes, firstCellAt);
            cell.SqliteVarint();  // the payload's size
            OverwriteAt(manifest, cell.Position(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x34});
            lost.insert(before + 1);
            break;
        }
        case Damage::EmptyFlagsIndex: {
            // Its cell count (bytes 3-4 of its header) is 0, its cell pointers gone: SQLite would
            // count no row of Files.
            const size_t rootAt = size_t(pages.flagsIndex - 1) * pages.pageSize;
            ASSERT_EQ(bytes[rootAt], 0x0A) << "the root of FilesFlagsIdx is a leaf";
            crafted::CutCells(manifest, pages.flagsIndex, 0);
            logged = "Manifest.db, index FilesFlagsIdx: lists 0 entries, but its table Files holds " + std::to_string(kRows) +
                     " rows: no read takes the table's rows from it";
            break;
        }
        case Damage::FileIdIndexLoop: {
            const InteriorPage index = ReadInteriorPage(bytes, pages.fileIdIndex, pages.pageSize);
            ASSERT_GE(index.children.size(), 3u);
            OverwriteAt(manifest, index.children[1].pointerAt, PageNumber(pages.fileIdIndex));
            break;
        }
        }
        if (c.withIndexes && !lost.empty()) {
            logged = "rows that the table cannot give; " + std::to_string(lost.size()) + " are rebuilt from them";
            lost.clear();
        }
        LogLines log;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load(manifest.string(), dir.Path().string(), 10, {}));
        std::multiset<std::string> paths;
        for (const auto& r : parser.Files()) paths.emplace(r.RelativePath());
        std::multiset<std::string> expected;
        for (int64_t r = 1; r <= int64_t(kRows); ++r)
            if (!lost.count(r)) expected.insert(pathOf(r));
        EXPECT_EQ(paths, expected) << "every file that can be read, once";
        EXPECT_EQ(parser.GetFileList(8)->size(), expected.size());
        if (!logged.empty()) {
            EXPECT_EQ(log.Count(logged), 1u) << logged;
        }
    }
}

// Rows without a metadata blob (a backup rebuilt by other tools) are kept as files of unknown
// size, found by their domain and path, and the log says how many there were; rows that lack a
// path or a place on the phone are still left out. Before, every such row was dropped silently.
TEST(CMbdbFileParser, ManifestDbRowsWithoutBlobAreFilesOfUnknownSize) {
    BackupEntry withBlob;
    withBlob.sRelativePath = "Library/Notes/notes.sqlite";
    withBlob.bytes = "12345";
    const std::string blob = PhoneDatabaseBuilder::BlobLiteral(KeyedArchiveWriter::FileBlob(withBlob));
    TempDir dir;
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        dir / "Manifest.db",
        {"CREATE TABLE Files(fileID TEXT PRIMARY KEY, domain, relativePath, flags, file)",
         "INSERT INTO Files VALUES('" + MakeBackupFileId("HomeDomain", "Library/Notes/notes.sqlite") +
             "', 'HomeDomain', 'Library/Notes/notes.sqlite', 1, " + blob + ")",
         "INSERT INTO Files VALUES('" + MakeBackupFileId("HomeDomain", "Library/SMS/sms.db") +
             "', 'HomeDomain', 'Library/SMS/sms.db', 1, NULL)",
         "INSERT INTO Files VALUES('" + MakeBackupFileId("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG") +
             "', 'CameraRollDomain', 'Media/DCIM/100APPLE/IMG_0001.JPG', 1, x'')",
         "INSERT INTO Files VALUES('aa', 'HomeDomain', '', 2, NULL)",
         "INSERT INTO Files VALUES('bb', 'UnknownDomain', 'Library/x', 1, NULL)"}));
    LogLines log;
    CMbdbFileParser parser;
    ASSERT_TRUE(parser.Load((dir / "Manifest.db").string(), dir.Path().string(), 10, {}));
    ASSERT_EQ(parser.Files().size(), 3u);
    std::string location;
    ASSERT_TRUE(parser.FindBackupFile(1, "/var/mobile/Library/SMS/sms.db", location));
    EXPECT_EQ(location, BackupLocation(MakeBackupFileId("HomeDomain", "Library/SMS/sms.db"), 10));
    EXPECT_EQ(parser.GetFileList(8)->size(), 1u);
    for (const auto& r : parser.Files())
        EXPECT_EQ(r.nSize, r.RelativePath() == "Library/Notes/notes.sqlite" ? 5u : 0u) << r.RelativePath();
    EXPECT_EQ(log.CountExactly("【日志】Manifest.db: 2 rows have no metadata blob; they are kept as files of unknown size"),
              1u);
}

// A row whose metadata blob cannot be read, damaged or refused unread by the shape check, still
// names a file of the backup: it is kept as a file of unknown size, and the log says how many
// there were and why the first was not read. A blob read whole with size 0 (a folder) is still
// left out. Before, every such row was dropped, and with it the file.
TEST(CMbdbFileParser, ManifestDbRowsWithAnUnreadableBlobAreFilesOfUnknownSize) {
    BackupEntry entry;
    entry.sRelativePath = "Library/SMS/sms.db";
    entry.bytes = "12345";
    const std::vector<uint8_t> whole = KeyedArchiveWriter::FileBlob(entry);
    BplistGraphWriter deep;  // arrays nested far past any metadata blob's depth
    uint32_t inner = deep.Container(BplistGraphWriter::kArray);
    for (int i = 0; i < 64; ++i) inner = deep.Container(BplistGraphWriter::kArray, {inner});
    deep.SetTop(inner);
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        const char* reason;
    };
    BplistGraphWriter other;  // a readable list, but no file's metadata
    other.SetTop(other.Leaf());
    const Case cases[] = {
        {"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2),
         "no readable binary property list"},
        {"not a property list", std::vector<uint8_t>(40, 0xFF), "no well-formed XML"},
        {"nested too deep", deep.Bytes(), "nested deeper than"},
        {"another list", other.Bytes(), "no property list of a file's metadata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        LogLines log;
        ExpectOnlySmsKeptOfUnknownSize(dir, c.blob);
        EXPECT_EQ(log.Count("Manifest.db: the metadata blob of 1 rows cannot be read (the first: "), 1u);
        EXPECT_EQ(log.Count(c.reason), 1u);
        EXPECT_EQ(log.Count("they are kept as files of unknown size"), 1u);
    }
}

// A metadata blob read whole whose size cannot be read (a NaN, a text, another kind, or no Size
// at all) names a file of unknown size: it is kept, found by its device path, and the log says
// how many there were; a blob whose Size reads 0 (a folder) is still left out. Before, such a
// size read as 0, and the file (sms.db here, with every message) was left out as a folder.
TEST(CMbdbFileParser, ManifestDbRowsWhoseSizeCannotBeReadAreFilesOfUnknownSize) {
    BackupEntry entry;
    entry.sRelativePath = "Library/SMS/sms.db";
    struct Case {
        const char* what;
        plist_t size;  // null: no Size key
    };
    const Case cases[] = {
        {"NaN", plist_new_real(std::nan(""))},
        {"a text", plist_new_string("35")},
        {"a boolean", plist_new_bool(1)},
        {"no Size", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> blob = KeyedArchiveWriter::FileBlobWithSize(entry, c.size);
        for (const bool xml : {false, true}) {
            std::vector<uint8_t> bytes = blob;
            if (xml) {
                plist_t parsed = nullptr;
                plist_from_bin(reinterpret_cast<const char*>(blob.data()), uint32_t(blob.size()), &parsed);
                const PlistPtr owner(parsed);
                ASSERT_TRUE(owner);
                bytes = PlistBytes(owner.get(), false);
            }
            SCOPED_TRACE(xml ? "XML" : "binary");
            TempDir dir;
            LogLines log;
            ExpectOnlySmsKeptOfUnknownSize(dir, bytes);
            EXPECT_EQ(log.CountExactly("【日志】Manifest.db: the metadata blob of 1 rows holds no readable size (no Size, "
                                       "or one that is no number; the first: the row of rowid 1); they are kept as "
                                       "files of unknown size"),
                      1u);
        }
    }
}

// Damaged leaves of Manifest.db's table between healthy ones cost only their own rows, and a
// zeroed root of the table and of its fileID index costs none: the healthy leaves are read from a
// copy rebuilt from every row that reads, the leaves no b-tree reaches any more among them.
// Before, the walk past damage sought the next readable rowid by leaps that could jump over
// healthy leaves (91 rows of 13 healthy leaves lost), and a zeroed root lost every row.
TEST(CMbdbFileParser, DamagedLeavesAmongHealthyOnesCostOnlyTheirRows) {
    constexpr int64_t kRows = 400;
    BackupBuilder builder;
    for (int64_t i = 0; i < kRows; ++i)  // rowid r is IMG_(999 + r)
        builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG", "j");
    TempDir written;
    ASSERT_TRUE(builder.WriteManifestDbBackup(written.Path()));
    const auto source = written / "Manifest.db";
    const TablePages pages = ReadTablePages(source, "Files");
    ASSERT_GE(pages.leaves.size(), 19u);
    // A table made as a query of a megabyte a row that never ends, beside one damaged leaf: the
    // copy runs none of it (before, the scan wrote gigabytes and gave no file at all).
    enum class Damage { SixLeaves, ZeroedRoots, LeafAndATableMadeAsAQuery };
    for (const Damage damage : {Damage::SixLeaves, Damage::ZeroedRoots, Damage::LeafAndATableMadeAsAQuery}) {
        SCOPED_TRACE(damage == Damage::SixLeaves     ? "six leaves of the table overwritten"
                     : damage == Damage::ZeroedRoots ? "two roots zeroed"
                                                     : "a leaf overwritten, a table made as a query");
        TempDir dir;
        const auto manifest = dir / "Manifest.db";
        std::filesystem::copy_file(source, manifest);
        std::set<int64_t> lost;
        if (damage == Damage::SixLeaves) {
            Exec(manifest, "DROP INDEX FilesDomainIdx; DROP INDEX FilesRelativePathIdx");
            for (size_t i = 1; i < 18; i += 3) {  // leaves 1, 4, ..., 16: healthy ones around each
                OverwritePage(manifest, pages, pages.leaves[i].page);
                for (int64_t r = pages.leaves[i].firstRowid; r <= pages.leaves[i].lastRowid; ++r) lost.insert(r);
            }
        } else if (damage == Damage::ZeroedRoots) {
            const ManifestPages roots = ReadManifestPages(manifest);
            for (uint32_t page : {pages.root, roots.fileIdIndex})
                OverwriteAt(manifest, size_t(page - 1) * pages.pageSize, std::vector<uint8_t>(pages.pageSize, 0));
        } else {
            Exec(manifest, "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', 'zz', 'zz', 0, "
                           "'CREATE TABLE zz AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                           "SELECT zeroblob(1000000) FROM c')");
            OverwritePage(manifest, pages, pages.leaves[9].page);  // its rows come back from the indexes
        }
        LogLines log;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load(manifest.string(), dir.Path().string(), 10, {}));
        std::multiset<std::string> paths, expected;
        for (const auto& r : parser.Files()) paths.emplace(r.RelativePath());
        for (int64_t r = 1; r <= kRows; ++r)
            if (!lost.count(r)) expected.insert("Media/DCIM/100APPLE/IMG_" + std::to_string(999 + r) + ".JPG");
        EXPECT_EQ(paths, expected);
        EXPECT_EQ(log.Count("Manifest.db is damaged; its rows are read from a copy"), 1u);
        if (damage == Damage::LeafAndATableMadeAsAQuery) {
            EXPECT_EQ(log.Count("Manifest.db: the copy's table zz is not made: SQLite reads no table of that name"), 1u);
        }
    }
}

// A leaf of Manifest.db's table that counts fewer cells than it holds hides no file. The walk of
// the table, held against the entries its fileID index lists, gives fewer rows: it goes on in
// the copy rebuilt from the pages, which reads the cells past the count as the leaf's own, each
// with its metadata. With their pointers gone as well, the cells are no longer the leaf's: the
// rows come back from the indexes, as files of unknown size. Before, the walk was held against
// no count and the files were lost without a word (5 of 400; of a one-leaf manifest, 5 of 6).
TEST(CMbdbFileParser, ALeafCountCutShortHidesNoFile) {
    struct Case {
        const char* what;
        int64_t rows;
        bool pointersGone;
    };
    const Case cases[] = {
        {"a leaf amid others counts 2 cells", 400, false},
        {"the one leaf counts 1 cell", 6, false},
        {"a leaf amid others counts 2 cells, the others' pointers gone", 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackupBuilder builder;
        for (int64_t i = 0; i < c.rows; ++i)
            builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(1000 + i) + ".JPG", "jpeg");
        TempDir dir;
        ASSERT_TRUE(builder.WriteManifestDbBackup(dir.Path()));
        const auto manifest = dir / "Manifest.db";
        const TablePages pages = ReadTablePages(manifest, "Files");
        const TableLeafPage& leaf = pages.leaves.at(pages.leaves.size() / 2);
        ASSERT_GE(leaf.cells, 6);
        const uint16_t kept = c.rows == 6 ? 1 : 2;
        if (c.pointersGone)
            crafted::CutCells(manifest, leaf.page, kept);
        else
            crafted::SetCellCount(manifest, leaf.page, kept);
        LogLines log;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load(manifest.string(), dir.Path().string(), 10, {}));
        std::set<std::string> paths;
        size_t unknownSize = 0;
        for (const BackupFileRecord& r : parser.Files()) {
            paths.emplace(r.RelativePath());
            unknownSize += r.nSize == 0;
        }
        EXPECT_EQ(paths.size(), size_t(c.rows));
        EXPECT_EQ(unknownSize, c.pointersGone ? size_t(leaf.cells - kept) : 0u);
        if (c.pointersGone) {
            EXPECT_EQ(log.Count("Manifest.db: its indexes list " + std::to_string(leaf.cells - kept) +
                                " rows that the table cannot give"),
                      1u);
        } else {
            EXPECT_EQ(log.Count("Files: page " + std::to_string(leaf.page) + " counts " + std::to_string(kept) +
                                (kept == 1 ? " cell" : " cells") + ", but " + std::to_string(leaf.cells - kept) +
                                " more stand whole past its count"),
                      1u);
        }
    }
}

// A row whose stored fileID is not the file ID of its domain and path (a byte of its path
// damaged, the indexes whole) names no file of the backup: it is rebuilt from the indexes, which
// hold its path as it was, and so the photo is found. Before, the row was kept under the damaged
// name and the photo lost. Without the indexes the row is kept as it is, and the log says so.
TEST(CMbdbFileParser, ARowThatNamesAnotherFileThanItsFileIdIsRebuiltFromTheIndexes) {
    for (const bool withIndexes : {true, false}) {
        SCOPED_TRACE(withIndexes ? "with the indexes" : "without the indexes of domain and path");
        BackupBuilder builder;
        for (int i = 1; i <= 6; ++i)
            builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_000" + std::to_string(i) + ".JPG", "jpeg");
        TempDir dir;
        ASSERT_TRUE(builder.WriteManifestDbBackup(dir.Path()));
        const auto manifest = dir / "Manifest.db";
        if (!withIndexes) Exec(manifest, "DROP INDEX FilesDomainIdx; DROP INDEX FilesRelativePathIdx");
        // The last byte of the path as the table's row holds it (the index holds it too).
        const TablePages pages = ReadTablePages(manifest, "Files");
        ASSERT_EQ(pages.leaves.size(), 1u);
        const std::string image = ReadAll(manifest.string());
        const size_t at = image.find("IMG_0001.JPG", pages.leaves[0].offset);
        ASSERT_LT(at, pages.leaves[0].offset + pages.pageSize);
        OverwriteAt(manifest, at + 11, {'X'});
        LogLines log;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load(manifest.string(), dir.Path().string(), 10, {}));
        std::set<std::string> photos;
        for (const BackupFileRecord* r : *parser.GetFileList(kGroupMedia)) photos.insert(std::string(r->RelativePath()));
        EXPECT_EQ(photos.size(), 6u);
        EXPECT_EQ(photos.count("Media/DCIM/100APPLE/IMG_0001.JPG"), withIndexes ? 1u : 0u);
        EXPECT_EQ(photos.count("Media/DCIM/100APPLE/IMG_0001.JPX"), withIndexes ? 0u : 1u);
        EXPECT_EQ(log.Count(std::string("Manifest.db: 1 rows name another file than their fileID (damaged); ") +
                            (withIndexes ? "1" : "0") + " of them are rebuilt from the indexes"),
                  1u);
    }
}
