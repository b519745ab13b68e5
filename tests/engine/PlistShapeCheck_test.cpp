#include "PlistShapeCheck.h"

#include "BackupBuilder.h"
#include "BplistGraphWriter.h"
#include "CMbdbFileParser.h"
#include "DeviceInfo.h"
#include "EngineLog.h"
#include "KeyedArchiveWriter.h"
#include "ManifestFileBlob.h"
#include "PhoneDatabaseBuilder.h"
#include "PlistBytes.h"
#include "TempDir.h"
#include "WxAccountSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// An XML list of arrays nested `levels` deep inside the plist element.
std::string DeepXml(size_t levels) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">";
    for (size_t i = 0; i < levels; ++i) xml += "<array>";
    for (size_t i = 0; i < levels; ++i) xml += "</array>";
    return xml + "</plist>\n";
}

// A dictionary the way backups and settings files hold them, with shared key strings.
std::vector<uint8_t> InfoLikeList(bool binary) {
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "Product Version", plist_new_string("9.3.5"));
    plist_t apps = plist_new_dict();
    for (int i = 0; i < 300; ++i) {
        plist_t app = plist_new_dict();
        plist_dict_set_item(app, "CFBundleIdentifier", plist_new_string(("com.example.app" + std::to_string(i)).c_str()));
        plist_dict_set_item(app, "iTunesMetadata", plist_new_data("meta", 4));
        plist_dict_set_item(apps, ("com.example.app" + std::to_string(i)).c_str(), app);
    }
    plist_dict_set_item(root.get(), "Applications", apps);
    return PlistBytes(root.get(), binary);
}

constexpr const char* kFilesTable = "CREATE TABLE Files(fileID TEXT PRIMARY KEY, domain, relativePath, flags, file)";

// The Files row of sms.db with a sound blob (a file of 1 byte), the first row of a test's Manifest.db.
std::string SoundSmsRow() {
    BackupEntry good;
    good.sDomain = "HomeDomain";
    good.sRelativePath = "Library/SMS/sms.db";
    good.bytes = "x";
    return "INSERT INTO Files VALUES('" + std::string(40, 'a') + "', 'HomeDomain', 'Library/SMS/sms.db', 1, " +
           PhoneDatabaseBuilder::BlobLiteral(KeyedArchiveWriter::FileBlob(good)) + ")";
}

struct LogCapture {
    LogCapture() : previous(SetEngineLogSink([this](std::string_view l) { lines.emplace_back(l); })) {}
    ~LogCapture() { SetEngineLogSink(previous); }
    size_t Count(std::string_view part) const {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::vector<std::string> lines;
    EngineLogSink previous;
};

// The WeChat settings archive of the folder is refused for that reason, and read as an account
// without values.
void ExpectSettingsRefused(const TempDir& dir, const LogCapture& log, const std::string& reason) {
    const auto settings = ReadWxAccountSettings((dir / "mmsetting.archive").string());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->sUserName.empty());
    EXPECT_EQ(log.Count("mmsetting.archive is refused: " + reason), 1u);
}

// A dictionary of one pair whose key and value are UTF-16 texts of the units given.
std::vector<uint8_t> Utf16Pair(const std::vector<uint16_t>& key, const std::vector<uint16_t>& value) {
    const auto text = [](const std::vector<uint16_t>& units) {
        std::vector<uint8_t> bytes = {uint8_t(0x60 | units.size())};
        for (const uint16_t unit : units) bytes.insert(bytes.end(), {uint8_t(unit >> 8), uint8_t(unit)});
        return bytes;
    };
    BplistGraphWriter w;
    w.Container(BplistGraphWriter::kDict, {1, 2});
    w.Leaf(text(key));
    w.Leaf(text(value));
    return w.Bytes();
}

}  // namespace

// Lists as phones and settings files hold them pass the check and read as they always did.
TEST(PlistShapeCheck, RealListsPassAndAreRead) {
    BackupEntry entry;
    entry.sDomain = "HomeDomain";
    entry.sRelativePath = "Library/SMS/sms.db";
    entry.bytes = "x";
    struct Case { const char* what; std::vector<uint8_t> bytes; uint64_t depth; };
    const Case cases[] = {
        // Leaves count as a level; in XML so does the plist element.
        {"binary Info.plist", InfoLikeList(true), 4},
        {"XML Info.plist", InfoLikeList(false), 5},
        {"keyed archive of a manifest row", KeyedArchiveWriter::FileBlob(entry), 5},
        {"array nested to the limit", BplistGraphWriter::Chain(PlistLimits::kDefaultMaxDepth),
         PlistLimits::kDefaultMaxDepth},
        {"comments and CDATA hold no levels",
         Bytes("<plist><!-- <array><array> --><array><string><![CDATA[<array>]]></string></array></plist>"), 3},
        {"a text shared within the byte limit", BplistGraphWriter::SharedText({{"k", "v"}}, 1000, 1000), 3},
        // Only a key is read back as a C text: a value may hold a zero unit.
        {"UTF-16 key, value holding a zero unit", Utf16Pair({0x4E2D, 0x6587}, {0x61, 0, 0x62}), 2},
    };
    for (const auto& c : cases) {
        PlistShape shape;
        const PlistPtr root = ParseCheckedPlist(c.bytes, {}, &shape);
        EXPECT_TRUE(shape.Ok()) << c.what << ": " << shape.Reason();
        EXPECT_EQ(shape.depth, c.depth) << c.what;
        EXPECT_NE(root, nullptr) << c.what;
    }
}

// Bytes no real list has are refused by the rule they break, before libplist sees them:
// depth (which overflows its stack), cycles, and shared references that spell out more nodes
// than memory holds. Each case returns at once.
TEST(PlistShapeCheck, HostileListsAreRefusedByRule) {
    BplistGraphWriter selfLoop;
    selfLoop.Container(BplistGraphWriter::kArray, {0});
    BplistGraphWriter loop;
    const uint32_t dict = loop.Container(BplistGraphWriter::kDict, {1, 2});
    loop.Leaf({0x51, 'k'});
    const uint32_t array = loop.Container(BplistGraphWriter::kArray, {3, 3, 3, 0});
    loop.Leaf();
    (void)dict, (void)array;
    BplistGraphWriter badRef;
    badRef.Container(BplistGraphWriter::kArray, {7});
    auto pastTable = BplistGraphWriter::Chain(2);
    pastTable[8] = 0xAE;  // the top array claims 14 references
    const PlistLimits small{128, 1000};
    std::string manyElements = "<plist><array>";
    for (int i = 0; i < 1001; ++i) manyElements += "<true/>";
    manyElements += "</array></plist>";
    const PlistLimits fewBytes{128, 1000, 1000};
    BplistGraphWriter utf16;  // 400 units: 800 bytes stored, up to 1,200 once libplist makes UTF-8 of them
    std::vector<uint8_t> units = {0x6F, 0x11, 0x01, 0x90};
    for (int i = 0; i < 400; ++i) units.insert(units.end(), {0x04, 0x14});
    utf16.Container(BplistGraphWriter::kArray, {1});
    utf16.Leaf(units);
    BplistGraphWriter badCount;  // a text whose extended count is no integer
    badCount.Container(BplistGraphWriter::kArray, {1});
    badCount.Leaf({0x5F, 0x09});

    struct Case { const char* what; std::vector<uint8_t> bytes; PlistLimits limits; int rule; };
    const Case cases[] = {
        {"binary, 100,000 levels", BplistGraphWriter::Chain(100000), {}, 8},
        {"binary, one level past the limit", BplistGraphWriter::Chain(PlistLimits::kDefaultMaxDepth + 1), {}, 8},
        {"an array holding itself", selfLoop.Bytes(), {}, 7},
        {"a dictionary reached again from its value", loop.Bytes(), {}, 7},
        {"64 levels of doubled references", BplistGraphWriter::Doubling(64), {}, 9},
        {"more objects than the node limit", BplistGraphWriter::Chain(1001), small, 9},
        {"a reference past the objects", badRef.Bytes(), {}, 4},
        {"references past the offset table", pastTable, {}, 6},
        {"a binary list of another version", Bytes("bplist15" + std::string(40, '\0')), {}, 1},
        {"XML, 200,000 levels", Bytes(DeepXml(200000)), {}, 11},
        {"XML, one level past the limit", Bytes(DeepXml(PlistLimits::kDefaultMaxDepth)), {}, 11},
        {"XML comment not closed", Bytes("<plist><!-- <array>"), {}, 10},
        {"XML tag not closed", Bytes("<plist><array"), {}, 10},
        {"XML end tag first", Bytes("</array><array>"), {}, 10},
        {"XML elements past the node limit", Bytes(manyElements), small, 12},
        // 2,000 references to one text of 64 KiB: a list of 74 KB that libplist makes 125 MiB of.
        {"one text referenced past the byte limit", BplistGraphWriter::SharedText({}, 2000, 64 << 10), {}, 13},
        {"a text past the byte limit, referenced once", BplistGraphWriter::SharedText({}, 1, 1001), fewBytes, 13},
        {"a UTF-16 text counted as its UTF-8", utf16.Bytes(), fewBytes, 13},
        {"a text's count that is no integer", badCount.Bytes(), {}, 5},
        // libplist stops the program when it reads such a key back.
        {"a UTF-16 key holding a zero unit", Utf16Pair({0x61, 0, 0x62}, {0x63}), {}, 14},
    };
    for (const auto& c : cases) {
        PlistShape shape;
        EXPECT_EQ(ParseCheckedPlist(c.bytes, c.limits, &shape), nullptr) << c.what;
        EXPECT_EQ(shape.nFailedRule, c.rule) << c.what << ": " << shape.Reason(c.limits);
    }
}

// Each reader of a backup's property lists refuses a deep one with a log line and goes on:
// the backup's Manifest.plist and Info.plist, a WeChat settings archive, and the metadata blob
// of every Manifest.db row (one line for all rows; the rows are kept, without their metadata).
TEST(PlistShapeCheck, BackupReadersRefuseDeepListsAndGoOn) {
    TempDir dir;
    const auto deepBinary = BplistGraphWriter::Chain(100000);
    const std::string deepXml = DeepXml(200000);
    ASSERT_TRUE(WriteFileBytes(dir / "Manifest.plist", deepBinary.data(), deepBinary.size()));
    ASSERT_TRUE(WriteFileBytes(dir / "Info.plist", deepXml.data(), deepXml.size()));
    ASSERT_TRUE(WriteFileBytes(dir / "mmsetting.archive", deepXml.data(), deepXml.size()));
    LogCapture log;
    {
        DeviceInfo info;
        info.BackUpVersion = "kept";
        info.AnalysisBackup(dir.Path().string());
        EXPECT_FALSE(info.isAnalysisBackup);
        EXPECT_EQ(info.BackUpVersion, "kept");
    }
    EXPECT_EQ(log.Count("Manifest.plist is refused: nested deeper than 128 levels (rule 8)"), 1u);
    EXPECT_EQ(log.Count("Info.plist is refused: nested deeper than 128 levels (rule 11)"), 1u);
    ExpectSettingsRefused(dir, log, "nested deeper than 128 levels (rule 11)");

    PlistShape shape;
    EXPECT_FALSE(ReadManifestFileBlob(BplistGraphWriter::Chain(60000), &shape));
    EXPECT_EQ(shape.nFailedRule, 9) << "more objects than a row's blob may hold";

    // 200 rows, each with a blob nested past what a row's blob may, and one good row.
    const std::string deepBlob = PhoneDatabaseBuilder::BlobLiteral(BplistGraphWriter::Chain(2000));
    std::vector<std::string> sql = {kFilesTable, "BEGIN", SoundSmsRow()};
    for (int i = 0; i < 200; ++i)
        sql.push_back("INSERT INTO Files VALUES('" + std::to_string(i) + "', 'CameraRollDomain', 'Media/" +
                      std::to_string(i) + ".JPG', 1, " + deepBlob + ")");
    sql.push_back("COMMIT");
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "Manifest.db", sql));
    CMbdbFileParser parser;
    EXPECT_TRUE(parser.Load((dir / "Manifest.db").string(), dir.Path().string(), 10));
    // The deep blobs are not read; their rows still name files, kept as files of unknown size.
    ASSERT_EQ(parser.Files().size(), 201u);
    EXPECT_EQ(parser.Files().front().RelativePath(), "Library/SMS/sms.db");
    EXPECT_EQ(parser.Files().front().nSize, 1u);
    EXPECT_EQ(log.Count("Manifest.db: the metadata blob of 200 rows cannot be read (the first: nested deeper than 16 "
                        "levels (rule 8)); they are kept as files of unknown size"),
              1u);
}

// A list of a few kilobytes whose references spell out one large text thousands of times is
// refused by every reader of a backup's lists before libplist builds it, and the reader goes on:
// the backup is read from its Info.plist, and the Manifest.db row from the blob is kept, of
// unknown size, while the other rows are read.
TEST(PlistShapeCheck, BackupReadersRefuseSharedTextAndGoOn) {
    TempDir dir;
    const auto shared = BplistGraphWriter::SharedText({{"Product Version", "shared"}}, 2000, 64 << 10);
    ASSERT_LT(shared.size(), 100'000u);
    ASSERT_TRUE(WriteFileBytes(dir / "Manifest.plist", shared.data(), shared.size()));
    const std::string info = "<plist><dict><key>Product Version</key><string>9.3.5</string></dict></plist>";
    ASSERT_TRUE(WriteFileBytes(dir / "Info.plist", info.data(), info.size()));
    ASSERT_TRUE(WriteFileBytes(dir / "mmsetting.archive", shared.data(), shared.size()));
    LogCapture log;
    DeviceInfo device;
    device.AnalysisBackup(dir.Path().string());
    EXPECT_TRUE(device.isAnalysisBackup);
    EXPECT_EQ(device.BackUpVersion, "9.3.5");
    EXPECT_EQ(log.Count("Manifest.plist is refused: more than 67108864 bytes of text and data spelled out (rule 13)"), 1u);
    ExpectSettingsRefused(dir, log, "more than 67108864 bytes of text and data spelled out (rule 13)");

    // Rows' blobs as keyed archives whose size is a real beside 2,000 references to a text of
    // 1 KiB: 2 MiB spelled out. The byte reader reads the size and builds nothing else; a blob it
    // refuses (a key that is no text) is not built either, and the shape check names why.
    auto sharedBlob = [](std::vector<uint8_t> sizeKey) {
        BplistGraphWriter blob;
        const uint32_t top = blob.Container(BplistGraphWriter::kDict);
        const uint32_t objects = blob.Container(BplistGraphWriter::kArray);
        const uint32_t file = blob.Container(BplistGraphWriter::kDict);
        const uint32_t text = blob.Leaf(BplistGraphWriter::Ascii(std::string(1024, 't')));
        const uint32_t size = blob.Leaf({0x23, 0x40, 0x14, 0, 0, 0, 0, 0, 0});  // 5.0
        blob.SetRefs(top, {blob.Leaf(BplistGraphWriter::Ascii("$objects")), objects});
        blob.SetRefs(file, {blob.Leaf(std::move(sizeKey)), size});
        blob.SetRefs(objects, {blob.Leaf(BplistGraphWriter::Ascii("$null")), file,
                               blob.Container(BplistGraphWriter::kArray, std::vector<uint32_t>(2000, text))});
        return PhoneDatabaseBuilder::BlobLiteral(blob.Bytes());
    };
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        dir / "Manifest.db", {kFilesTable, SoundSmsRow(),
                              "INSERT INTO Files VALUES('" + std::string(40, 'b') + "', 'CameraRollDomain', 'Media/1.JPG', 1, " +
                                  sharedBlob(BplistGraphWriter::Ascii("Size")) + ")",
                              "INSERT INTO Files VALUES('" + std::string(40, 'c') + "', 'CameraRollDomain', 'Media/2.JPG', 1, " +
                                  sharedBlob({0x10, 0x07}) + ")"}));
    CMbdbFileParser parser;
    EXPECT_TRUE(parser.Load((dir / "Manifest.db").string(), dir.Path().string(), 10));
    ASSERT_EQ(parser.Files().size(), 3u);
    EXPECT_EQ(parser.Files()[0].nSize, 1u);
    EXPECT_EQ(parser.Files()[1].nSize, 5u);
    EXPECT_EQ(parser.Files()[2].nSize, 0u);
    EXPECT_EQ(log.Count("Manifest.db: the metadata blob of 1 rows cannot be read (the first: more than 1048576 bytes "
                        "of text and data spelled out (rule 13)); they are kept as files of unknown size"),
              1u);
}
