// The page survey on database files written as bytes: many damaged tables and many lost leaves.
#include "ByteWriter.h"
#include "DatabasePage.h"
#include "HangGuard.h"
#include "PageSurvey.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string SqliteVarint(uint64_t value) {  // below 2^56: seven bits a byte, the last without the high bit
    std::string out;
    for (int shift = 49; shift > 0; shift -= 7)
        if (value >> shift) out.push_back(char(0x80 | ((value >> shift) & 0x7F)));
    out.push_back(char(value & 0x7F));
    return out;
}

// A table page (5: interior, 13: leaf) holding the cells; `at` is where its header starts (100
// on page 1).
std::string TablePage(uint32_t pageSize, uint8_t type, const std::vector<std::string>& cells, uint32_t rightmost = 0,
                      size_t at = 0) {
    std::string page(pageSize, '\0');
    const size_t pointers = at + (type == 5 ? 12 : 8);
    size_t content = pageSize;
    for (size_t i = 0; i < cells.size(); ++i) {
        content -= cells[i].size();
        page.replace(content, cells[i].size(), cells[i]);
        page[pointers + 2 * i] = char(content >> 8), page[pointers + 2 * i + 1] = char(content);
    }
    page[at] = char(type);
    page[at + 3] = char(cells.size() >> 8), page[at + 4] = char(cells.size());
    page[at + 5] = char(content >> 8), page[at + 6] = char(content);
    for (int b = 0; b < 4 && type == 5; ++b) page[at + 8 + b] = char(rightmost >> (24 - 8 * b));
    return page;
}

}  // namespace

// The lost leaves are held against the damaged tables' lost key ranges through an index, so that
// the work grows with the leaves and the ranges, not with their product: 6,000 tables whose
// roots each link to 70 pages past the end, and 40,000 lost leaves, every key of which lies in a
// lost range of every table. The leaves go to the one table whose columns their records hold
// exactly. A watchdog stops the survey after 30 s (before, the matching took minutes).
TEST(PageSurvey, ManyLostLeavesAndDamagedTablesAreMatchedInBoundedWork) {
    constexpr uint32_t kPageSize = 512, kTables = 6000, kLinks = 70, kLeaves = 40000, kRowsPerLeaf = 4;
    constexpr uint32_t kPastTheEnd = 0x0FFFFFFF;
    TempDir dir;
    const auto database = dir / "tables.db";
    {
        std::ofstream out(database, std::ios::binary);
        std::string first = TablePage(kPageSize, 13, {}, 0, 100);  // an empty schema
        first.replace(0, 16, std::string("SQLite format 3\0", 16));
        first[16] = char(kPageSize >> 8), first[17] = char(kPageSize & 0xFF);
        out.write(first.data(), kPageSize);
        std::vector<std::string> links;
        for (uint32_t k = 1; k <= kLinks; ++k) {
            std::string cell;
            PutBigEndian(cell, kPastTheEnd, 4);
            cell += SqliteVarint(k);
            links.push_back(cell);
        }
        const std::string root = TablePage(kPageSize, 5, links, kPastTheEnd);
        for (uint32_t t = 0; t <= kTables; ++t) out.write(root.data(), kPageSize);
        int64_t key = 1000000;
        for (uint32_t l = 0; l < kLeaves; ++l) {
            std::vector<std::string> cells;
            for (uint32_t r = 0; r < kRowsPerLeaf; ++r, ++key) {  // (NULL, r + 1): header 3 bytes, body 1
                std::string cell = SqliteVarint(4);
                cell += SqliteVarint(uint64_t(key));
                cell += std::string("\x03\x00\x01", 3);
                cell += char(r + 1);
                cells.push_back(cell);
            }
            out.write(TablePage(kPageSize, 13, cells).data(), kPageSize);
        }
    }
    // The target (id INTEGER PRIMARY KEY, a) on page 2; tables of three columns on the others.
    std::vector<SurveyTree> trees = {{"target", 2, false, 2, 0}};
    for (uint32_t t = 1; t <= kTables; ++t) trees.push_back({std::to_string(t), 2 + t, false, 3, 0});
    RawFile file;
    ASSERT_TRUE(file.Open(database.string()));
    const auto header = ReadDatabaseHeader(file);
    ASSERT_TRUE(header);

    std::atomic<bool> stop{false};
    HangGuard guard("the survey", [&] { stop = true; });
    PageSurvey survey(file, *header, &stop);
    survey.Run(trees);
    ASSERT_FALSE(guard.Finish());
    EXPECT_TRUE(survey.Damaged());
    EXPECT_EQ(survey.Trees()[0].adoptedLeaves.size(), size_t(kLeaves));
    EXPECT_TRUE(survey.UnclaimedLeaves().empty());
    for (size_t t = 1; t < trees.size(); ++t) ASSERT_TRUE(survey.Trees()[t].adoptedLeaves.empty()) << trees[t].name;
}
