// The cells that stand whole past a b-tree page's count: a count cut short hides none of them
// (rule K6 of BtreeCell), and no page SQLite writes, however its rows were inserted, deleted and
// rewritten, holds one.
#include "BtreeCell.h"
#include "ByteWriter.h"
#include "CHandles.h"
#include "CraftedPages.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"
#include "PhoneDatabaseBuilder.h"
#include "RawFile.h"
#include "SqlHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

constexpr uint32_t kPage = 512;

// A table leaf cell of a record of one text column.
std::string Row(int64_t rowid, const std::string& text) {
    const std::string record = crafted::Varint(2) + crafted::Varint(13 + 2 * text.size()) + text;
    return crafted::Varint(record.size()) + crafted::Varint(uint64_t(rowid)) + record;
}

void PutU16(std::string& page, size_t at, uint16_t value) {
    page[at] = char(value >> 8);
    page[at + 1] = char(value & 0xFF);
}

uint16_t U16(const std::string& page, size_t at) { return uint16_t(uint8_t(page[at]) << 8 | uint8_t(page[at + 1])); }

std::span<const uint8_t> Bytes(const std::string& page) {
    return {reinterpret_cast<const uint8_t*>(page.data()), page.size()};
}

}  // namespace

// A leaf of five rows (rowids 10 to 50) whose count is cut, each case changing one thing more.
// Only cells inside the content area, outside every free block and every other cell, whose
// keys rise on from the count, are the page's own: a delete leaves none so.
TEST(StandingCells, OnlyCellsThatStandWholePastTheCountAreThePagesOwn) {
    struct Case {
        const char* what;
        uint16_t count;
        std::function<void(std::string&)> change;
        uint32_t past;
    };
    // The cells lie from the page's end down, in pointer order: cell i at pointer slot 8 + 2i.
    auto cellAt = [](const std::string& page, int i) { return U16(page, size_t(8 + 2 * i)); };
    const Case cases[] = {
        {"the whole count", 5, {}, 0},
        {"a count of two", 2, {}, 3},
        {"a count of none", 0, {}, 5},
        {"the fourth cell in a free block",
         2,
         [&](std::string& page) {
             const uint16_t at = cellAt(page, 3);
             PutU16(page, 1, at);  // the chain's first block: the fourth cell, to the fifth
             PutU16(page, at, 0);
             PutU16(page, at + 2, uint16_t(cellAt(page, 2) - at));
         },
         1},
        {"the content area starts past the third cell",
         2,
         [&](std::string& page) { PutU16(page, 5, uint16_t(cellAt(page, 2) + 1)); },
         0},
        {"the third pointer leads to the first cell", 2, [&](std::string& page) { PutU16(page, 12, cellAt(page, 0)); }, 0},
        {"the fourth pointer leads into the third cell",
         2,
         [&](std::string& page) { PutU16(page, 14, uint16_t(cellAt(page, 2) + 2)); },
         1},
        {"the fourth cell's rowid lies below the third's",
         2,
         [&](std::string& page) { page[cellAt(page, 3) + 1] = 5; },
         1},
        {"the fifth cell's record does not add up",
         2,
         [&](std::string& page) { page[cellAt(page, 4) + 3] = 0x7F; },
         2},
    };
    std::vector<std::string> cells;
    for (int i = 1; i <= 5; ++i) cells.push_back(Row(10 * i, "row number " + std::to_string(i)));
    const std::string whole = crafted::BtreePage(0x0D, cells, kPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string page = whole;
        PutU16(page, 3, c.count);
        if (c.change) c.change(page);
        const BtreeCellCount count = CountStandingCells(Bytes(page), 2, 0x0D, kPage, 10);
        EXPECT_EQ(count.written, c.count);
        EXPECT_EQ(count.past, c.past);
        // The carver takes the same cells for live, and the others for free space.
        const CellRanges live = LiveCellRanges(Bytes(page), 2, kPage, 10, nullptr);
        for (int i = 0; i < 5; ++i) {
            const uint16_t at = cellAt(whole, i);
            EXPECT_EQ(SkipLiveCells(live, at) != at, uint32_t(i) < c.count + c.past) << "cell " << i;
        }
        EXPECT_EQ(ReadCellPointers(Bytes(page), 2, kPage, 10).size(), size_t(c.count + c.past));
    }
}

// An interior page's count hides its links as a leaf's hides its rows: the children past it are
// named, in key order, before the right-most one.
TEST(StandingCells, AnInteriorPageCountHidesNoChild) {
    std::vector<std::string> cells;
    for (uint32_t i = 0; i < 4; ++i) cells.push_back(crafted::InteriorCell(3 + i, 100 * (i + 1)));
    std::string page = crafted::BtreePage(0x05, cells, kPage, {}, 9);
    PutU16(page, 3, 1);
    EXPECT_EQ(CountStandingCells(Bytes(page), 2, 0x05, kPage, 10).past, 3u);
    std::vector<uint32_t> children;
    for (const ChildPage& child : InteriorChildren(Bytes(page), 2, kPage, 10, nullptr)) children.push_back(child.page);
    EXPECT_EQ(children, (std::vector<uint32_t>{3, 4, 5, 6, 9}));
    // A child past the database is no link of it: the run ends there.
    EXPECT_EQ(CountStandingCells(Bytes(page), 2, 0x05, kPage, 4).past, 1u);
}

// Tables and indexes that SQLite fills, thins out and rewrites at random (rows of every size,
// some spilling onto overflow pages) never hold a cell past a page's count: the rule finds no
// cell where SQLite left none.
TEST(StandingCells, NoPageSqliteWritesHoldsOne) {
    TempDir dir;
    const auto database = dir / "churn.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, {"PRAGMA page_size=1024", "PRAGMA secure_delete=OFF",
                                                       "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b BLOB)",
                                                       "CREATE INDEX byA ON t(a)"}));
    std::mt19937 random(7);
    std::vector<std::string> sql;
    for (int round = 0; round < 4000; ++round) {
        if (round % 200 == 0) sql.push_back(round == 0 ? "BEGIN" : "COMMIT; BEGIN");
        const int id = int(random() % 600) + 1, size = int(random() % 5 == 0 ? random() % 3000 : random() % 120);
        switch (random() % 4) {
            case 0:
            case 1:
                sql.push_back("INSERT OR REPLACE INTO t VALUES(" + std::to_string(id) + ", 'text " + std::to_string(random()) +
                              "', zeroblob(" + std::to_string(size) + "))");
                break;
            case 2: sql.push_back("DELETE FROM t WHERE id = " + std::to_string(id)); break;
            case 3:
                sql.push_back("UPDATE t SET a = a || 'x', b = zeroblob(" + std::to_string(size) + ") WHERE id = " +
                              std::to_string(id));
                break;
        }
    }
    sql.push_back("COMMIT");
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(database, sql));
    RawFile file;
    ASSERT_TRUE(file.Open(database.string()));
    const uint32_t pageSize = crafted::PageSize(database), pages = crafted::PageCount(database);
    std::vector<uint8_t> page(pageSize);
    size_t btreePages = 0, stalePointers = 0;
    for (uint32_t number = 1; number <= pages; ++number) {
        ASSERT_TRUE(ReadDatabasePage(file, pageSize, number, page));
        const uint8_t type = page[BtreeHeaderOffset(number)];
        if (type != 0x02 && type != 0x05 && type != 0x0A && type != 0x0D) continue;
        ++btreePages;
        // A pointer a delete or a split left past the count that leads into the content area.
        const uint32_t header = BtreeHeaderOffset(number), count = uint32_t(page[header + 3] << 8 | page[header + 4]);
        const uint32_t content = uint32_t(page[header + 5] << 8 | page[header + 6]);
        const size_t slot = header + (type == 0x02 || type == 0x05 ? 12 : 8) + 2 * count;
        if (slot + 2 <= content && uint32_t(page[slot] << 8 | page[slot + 1]) >= content) ++stalePointers;
        EXPECT_EQ(CountStandingCells(page, number, type, pageSize, pages).past, 0u) << "page " << number;
    }
    EXPECT_GT(btreePages, 20u);
    EXPECT_GT(stalePointers, 10u) << "pages the rule must look at closely";
}
