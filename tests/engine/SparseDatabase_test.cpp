// A database file far longer than the pages it holds (a sparse file: its holes read as zeros and
// take no room) costs the carver and the private copy with a log what the file holds, whatever
// its length: the pages of the holes are neither read nor written, and every row is found as it
// is in the same pages without the hole.
#include "AffinityCarver.h"
#include "ByteWriter.h"
#include "CraftedPages.h"
#include "FileDamage.h"
#include "HangGuard.h"
#include "PhoneDatabaseBuilder.h"
#include "ProcessCost.h"
#include "TempDir.h"
#include "WalDatabaseCopy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace crafted;
using processcost::Allocated;
using processcost::CostWatch;
using processcost::kFreedButHeld;
using processcost::kMiB;

constexpr uint32_t kPage = 512;
constexpr int kItems = 300;

std::string ItemName(int id) { return "item " + std::to_string(id); }

// items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER) with rows 1..kItems in 512-byte pages.
std::vector<std::string> Items() {
    return {"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(kItems) +
                ") INSERT INTO items SELECT x, 'item ' || x, x % 100 FROM c"};
}

// A cell of items as SQLite writes it: the id stored as NULL, the name, n in one byte.
std::string ItemCell(int id) {
    const std::string name = ItemName(id);
    std::string record = {char(4), char(0), char(13 + 2 * name.size()), char(1)};
    record += name;
    record += char(id % 100);
    return TableLeafCell(id, record.size(), record, kPage);
}

// The 4-byte big-endian field of the database header at `offset`.
uint32_t HeaderField(const fs::path& database, uint64_t offset) {
    std::ifstream in(database, std::ios::binary);
    in.seekg(std::streamoff(offset));
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | uint8_t(in.get());
    return value;
}

// The rows that the freed leaf written by FreedLeafAt holds.
constexpr int kFreedFirst = 1001, kFreedLast = 1005;

// A free-list trunk page at `trunk` naming one freed table leaf at `trunk + 1` that still holds
// the rows kFreedFirst..kFreedLast, put first on the database's free list.
void FreedLeafAt(const fs::path& database, uint32_t trunk) {
    const uint32_t firstTrunk = HeaderField(database, 32), freePages = HeaderField(database, 36);
    std::string trunkPage;
    PutBigEndian(trunkPage, firstTrunk, 4);
    PutBigEndian(trunkPage, 1, 4);
    PutBigEndian(trunkPage, trunk + 1, 4);
    trunkPage.resize(kPage, '\0');
    std::vector<std::string> cells;
    for (int id = kFreedFirst; id <= kFreedLast; ++id) cells.push_back(ItemCell(id));
    WritePages(database, trunk, {trunkPage, BtreePage(0x0D, cells, kPage)});
    std::string fields;
    PutBigEndian(fields, trunk, 4);
    PutBigEndian(fields, freePages + 2, 4);
    OverwriteBytes(database, 32, std::vector<uint8_t>(fields.begin(), fields.end()));
}

class StopOwner : public IParserOwner {
public:
    const std::atomic<bool>* StopFlag() const override { return &stop; }
    std::atomic<bool> stop{false};
};

struct Carving {
    int32_t liveRows = -1;
    std::multiset<std::string> names;  // of the carved rows of items
};

// Reads and carves items, stopped when it runs past the test's hang guard (a hang fails the test
// instead of holding it up).
Carving CarveItems(const fs::path& database) {
    Carving out;
    StopOwner owner;
    HangGuard guard("the carving", [&] { owner.stop = true; });
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                          [&](const AffinityCarver&, const CarvedRecord& r, int64_t) {
                              if (r.nColumns == 3 && r.pKinds[1] == sqlitefmt::kKindText) out.names.insert(r.pValues[1].bytes);
                          });
    EXPECT_TRUE(carver.OpenDatabase(database.string(), false));
    out.liveRows = carver.CountRows("items", "");
    EXPECT_TRUE(carver.BuildLiveCellMap());
    EXPECT_TRUE(carver.ScanTable("items"));
    guard.Finish();
    return out;
}

}  // namespace

// A database of 512-byte pages whose file is 1 TiB long: its own pages at the start (every third
// row deleted), a hole, and a free-list trunk with a freed leaf as its last two pages. The carver
// reads what the file holds, in a few times the bytes it takes and little memory, and finds every
// row the same pages give without the hole. Before, it read each of the 2^31 pages of the file's
// length in turn, and did not end.
TEST(SparseDatabase, TheCarverReadsOnlyThePagesAFileHolds) {
    TempDir dir("sparse-carve");
    const fs::path whole = dir / "whole.db", sparse = dir / "sparse.db";
    std::vector<std::string> sql = Items();
    sql.push_back("DELETE FROM items WHERE id % 3 = 0");
    for (const fs::path& database : {whole, sparse}) ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, sql, kPage));
    FreedLeafAt(whole, PageCount(whole) + 1);
    const uint32_t lastPage = uint32_t((uint64_t{1} << 40) / kPage);
    FreedLeafAt(sparse, lastPage - 1);
    ASSERT_EQ(fs::file_size(sparse), uint64_t{1} << 40);

    const Carving expected = CarveItems(whole);
    ASSERT_EQ(expected.liveRows, kItems - kItems / 3);
    for (int id = kFreedFirst; id <= kFreedLast; ++id) ASSERT_EQ(expected.names.count(ItemName(id)), 1u) << id;
    ASSERT_GT(expected.names.count(ItemName(3)), 0u) << "a row deleted from the pages at the start";

    const uint64_t holds = Allocated(sparse);
    const CostWatch cost;
    const Carving got = CarveItems(sparse);
    EXPECT_LT(cost.ReadBytes(), 16 * holds + 16 * kMiB) << "the file takes " << holds << " bytes";
    EXPECT_LT(cost.MemoryGrowth(), 4 * holds + 64 * kMiB + kFreedButHeld) << "the file takes " << holds << " bytes";
    EXPECT_EQ(got.liveRows, expected.liveRows);
    EXPECT_EQ(got.names, expected.names);
}

// The private copy of a database with its log: of a sparse database only what it holds is
// written, its holes kept, and the older page versions are looked for in its data only; the
// rows the log deleted (with secure delete, so only the superseded pages hold them) are all
// carved from the copy. Before, the copy wrote every byte of the database's length, and the
// history read each page past the log's size of the database.
TEST(SparseDatabase, ACopyWithItsLogKeepsTheHolesOfTheDatabase) {
    constexpr uint64_t kLength = uint64_t{256} << 20;
    struct Case {
        const char* name;
        bool growFirst;  // the log is written after the file grew: its commits give the whole length
    };
    const Case cases[] = {
        {"a hole past the pages the log gives", false},
        {"a hole that the log's size of the database takes in", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("sparse-copy");
        const fs::path source = dir / "t.db", log = source.string() + "-wal", work = dir / "work";
        fs::create_directories(work);
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(source, Items(), kPage));
        if (c.growFirst) GrowSparse(source, kLength);
        ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(source, {"DELETE FROM items WHERE id % 3 = 0"}, true));
        if (!c.growFirst) GrowSparse(source, kLength);
        ASSERT_EQ(fs::file_size(source), kLength);

        const uint64_t holds = Allocated(source) + Allocated(log);
        const CostWatch cost;
        const auto copy = CopyDatabaseWithWal({source, log, {}}, work, "copy.db", OlderPages::Keep);
        ASSERT_TRUE(copy);
        EXPECT_LT(cost.WrittenBytes(), 4 * holds + kMiB) << "the files take " << holds << " bytes";
        EXPECT_LT(cost.ReadBytes(), 4 * holds + kMiB) << "the files take " << holds << " bytes";
        EXPECT_LT(Allocated(*copy), 2 * holds + kMiB) << "the files take " << holds << " bytes";

        const Carving got = CarveItems(*copy);
        EXPECT_EQ(got.liveRows, kItems - kItems / 3);
        for (int id = 3; id <= kItems; id += 3) EXPECT_GT(got.names.count(ItemName(id)), 0u) << id;
    }
}
