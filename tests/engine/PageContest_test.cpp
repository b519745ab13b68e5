// A table page that links of two rowid tables reach goes to the table whose records it holds,
// the records its first walker refused counted too; and the leaves lost links hid come back to
// their table however many links were lost. Crafted files: a link of one table moved onto an
// interior page of another (from its root or deeper, with and without that table's own link to
// it, onto a page of a third table), a page of one table whose subtree holds a leaf of another
// contested by a third, and more links lost than the damage records kept. Each ends with every
// row of each table read live from the copy, none of them carved as deleted, and the log naming
// the damage.
// Each check runs on a thread of its own (std::async in CheckedRows.h), ended by a stop when it
// does not end in time.
#include "AffinityCarver.h"
#include "ByteReader.h"
#include "CheckedRows.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "PageSurvey.h"
#include "PhoneDatabaseBuilder.h"
#include "TablePages.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace crafted;
using checkedrows::Check;
using checkedrows::RowsOf;

// Rows `from` to `to` of a table: the rowid (times `step`), a text of `width` characters that
// `tag` starts, and `others` columns more of one character each.
std::string InsertRows(const std::string& table, int from, int to, int width, const std::string& tag, int others,
                       int step = 1) {
    std::string values = "x * " + std::to_string(step) + ", printf('" + tag + " %0*d', " + std::to_string(width) + ", x)";
    for (int c = 0; c < others; ++c) values += ", 'v'";
    return "WITH RECURSIVE c(x) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT x + 1 FROM c WHERE x < " +
           std::to_string(to) + ") INSERT INTO " + table + " SELECT " + values + " FROM c";
}

// A rowid table of `columns` text columns after its INTEGER PRIMARY KEY, rowids 1 to `rows` (each
// times `step`), its first text `width` characters long.
std::vector<std::string> Table(const std::string& name, int columns, int rows, int width, int step = 1) {
    std::string create = "CREATE TABLE " + name + "(id INTEGER PRIMARY KEY";
    for (int c = 0; c < columns; ++c) create += ", c" + std::to_string(c) + " TEXT";
    return {create + ")", InsertRows(name, 1, rows, width, name, columns - 1, step)};
}

// messages of 6 text columns whose first 100 rows were written when it had 3: the leaves that
// hold those rows hold records of 4 columns, the others of 7.
std::vector<std::string> MessagesGrownByColumns() {
    return {"CREATE TABLE messages(id INTEGER PRIMARY KEY, c0 TEXT, c1 TEXT, c2 TEXT)",
            InsertRows("messages", 1, 100, 180, "older", 2),
            "ALTER TABLE messages ADD COLUMN c3 TEXT",
            "ALTER TABLE messages ADD COLUMN c4 TEXT",
            "ALTER TABLE messages ADD COLUMN c5 TEXT",
            InsertRows("messages", 101, 400, 180, "newer", 5)};
}

// The child the first cell of an interior page links to.
uint32_t FirstChild(const std::filesystem::path& db, uint32_t page) {
    const std::string bytes = PageBytes(db, page);
    const auto span = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ByteReader(span, ByteReader(span, 12).U16().value_or(0)).U32().value_or(0);
}

uint32_t ParentOf(const TablePages& pages, const TableLeafPage& leaf) { return uint32_t(leaf.linkAt / pages.pageSize + 1); }

std::string MovedOnto(uint32_t parent, uint32_t page, const std::string& table) {
    return "page " + std::to_string(parent) + " links to page " + std::to_string(page) + ", which is a page of " + table +
           " (its rows fit that table)";
}

// The log line of the leaves of the table under its root's first child found again.
std::string FirstSubtreeFound(const std::filesystem::path& db, const std::string& table) {
    const TablePages pages = ReadTablePages(db, table);
    const uint32_t hidden = FirstChild(db, pages.root);
    const auto under = std::count_if(pages.leaves.begin(), pages.leaves.end(),
                                     [&](const TableLeafPage& leaf) { return ParentOf(pages, leaf) == hidden; });
    EXPECT_GT(under, 1) << "the root's first child is an interior page";
    return "table " + table + ": " + std::to_string(under) + " pages that its b-tree no longer reaches hold its rows";
}

// A link of chats, the first table walked, moved onto the first interior page under the root of
// messages, whose records hold more columns than a chat's (all of them, or some):
// - kRootLink: chats' root's first link;
// - kLeafLink: the link to chats' first leaf, on an interior page under its root;
// - kRootLost: chats' root's first link, and messages' root overwritten, so that no link of
//   messages reaches the page;
// - kTwoLinks: chats' and notes' root's first links, messages' root overwritten: the page's
//   records fit neither.
enum class Moved { kRootLink, kLeafLink, kRootLost, kTwoLinks };

std::string ChatsOntoMessagesInterior(const std::filesystem::path& db, Moved moved) {
    const TablePages chats = ReadTablePages(db, "chats"), messages = ReadTablePages(db, "messages");
    EXPECT_TRUE(chats.rootIsInterior && messages.rootIsInterior);
    const uint32_t page = FirstChild(db, messages.root);
    EXPECT_EQ(PageBytes(db, page)[0], '\x05') << "an interior page";
    if (moved == Moved::kLeafLink) {
        EXPECT_NE(ParentOf(chats, chats.leaves[0]), chats.root);
        PutU32At(db, chats.leaves[0].linkAt, page);
        return MovedOnto(ParentOf(chats, chats.leaves[0]), page, "messages");
    }
    const std::string found = FirstSubtreeFound(db, moved == Moved::kTwoLinks ? "notes" : "chats");
    SetRootChild(db, chats, 0, page);
    if (moved == Moved::kRootLink) return MovedOnto(chats.root, page, "messages");
    if (moved == Moved::kTwoLinks) SetRootChild(db, ReadTablePages(db, "notes"), 0, page);
    OverwritePage(db, messages, messages.root);
    return found;
}

// The link to the first leaf of items leads to the first leaf of wide, whose own link still
// reaches it, and widest's root's first link to the interior page of items over that link
// (widest's rowids, spaced a thousand apart, hold every key under it, and its columns every
// record): the leaf goes to wide, and the page stays with items, whose records it holds.
std::string ItemsPageOverAWideLeafContested(const std::filesystem::path& db) {
    const TablePages items = ReadTablePages(db, "items"), wide = ReadTablePages(db, "wide"),
                     widest = ReadTablePages(db, "widest");
    const uint32_t page = ParentOf(items, items.leaves[0]);
    EXPECT_EQ(page, FirstChild(db, items.root));
    PutU32At(db, items.leaves[0].linkAt, wide.leaves[0].page);
    SetRootChild(db, widest, 0, page);
    return "page " + std::to_string(widest.root) + " links to page " + std::to_string(page) + ", which is a page of items";
}

// Every other link to a leaf of items, more than the damage records a b-tree keeps, leads to a
// leaf of twin (the same columns and rowids) whose keys lie outside that link's range, so that
// each such leaf goes to twin and the leaf of items the link hid is lost; and twin's link to its
// last leaf leads past the end of the file, so that twin lost rows too.
std::string HalfOfItemsOntoTwin(const std::filesystem::path& db) {
    const TablePages items = ReadTablePages(db, "items"), twin = ReadTablePages(db, "twin");
    const size_t leaves = std::min(items.leaves.size(), twin.leaves.size());
    EXPECT_GT(leaves, 2 * PageSurvey::kMaxDamage + 200);
    size_t moved = 0;
    for (size_t i = 0; i + 100 < leaves; i += 2, ++moved)
        PutU32At(db, items.leaves[i].linkAt, twin.leaves[(i + leaves / 2) % (leaves - 1)].page);
    EXPECT_GT(moved, PageSurvey::kMaxDamage);
    PutU32At(db, twin.leaves.back().linkAt, 0x0FFFFFFF);
    return MovedOnto(ParentOf(items, items.leaves[0]), twin.leaves[leaves / 2].page, "twin");
}

struct ContestCase {
    const char* what;
    std::vector<std::vector<std::string>> tables;  // each table's statements, in the schema's order
    std::function<std::string(const std::filesystem::path&)> damage;  // a line the log must hold
};

}  // namespace

// Before: chats took the interior page of messages its root's link was moved onto, since it
// refused every leaf under it and so fitted as well as messages (the page's records counted
// none); the leaves of chats that link hid were split by those leaves' keys into lost ranges
// none of them fitted, and went to messages, whose own leaves then went to the carver as deleted
// rows (chats 1,874 of 2,000 rows, messages 316 of 400). So did chats' leaves when messages' root
// was lost (or notes' link led there too), and when chats' link was one under its root; when
// messages' older rows held no more columns than a chat's, chats took the page with the leaves
// of those rows (1,974 and 380 rows). Past 1,000 lost links, the lost leaves of items fitted no
// lost range kept, and with twin of the same columns damaged too, went to neither (5,120 of
// 6,000 rows). A page whose subtree holds another table's leaf stayed its table's, as it does.
TEST(PageContest, EveryRowComesBackLiveToTheTableWhoseRecordsItsPageHolds) {
    const auto chats = Table("chats", 3, 2000, 60), messages = Table("messages", 6, 400, 180);
    const ContestCase cases[] = {
        {"chats' first link onto an interior page of messages", {chats, messages},
         [](auto& db) { return ChatsOntoMessagesInterior(db, Moved::kRootLink); }},
        {"chats' link to a leaf onto an interior page of messages", {chats, messages},
         [](auto& db) { return ChatsOntoMessagesInterior(db, Moved::kLeafLink); }},
        {"chats' first link onto an interior page of messages, whose older rows hold fewer columns",
         {chats, MessagesGrownByColumns()}, [](auto& db) { return ChatsOntoMessagesInterior(db, Moved::kRootLink); }},
        {"chats' first link onto an interior page of messages, whose root is lost", {chats, messages},
         [](auto& db) { return ChatsOntoMessagesInterior(db, Moved::kRootLost); }},
        {"the first links of chats and notes onto an interior page of messages, whose root is lost",
         {chats, Table("notes", 4, 2000, 60), messages}, [](auto& db) { return ChatsOntoMessagesInterior(db, Moved::kTwoLinks); }},
        {"a page of items over a leaf of wide, contested by widest",
         {Table("items", 3, 2000, 60), Table("wide", 6, 400, 180), Table("widest", 7, 400, 180, 1000)},
         ItemsPageOverAWideLeafContested},
        {"half of items' links onto leaves of twin, past the damage records kept",
         {Table("items", 3, 6000, 150), Table("twin", 3, 6000, 150)}, HalfOfItemsOntoTwin},
    };
    for (const ContestCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "tables.db";
        std::vector<std::string> sql;
        for (const auto& table : c.tables) sql.insert(sql.end(), table.begin(), table.end());
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, sql, 512));
        std::map<std::string, std::map<int64_t, std::string>> rows;
        std::set<uint32_t> liveLeaves;
        for (const auto& table : c.tables) {
            const std::string name = table[0].substr(13, table[0].find('(') - 13);
            rows[name] = RowsOf(database, name);
            for (const TableLeafPage& leaf : ReadTablePages(database, name).leaves) liveLeaves.insert(leaf.page);
        }
        const std::string logged = c.damage(database);

        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        for (const auto& [table, expected] : rows) {
            const auto got = RowsOf(check->copy, table);
            EXPECT_EQ(got.size(), expected.size()) << table;
            EXPECT_TRUE(got == expected) << table;
        }
        EXPECT_TRUE(log.Has(logged)) << logged << "\n" << testing::PrintToString(log.Lines());
        // The carver, which reads the file itself, takes every page that held live rows for a
        // live page.
        for (const auto& [table, expected] : rows) {
            IParserOwner owner;
            size_t onLiveLeaves = 0;
            AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything,
                                  [&](const AffinityCarver&, const CarvedRecord& record, int64_t) {
                                      onLiveLeaves += liveLeaves.count(record.nPage);
                                  });
            ASSERT_TRUE(carver.OpenDatabase(database.string(), false));
            ASSERT_TRUE(carver.BuildLiveCellMap());
            ASSERT_TRUE(carver.ScanTable(table));
            EXPECT_EQ(onLiveLeaves, 0u) << table << ": rows of live leaves carved as deleted ones";
        }
    }
}
