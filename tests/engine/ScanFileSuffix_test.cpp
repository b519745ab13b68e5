/*
 * Tests the reader of two configuration files: an XML list of file suffixes sorted into photo,
 * video, audio and other, and a property list of WeChat IDs to hide. Each test writes its inputs
 * into a temporary folder, loads them with InitScanFileSuffix and then queries the classes and the
 * filter. The fixture captures the engine log meanwhile, because the outcome of reading the suffix
 * list is also reported there. The last test loads the real resource files instead and checks the
 * items that other code relies on.
 */
#include "ScanFileSuffix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "EngineLog.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder and a log of its own. The log sink is shared by the engine, so it is
// swapped in SetUp and put back in TearDown.
class ScanFileSuffixTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("suffix-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        // The sink holds `this`, so it must not stay installed after the fixture is gone. Each
        // line is copied into a string, since a view does not own its text.
        m_previousSink = SetEngineLogSink([this](std::string_view line) { m_log.emplace_back(line); });
    }
    void TearDown() override {
        // Put back before the folder is removed, so a line logged from here on no longer goes to
        // m_log.
        SetEngineLogSink(std::move(m_previousSink));
        fs::remove_all(m_dir);
    }
    // Replaces a file of the same name, which lets a loop write "Option" again with other text.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = m_dir / name;
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before a caller opens the path.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The entries go in verbatim as key and value elements, so the caller must supply well-formed
    // XML. An empty string gives an empty WxFilter dictionary.
    static std::string Plist(const std::string& filterEntries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>WxFilter</key><dict>" + filterEntries + "</dict></dict></plist>";
    }

    fs::path m_dir;
    // Lines add up over a whole test, so a test that loads several times must clear it before
    // comparing.
    std::vector<std::string> m_log;
    EngineLogSink m_previousSink;
};

// Each oddity serves a check: an item before any class, single quotes, a Filed with no attribute,
// *.JPG; in two classes, an item nested one level deeper, and one written in lower case.
const char kConf[] = R"(<?xml version="1.0"?>
<!-- test classes -->
<Root>
  <Filed FILEEXT="*.BIN;"/>
  <PhotoWildcard><Filed FILEEXT="*.JPG;"/><Filed FILEEXT='*.PNG;'/><Filed/></PhotoWildcard>
  <VideoWildcard><Filed FILEEXT="*.MOV;"/><Filed FILEEXT="*.JPG;"/></VideoWildcard>
  <AudioWildcard>
    <Nested><Filed FILEEXT="*.m4a;"/></Nested>
  </AudioWildcard>
  <OtherExt><Filed FILEEXT="*.PDF;"/></OtherExt>
</Root>
)";

}  // namespace

TEST_F(ScanFileSuffixTest, ReadsClassesAndMatchesWholeItemsWithoutCase) {
    ScanFileSuffix s;
    // The second path does not exist, yet the call succeeds: the result speaks for the suffix
    // list, not for the filter file.
    EXPECT_TRUE(s.InitScanFileSuffix(Write("conf", kConf), m_dir / "none"));
    // Comparing the whole log also shows that the absent filter file adds no line.
    EXPECT_EQ(m_log, std::vector<std::string>{"【日志】conf.xml文件解析成功"});

    using V = std::vector<std::string>;
    EXPECT_EQ(s.PhotoSuffix(), (V{"*.JPG;", "*.PNG;"}));  // the Filed without FILEEXT adds nothing
    EXPECT_EQ(s.VideoSuffix(), (V{"*.MOV;", "*.JPG;"}));
    EXPECT_EQ(s.AudioSuffix(), (V{"*.m4a;"}));             // nesting plays no role
    EXPECT_EQ(s.OtherSuffix(), (V{"*.BIN;", "*.PDF;"}));   // before any class: other
    // The items are joined in file order with nothing between them, as each ends in its own
    // semicolon.
    EXPECT_EQ(s.csPhotoSuffix(), "*.JPG;*.PNG;");
    EXPECT_EQ(s.csOtherSuffix(), "*.BIN;*.PDF;");

    // An item is the full "*.EXT;" text. Without its semicolon, or with more text in front, it
    // matches no class.
    struct Case { const char* item; bool photo, video, audio, other; };
    const Case cases[] = {
        {"*.jpg;", true, true, false, false},   // one extension under two classes
        {"*.Png;", true, false, false, false},
        {"*.M4A;", false, false, true, false},  // lower-case item in the file still matches
        {"*.pdf;", false, false, false, true},
        {"*.jp;", false, false, false, false},  // no substring match
        {"*.JPG", false, false, false, false},
        {"JPG;*.JPG;", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.isPhotoSuffix(c.item), c.photo) << c.item;
        EXPECT_EQ(s.isVideoSuffix(c.item), c.video) << c.item;
        EXPECT_EQ(s.isAudioSuffix(c.item), c.audio) << c.item;
        EXPECT_EQ(s.isOtherSuffix(c.item), c.other) << c.item;
    }
}

TEST_F(ScanFileSuffixTest, MissingOrBrokenConfLeavesClassesEmptyAndLogsFailure) {
    // The text stops with PhotoWildcard and Root still open, after one photo item. The loop checks
    // video and audio, which this text never reaches.
    const fs::path broken = Write("broken", "<Root><PhotoWildcard><Filed FILEEXT=\"*.JPG;\"/>");
    for (const fs::path& conf : {m_dir / "missing", broken, Write("empty", "")}) {
        ScanFileSuffix s;
        // Drops the line of the previous round, so that exactly one failure line is expected each
        // time.
        m_log.clear();
        EXPECT_FALSE(s.InitScanFileSuffix(conf, m_dir / "none")) << conf;
        EXPECT_EQ(m_log, std::vector<std::string>{"【日志】conf.xml文件解析失败"}) << conf;
        EXPECT_TRUE(s.VideoSuffix().empty());
        EXPECT_TRUE(s.AudioSuffix().empty());
        EXPECT_EQ(s.csVideoSuffix(), "");
        EXPECT_FALSE(s.isVideoSuffix("*.MOV;"));
    }
    // A second initialisation starts from empty classes.
    ScanFileSuffix s;
    // Must succeed, or the empty list after the second call would not show that anything was
    // cleared.
    ASSERT_TRUE(s.InitScanFileSuffix(Write("conf", kConf), m_dir / "none"));
    EXPECT_FALSE(s.InitScanFileSuffix(m_dir / "missing", m_dir / "none"));
    EXPECT_TRUE(s.PhotoSuffix().empty());
}

TEST_F(ScanFileSuffixTest, WeChatFilter) {
    ScanFileSuffix s;
    const fs::path conf = Write("conf", kConf);
    // The three entries are a normal text, an empty text and a value that is not text.
    s.InitScanFileSuffix(conf, Write("Option", Plist("<key>weixin</key><string>team</string>"
                                                     "<key>empty</key><string></string>"
                                                     "<key>number</key><integer>1</integer>")));
    EXPECT_TRUE(s.isWXChar("weixin", ""));
    // A name as second argument does not change the answer for a listed ID.
    EXPECT_TRUE(s.isWXChar("weixin", "any name"));
    EXPECT_FALSE(s.isWXChar("empty", ""));   // empty filter text hides nothing
    EXPECT_FALSE(s.isWXChar("number", ""));  // not a text
    EXPECT_FALSE(s.isWXChar("WEIXIN", ""));  // IDs are exact
    EXPECT_FALSE(s.isWXChar("someone", ""));
    // "weixin" and "empty" are kept and the integer is dropped. So an ID can be in the filter and
    // still not be hidden.
    EXPECT_EQ(s.WxFilter().size(), 2u);

    // Each text must leave the filter empty. The last one renames the key: both Plist("") calls
    // build equal strings, so the position found in one fits the other, and 8 is the length of
    // "WxFilter".
    const std::string badOptions[] = {
        "",                                                    // empty file
        "not a plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",  // root not a dictionary
        Plist("").replace(Plist("").find("WxFilter"), 8, "Other"),      // no WxFilter key
    };
    for (const auto& text : badOptions) {
        // A new object each round, so no filter from an earlier text can carry over.
        ScanFileSuffix t;
        t.InitScanFileSuffix(conf, Write("Option", text));
        EXPECT_FALSE(t.isWXChar("weixin", "")) << text;
        EXPECT_TRUE(t.WxFilter().empty()) << text;
    }
    ScanFileSuffix missing;
    missing.InitScanFileSuffix(conf, m_dir / "no-such-option");
    EXPECT_FALSE(missing.isWXChar("weixin", ""));
}

TEST_F(ScanFileSuffixTest, ShippedResourcesParse) {
    // The build must define this as the folder that holds the shipped conf and Option files.
    const fs::path exc = RECORY_EXC_DIR;
    ScanFileSuffix s;
    ASSERT_TRUE(s.InitScanFileSuffix(exc / "conf", exc / "Option"));
    EXPECT_EQ(m_log, std::vector<std::string>{"【日志】conf.xml文件解析成功"});

    // Each extension is wrapped into item form, so "HEIC" is asked as "*.HEIC;". The lower-case
    // "jpeg" relies on matching without case.
    for (const char* ext : {"HEIC", "JPG", "jpeg", "PNG", "GIF", "PIC", "PIC_THUM", "VIDEO_THUM", "PIC_HD", "PIC_MID"})
        EXPECT_TRUE(s.isPhotoSuffix(std::string("*.") + ext + ";")) << ext;
    for (const char* ext : {"MOV", "MP4", "M4V", "3GP"}) EXPECT_TRUE(s.isVideoSuffix(std::string("*.") + ext + ";")) << ext;
    for (const char* ext : {"M4A", "CAF", "AMR", "MP3", "OPUS", "AUD"})
        EXPECT_TRUE(s.isAudioSuffix(std::string("*.") + ext + ";")) << ext;
    EXPECT_TRUE(s.isOtherSuffix("*.pdf;"));

    // Every item has the "*." + EXTENSION + ";" form in capitals; databases stay out.
    for (const auto* list : {&s.PhotoSuffix(), &s.VideoSuffix(), &s.AudioSuffix(), &s.OtherSuffix()}) {
        // An empty list would pass the loop below without a single check.
        EXPECT_FALSE(list->empty());
        for (const auto& item : *list) {
            // "*." and ";" take three characters, so a size above 3 leaves at least one for the
            // extension.
            EXPECT_TRUE(item.starts_with("*.") && item.ends_with(";") && item.size() > 3) << item;
            // Rejects only lower-case letters, so digits and underscores as in "3GP" and
            // "PIC_THUM" pass.
            for (char c : item) EXPECT_FALSE(c >= 'a' && c <= 'z') << item;
        }
    }
    for (const char* db : {"*.DB;", "*.SQLITE;", "*.SQLITEDB;", "*.SQLITE3;", "*.PLIST;"}) {
        EXPECT_FALSE(s.isPhotoSuffix(db) || s.isVideoSuffix(db) || s.isAudioSuffix(db) || s.isOtherSuffix(db)) << db;
    }
    // The media pass searches the lower-cased joined text for "*.<ext>;".
    std::string photos = s.csPhotoSuffix();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char& c : photos) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(photos.find("*.pic_thum;"), std::string::npos);

    for (const char* id : {"weixin", "filehelper", "floatbottle", "medianote", "fmessage", "qqmail", "tmessage",
                           "qmessage", "qqsync", "newsapp", "feedsapp", "voip"})
        EXPECT_TRUE(s.isWXChar(id, "")) << id;
    // The counterpart to the loop above: an ID that is not listed must stay visible.
    EXPECT_FALSE(s.isWXChar("wxid_someone", ""));
}
