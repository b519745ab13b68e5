// Further shapes against the rule of one owner per page: a page that serves as an overflow page
// and a leaf, a free list that names a live page, a link onto a pointer-map page, an index and a
// table that name or link into each other's pages. Each ends with every row that reads given
// once, by the b-tree that owns its page.
// Each check runs on a thread of its own (std::async in CheckedRows.h), ended by a stop when it
// does not end in time.
#include "AffinityCarver.h"
#include "CheckedRows.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "PhoneDatabaseBuilder.h"
#include "TablePages.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace crafted;
using checkedrows::Check;
using checkedrows::RowsOf;
using Rows = std::map<int64_t, std::string>;

// items: 600 rows, every 50th with a blob that spills to an overflow page.
std::vector<std::string> Items(bool autoVacuum) {
    return {autoVacuum ? "PRAGMA auto_vacuum=FULL" : "PRAGMA auto_vacuum=NONE",
            "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
            "CREATE INDEX byName ON items(name)",
            "CREATE TABLE spare(id INTEGER PRIMARY KEY, v TEXT)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 600) INSERT INTO items SELECT x, "
            "'item ' || x || printf(' %040d', x), x * 7, CASE WHEN x % 50 = 0 THEN zeroblob(5000) ELSE 'v' || x END FROM c",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) INSERT INTO spare SELECT x, printf('%080d', x) FROM c",
            "DELETE FROM spare WHERE id > 100"};
}

// What a shape must give: items' rows as they were, of which `lost` cannot be read, and a line of
// the log.
struct Outcome {
    Rows items;
    size_t lost = 0;
    std::string logged;
};

struct Shape {
    const char* what;
    bool autoVacuum;
    std::function<Outcome(const std::filesystem::path&)> craft;
};

uint32_t ReadU32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 | uint32_t(uint8_t(bytes[at + 2])) << 8 |
           uint8_t(bytes[at + 3]);
}

// Where, in the file, the first cell of the leaf whose payload spills keeps its first overflow
// page's number (SQLite's rule of the local part: all of it when it fits, else the smallest part
// plus what fills the last overflow page).
std::optional<uint64_t> OverflowLinkAt(const std::filesystem::path& db, const TableLeafPage& leaf) {
    const std::string page = PageBytes(db, leaf.page);
    const uint64_t usable = PageSize(db), maxLocal = usable - 35, minLocal = MinLocal(uint32_t(usable));
    for (uint16_t i = 0; i < leaf.cells; ++i) {
        size_t at = size_t(uint8_t(page[8 + 2 * i])) << 8 | uint8_t(page[9 + 2 * i]);
        uint64_t payload = 0;  // payload size, then rowid: varints
        for (uint8_t byte = 0x80; byte >= 0x80;) {
            byte = uint8_t(page[at++]);
            payload = payload << 7 | (byte & 0x7F);
        }
        while (uint8_t(page[at++]) >= 0x80) {
        }
        if (payload <= maxLocal) continue;
        const uint64_t local = minLocal + (payload - minLocal) % (usable - 4);
        return leaf.offset + at + (local > maxLocal ? minLocal : local);
    }
    return std::nullopt;
}

// The first cell of items' leaf `from` that spills leads its overflow chain onto the leaf `onto`:
// that cell cannot be read, every other row can.
Outcome ChainOntoLeaf(const std::filesystem::path& db, size_t from, size_t onto) {
    const Rows items = RowsOf(db, "items");
    const TablePages pages = ReadTablePages(db, "items");
    const auto spill = OverflowLinkAt(db, pages.leaves.at(from));
    EXPECT_TRUE(spill);
    if (spill) PutU32At(db, *spill, pages.leaves.at(onto).page);
    return Outcome{items, 1, "1 of the " + std::to_string(pages.leaves.at(from).cells) + " cells of page " +
                                 std::to_string(pages.leaves.at(from).page) + " cannot be read"};
}

}  // namespace

// Each shape's damage costs the rows it breaks and no more: the copy holds every other row of
// items as stored, the log names the shape, and the carver takes every leaf of items for a live
// page. Before, an overflow chain whose first page was a leaf of the table took that leaf from it
// (its 48 rows were lost, and the row of the chain held the leaf's bytes as its blob).
TEST(PageOwnerShapes, EachPageServesOneOwner) {
    const Shape shapes[] = {
        {"an overflow chain whose first page is a later leaf of the table", false,
         [](const std::filesystem::path& db) { return ChainOntoLeaf(db, 1, 5); }},
        {"an overflow chain whose first page is an earlier leaf of the table", false,
         [](const std::filesystem::path& db) { return ChainOntoLeaf(db, 5, 1); }},
        {"a free list whose trunk and leaves name live leaves", false,
         [](const std::filesystem::path& db) {
             const Rows items = RowsOf(db, "items");
             const TablePages pages = ReadTablePages(db, "items");
             const uint32_t trunk = ReadU32(PageBytes(db, 1), 32);
             std::string page = PageBytes(db, trunk);
             for (size_t i = 0; i < 4; ++i)
                 page.replace(8 + 4 * i, 4, InteriorCell(pages.leaves.at(i).page, 0).substr(0, 4));
             WritePages(db, trunk, {page});
             // The free pages the trunk no longer names are found, and carved.
             return Outcome{items, 0, "4 pages that no b-tree reaches hold rows of no one table"};
         }},
        {"the free list's first trunk is a live leaf", false,
         [](const std::filesystem::path& db) {
             const Rows items = RowsOf(db, "items");
             PutU32At(db, 32, ReadTablePages(db, "items").leaves.at(2).page);
             return Outcome{items, 0, "pages that no b-tree reaches hold rows of no one table"};
         }},
        {"a link onto a pointer-map page of an auto-vacuum database", true,
         [](const std::filesystem::path& db) {
             const Rows items = RowsOf(db, "items");
             const TablePages pages = ReadTablePages(db, "items");
             SetRootChild(db, pages, 3, 2);
             return Outcome{items, 0, "links to page 2, which is reached already"};
         }},
        {"an index entry naming the table's root", false,
         [](const std::filesystem::path& db) {
             const Rows items = RowsOf(db, "items");
             EXPECT_TRUE(PhoneDatabaseBuilder::Apply(db, {"PRAGMA writable_schema=ON",
                                                          "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM "
                                                          "sqlite_master WHERE name = 'items') WHERE name = 'byName'"}));
             return Outcome{items, 0, "index byName: its root, page " + std::to_string(RootPage(db, "items")) + ", is reached already"};
         }},
        {"a link of the index onto a leaf of the table", false,
         [](const std::filesystem::path& db) {
             const Rows items = RowsOf(db, "items");
             const uint32_t index = RootPage(db, "byName");
             const std::string root = PageBytes(db, index);
             EXPECT_EQ(root[0], '\x02');
             const uint32_t cell = uint32_t(uint8_t(root[12])) << 8 | uint8_t(root[13]);
             const uint32_t leaf = ReadTablePages(db, "items").leaves.at(2).page;
             PutU32At(db, uint64_t(index - 1) * PageSize(db) + cell, leaf);
             return Outcome{items, 0, "index byName: page " + std::to_string(index) + " links to page " + std::to_string(leaf) +
                                          ", which is reached already"};
         }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        TempDir dir;
        const auto database = dir / "items.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, Items(shape.autoVacuum)));
        std::set<uint32_t> leaves;
        for (const TableLeafPage& leaf : ReadTablePages(database, "items").leaves) leaves.insert(leaf.page);
        const Outcome expected = shape.craft(database);
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        const Rows got = RowsOf(check->copy, "items");
        EXPECT_EQ(got.size() + expected.lost, expected.items.size()) << testing::PrintToString(log.Lines());
        for (const auto& [id, values] : got) EXPECT_TRUE(values == expected.items.at(id)) << "row " << id;
        EXPECT_TRUE(log.Has(expected.logged)) << expected.logged << "\n" << testing::PrintToString(log.Lines());
        // The carver, which reads the file itself, takes every leaf of items for a live page.
        IParserOwner owner;
        size_t onLeaves = 0;
        AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything,
                              [&](const AffinityCarver&, const CarvedRecord& record, int64_t) { onLeaves += leaves.count(record.nPage); });
        ASSERT_TRUE(carver.OpenDatabase(database.string(), false));
        ASSERT_TRUE(carver.BuildLiveCellMap());
        ASSERT_TRUE(carver.ScanTable("items"));
        EXPECT_EQ(onLeaves, 0u) << "rows of live leaves carved as deleted ones";
    }
}
