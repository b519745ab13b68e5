#include "CraftedPages.h"
#include "DatabaseCheck.h"
#include "DatabasePage.h"
#include "EngineLogCapture.h"
#include "PhoneDatabaseBuilder.h"
#include "ProcessCost.h"
#include "SqlHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kItems = 300;
using processcost::Allocated;
using processcost::CostWatch;
using processcost::kFreedButHeld;
using processcost::kMiB;

int64_t CountRows(const std::filesystem::path& database, const std::string& table) {
    SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore);
    return TryCountRows(db.get(), table, "").value_or(-1);
}

// The check of the database, ended by a stop when it has not ended within a generous time (a
// hang fails the test instead of holding it up).
std::shared_ptr<const DatabaseCheckResult> CheckWithWatchdog(const std::filesystem::path& database,
                                                             const std::filesystem::path& work) {
    RawFile file;
    EXPECT_TRUE(file.Open(database.string()));
    const auto header = ReadDatabaseHeader(file);
    EXPECT_TRUE(header);
    if (!header) return nullptr;
    SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore);
    std::atomic<bool> stop{false};
    auto check = std::async(std::launch::async, [&] {
        return CheckDatabase({file, *header, db.get(), "crafted.db", work, &stop});
    });
    if (check.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the check did not end within 30 s";
        stop = true;
    }
    return check.get();
}

using namespace crafted;

// A case: what the database holds besides `items`, and the pages written into it then.
struct CraftCase {
    const char* what;
    uint32_t pageSize;
    std::vector<std::string> statements;  // after `items`
    std::function<void(const std::filesystem::path&)> craft;
    int64_t craftedRowsAtMost = 0;  // rows of `crafted` the copy may hold
};

// The root page of `crafted` becomes a leaf of one cell, under `pointers` cell pointers, whose
// payload of `payloadSize` bytes begins with `start` and spills onto a page that names itself as
// the next; the file is made `length` bytes long (sparse).
void OneCellOverALoop(const std::filesystem::path& database, uint64_t payloadSize, const std::string& start,
                      uint16_t pointers, uint64_t length) {
    const uint32_t pageSize = PageSize(database), loop = PageCount(database) + 1;
    const std::string cell = TableLeafCell(1, payloadSize, start, pageSize, loop);
    WritePages(database, RootPage(database, "crafted"), {BtreePage(0x0D, {cell}, pageSize, std::vector<uint16_t>(pointers, 0))});
    WritePages(database, loop, {OverflowPage(loop, pageSize)});
    GrowSparse(database, length);
}

// The root page of `crafted` becomes an interior page over `leaves` leaves of `perLeaf` cells,
// every cell a blob whose overflow chain is one and the same chain of `chainPages` pages.
void CellsSharingOneChain(const std::filesystem::path& database, uint32_t leaves, uint32_t perLeaf, uint32_t chainPages) {
    const uint32_t pageSize = PageSize(database), first = PageCount(database) + 1, leafAt = first + chainPages;
    const uint64_t payload = MinLocal(pageSize) + uint64_t(chainPages) * (pageSize - 4);
    std::vector<std::string> pages;
    for (uint32_t i = 0; i < chainPages; ++i) pages.push_back(OverflowPage(i + 1 < chainPages ? first + i + 1 : 0, pageSize));
    std::vector<std::string> links;
    for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
        std::vector<std::string> cells;
        for (uint32_t c = 0; c < perLeaf; ++c)
            cells.push_back(TableLeafCell(leaf * perLeaf + c + 1, payload, BlobRecordHeader(payload), pageSize, first));
        pages.push_back(BtreePage(0x0D, cells, pageSize));
        if (leaf + 1 < leaves) links.push_back(InteriorCell(leafAt + leaf, (leaf + 1) * perLeaf));
    }
    WritePages(database, first, pages);
    WritePages(database, RootPage(database, "crafted"), {BtreePage(0x05, links, pageSize, {}, leafAt + leaves - 1)});
}

// The root page of each table crafted_<n> becomes an interior page whose 500 links lead past the
// end of the file.
void RootsLinkingPastTheEnd(const std::filesystem::path& database, int tables) {
    const uint32_t pageSize = PageSize(database), past = 1'000'000'000;
    std::vector<std::string> links;
    for (uint32_t i = 0; i < 500; ++i) links.push_back(InteriorCell(past + i, i + 1));
    const std::string root = BtreePage(0x05, links, pageSize, {}, past + 500);
    std::vector<uint32_t> roots;
    {
        SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore);
        SqliteStmt st = PrepareStatement(db.get(), "SELECT rootpage FROM sqlite_master WHERE name LIKE 'crafted!_%' ESCAPE '!'");
        while (st && sqlite3_step(st.get()) == SQLITE_ROW) roots.push_back(uint32_t(sqlite3_column_int64(st.get(), 0)));
    }
    EXPECT_EQ(roots.size(), size_t(tables));
    for (uint32_t page : roots) WritePages(database, page, {root});
}

std::vector<std::string> ManyTables(int tables) {
    std::vector<std::string> sql{"BEGIN"};
    for (int t = 0; t < tables; ++t) sql.push_back("CREATE TABLE crafted_" + std::to_string(t) + "(id INTEGER PRIMARY KEY, a, b)");
    sql.push_back("COMMIT");
    return sql;
}

}  // namespace

// A crafted file costs the page check and the rebuilt copy what the file really holds, whatever
// it declares: the check ends, its reads and memory stay within a few times the bytes the file
// takes, the copy is no larger than those bytes, no overflow chain is written twice or for two
// cells, and every row of the table beside the crafted pages is still read. Before, 200 pointers to
// one cell whose header spills into a looping chain made the check build the 64 MiB payload once
// per pointer; a self-looping page under a 64 MiB blob went into the copy 64 MiB long; 40 cells
// sharing one chain wrote it 40 times; a file of 512-byte pages made 64 GiB long cost one byte
// and one read per page of its length; tables whose roots link past the end kept one damage
// record per link.
TEST(DatabaseCheckCost, ACraftedFileCostsWhatItHolds) {
    const CraftCase cases[] = {
        {"200 pointers to one cell whose header spills into a looping chain", 4096,
         {"CREATE TABLE crafted(id INTEGER PRIMARY KEY, b BLOB)"},
         [](const std::filesystem::path& db) { OneCellOverALoop(db, 64 * kMiB, Varint(3000), 200, 80 * kMiB); }},
        {"a self-looping overflow page under a 64 MiB blob", 4096,
         {"CREATE TABLE crafted(id INTEGER PRIMARY KEY, b BLOB)"},
         [](const std::filesystem::path& db) {
             OneCellOverALoop(db, 64 * kMiB, BlobRecordHeader(64 * kMiB), 1, 80 * kMiB);
         }},
        {"40 cells on 5 leaves sharing one chain of 256 pages", 4096,
         {"CREATE TABLE crafted(id INTEGER PRIMARY KEY, b BLOB)"},
         [](const std::filesystem::path& db) { CellsSharingOneChain(db, 5, 8, 256); }, 1},
        {"a file of 512-byte pages made 64 GiB long", 512, {},
         [](const std::filesystem::path& db) { GrowSparse(db, 64ull << 30); }},
        {"2,000 tables whose roots link to 500 pages past the end", 4096, ManyTables(2000),
         [](const std::filesystem::path& db) { RootsLinkingPastTheEnd(db, 2000); }},
    };
    for (const CraftCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "crafted.db";
        std::vector<std::string> sql{"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER)",
                                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                                         std::to_string(kItems) + ") INSERT INTO items SELECT x, 'item ' || x, x * 7 FROM c"};
        sql.insert(sql.end(), c.statements.begin(), c.statements.end());
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, sql, int(c.pageSize)));
        c.craft(database);
        const uint64_t holds = Allocated(database);
        EngineLogCapture log;
        CostWatch cost;
        const auto check = CheckWithWatchdog(database, dir.Path());
        ASSERT_TRUE(check);
        EXPECT_LT(cost.ReadBytes(), 16 * holds + 16 * kMiB) << "the file takes " << holds << " bytes";
        EXPECT_LT(cost.MemoryGrowth(), 4 * holds + 64 * kMiB + kFreedButHeld) << "the file takes " << holds << " bytes";
        const auto& read = check->copy.empty() ? database : check->copy;
        EXPECT_EQ(CountRows(read, "items"), kItems) << testing::PrintToString(log.Lines());
        if (check->copy.empty()) continue;
        EXPECT_LT(std::filesystem::file_size(check->copy), 2 * holds + kMiB);
        EXPECT_LE(CountRows(check->copy, "crafted"), c.craftedRowsAtMost);
    }
}

namespace {

// The VM steps of the statements run on connections to the files below `folder` whose names end
// in ".sqlite" (the rebuilt copy, and a reference made by the test), counted from every
// connection opened while the object lives.
class CopyWork {
public:
    explicit CopyWork(std::filesystem::path folder) {
        s_folder = std::move(folder);
        s_steps = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&CopyWork::Watch));
    }
    ~CopyWork() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&CopyWork::Watch)); }
    CopyWork(const CopyWork&) = delete;
    CopyWork& operator=(const CopyWork&) = delete;

    // The steps counted since the last call.
    uint64_t Take() { return s_steps.exchange(0); }

private:
    static int Watch(sqlite3* db, const char**, const sqlite3_api_routines*) {
        const char* name = sqlite3_db_filename(db, "main");
        const std::filesystem::path file = name ? name : "";
        if (file.parent_path() == s_folder && file.extension() == ".sqlite")
            sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &CopyWork::Count, nullptr);
        return SQLITE_OK;
    }
    static int Count(unsigned, void*, void* statement, void*) {
        s_steps += uint64_t(sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1));
        return 0;
    }

    static inline std::filesystem::path s_folder;
    static inline std::atomic<uint64_t> s_steps{0};
};

}  // namespace

// A copy of a database of many schema entries costs what making those definitions costs SQLite,
// and a little more per entry: it does not look through the whole of the copy's schema for each
// entry. Before, each table and index looked its name up in the copy's schema by a full scan,
// which made 20,000 entries cost 55 s.
TEST(DatabaseCheckCost, ACopyOfManyEntriesLooksEachNameUpOnce) {
    constexpr int kTables = 1000;
    TempDir dir;
    const auto database = dir / "entries.db";
    std::vector<std::string> definitions;
    for (int t = 0; t < kTables; ++t) {
        const std::string table = std::string("t").append(std::to_string(t));
        definitions.push_back("CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, a TEXT, b)");
        definitions.push_back("CREATE INDEX " + table + "_a ON " + table + "(a)");
    }
    std::vector<std::string> sql{"BEGIN"};
    sql.insert(sql.end(), definitions.begin(), definitions.end());
    sql.push_back("COMMIT");
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, sql));
    CopyWork work(dir.Path());
    {
        // What SQLite itself does to make the definitions: tables in one transaction, then indexes.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "reference.sqlite").c_str(), &raw), SQLITE_OK);
        SqliteDb reference(raw);
        std::string sql = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;";
        for (size_t i = 0; i < definitions.size(); i += 2) sql += definitions[i] + ";";
        sql += "COMMIT;";
        for (size_t i = 1; i < definitions.size(); i += 2) sql += definitions[i] + ";";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const uint64_t making = work.Take();
    RawFile file;
    ASSERT_TRUE(file.Open(database.string()));
    const auto header = ReadDatabaseHeader(file);
    ASSERT_TRUE(header);
    SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore);
    EngineLogCapture log;
    const auto check = RebuildCheckedDatabase({file, *header, db.get(), "entries.db", dir.Path()});
    ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
    const uint64_t copying = work.Take();
    EXPECT_GT(making, 0u);
    EXPECT_LT(copying, making + 200 * definitions.size()) << "SQLite's own making takes " << making;
    SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
    SqliteStmt indexes = PrepareStatement(copy.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'index'");
    ASSERT_EQ(sqlite3_step(indexes.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(indexes.get(), 0), kTables) << "every index is made";
}
