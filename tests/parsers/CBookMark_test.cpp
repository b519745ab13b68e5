#include "BackupFileGroup.h"
#include "BookmarksDatabase.h"
#include "CBookMark.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "ParserScan.h"

#include <gtest/gtest.h>

namespace {

using Row = std::tuple<bool, std::string, std::string>;  // deleted, title, url

std::vector<Row> Bookmarks(const CScanManager& engine) {
    std::vector<Row> rows;
    for (const BookmarkNode& n : engine.BookMarkList) rows.emplace_back(n.bDelete != 0, n.sTitle, n.sUrl);
    return rows;
}

}  // namespace

// Live leaf bookmarks in id order (one without a title), folders neither read nor recovered,
// deleted bookmarks carved and put first in reverse order of recovery, a carved row whose
// external_uuid has 37 characters rejected, a carved copy of a live bookmark dropped.
TEST(CBookMark, ReadsLeavesAndCarvesDeletedOnes) {
    ParserScan scan(12);
    const std::vector<phonedb::Bookmark> bookmarks = {
        {"News", "https://news.example.com/"},
        {"", "https://untitled.example.org/page"},
        {"Old recipes", "https://recipes.example.net/soup", false, true},
        {"Travel", "", true, true},
        {"Strange id", "https://odd.example.com/", false, true, 37},
        {"Maps", "https://maps.example.com/?q=park", false, true},
        {"Docs", "https://docs.example.com/"},
    };
    // Rewritten rows leave their old copies in free space: equal in title and URL, dropped.
    const std::vector<std::string> updates = {
        "UPDATE bookmarks SET server_id='server-record-0000000001', sync_key='k1' WHERE title='News'",
        "UPDATE bookmarks SET server_id='server-record-0000000002', sync_key='k2' WHERE title='Docs'"};
    ASSERT_TRUE(phonedb::WriteBookmarksDatabase(scan.Place(kGroupSafari, phonedb::kBookmarksDb), bookmarks, updates));
    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CBookMark(&engine).Run());
    const std::vector<Row> expected = {
        // Carved from the page's lower offsets up: the later-written row first, so listed last.
        {true, "Old recipes", "https://recipes.example.net/soup"},
        {true, "Maps", "https://maps.example.com/?q=park"},
        {false, "News", "https://news.example.com/"},
        {false, "", "https://untitled.example.org/page"},
        {false, "Docs", "https://docs.example.com/"},
    };
    EXPECT_EQ(Bookmarks(engine), expected);
}

TEST(CBookMark, MissingDatabaseGivesNoBookmarks) {
    ParserScan scan(12);
    CScanManager& engine = scan.Engine();
    EXPECT_FALSE(CBookMark(&engine).Run());
    EXPECT_EQ(engine.BookMarkList.nCount(), 0);
}

// A bit flipped in a column name of the bookmark table's definition: the definition still
// parses, but the column the reader needs is gone, so the database gives nothing, and the log
// says so with SQLite's reason. Before, nothing came and nothing was said.
TEST(CBookMark, DatabaseThatGivesNothingSaysWhyInTheLog) {
    ParserScan scan(12);
    const auto file = scan.Place(kGroupSafari, phonedb::kBookmarksDb);
    ASSERT_TRUE(phonedb::WriteBookmarksDatabase(
        file, {{"News", "https://news.example.com/"}, {"Maps", "https://maps.example.com/", false, true}},
        {}));
    const uint64_t at = FindInFile(file, " url TEXT");
    ASSERT_LT(at, 4096u);    // on page 1
    FlipByte(file, at + 1);  // "url" becomes "trl"
    EngineLogCapture log;
    {
        CScanManager& engine = scan.Engine();
        CBookMark(&engine).Run();
        EXPECT_EQ(engine.BookMarkList.nCount(), 0);
    }
    EXPECT_TRUE(log.Has("yields no rows: no such column: url")) << testing::PrintToString(log.Lines());
}
