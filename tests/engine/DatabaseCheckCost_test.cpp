// What the page check and the copy it rebuilds cost a crafted file: the reads, memory and bytes
// written, and SQLite's steps and pages for a copy of many schema entries, held to what the file
// holds and to work that grows with its entries. Each check runs on a thread of its own
// (std::async in CheckedRows.h), ended by a stop when it runs past the test's hang guard.
#include "ByteWriter.h"
#include "CheckedRows.h"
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
#include <fstream>
#include <functional>
#include <string>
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

// The root page of `crafted` becomes an interior page over `leaves` leaves of `perLeaf` cells of
// `payload` bytes that begin with `start`, every overflow chain one and the same of `chainPages`.
void CellsOnOneChain(const std::filesystem::path& database, uint32_t leaves, uint32_t perLeaf, uint64_t payload,
                     const std::string& start, uint32_t chainPages);

// The root page of `crafted` becomes an interior page over `leaves` leaves of `perLeaf` cells,
// every cell a blob whose overflow chain is one and the same chain of `chainPages` pages (one
// page short of what the blob needs when `broken`).
void CellsSharingOneChain(const std::filesystem::path& database, uint32_t leaves, uint32_t perLeaf, uint32_t chainPages,
                          bool broken = false) {
    const uint32_t pageSize = PageSize(database);
    const uint64_t payload = MinLocal(pageSize) + uint64_t(chainPages + (broken ? 1 : 0)) * (pageSize - 4);
    CellsOnOneChain(database, leaves, perLeaf, payload, BlobRecordHeader(payload), chainPages);
}

// The same, every cell a record whose header of `headerSize` bytes (of NULL columns) spills onto
// the one chain.
void SpilledHeadersSharingOneChain(const std::filesystem::path& database, uint32_t leaves, uint32_t perLeaf,
                                   uint32_t headerSize) {
    CellsOnOneChain(database, leaves, perLeaf, headerSize, Varint(headerSize), headerSize / (PageSize(database) - 4) + 1);
}

void CellsOnOneChain(const std::filesystem::path& database, uint32_t leaves, uint32_t perLeaf, uint64_t payload,
                     const std::string& start, uint32_t chainPages) {
    const uint32_t pageSize = PageSize(database), first = PageCount(database) + 1, leafAt = first + chainPages;
    std::vector<std::string> pages;
    for (uint32_t i = 0; i < chainPages; ++i) pages.push_back(OverflowPage(i + 1 < chainPages ? first + i + 1 : 0, pageSize));
    std::vector<std::string> links;
    for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
        std::vector<std::string> cells;
        for (uint32_t c = 0; c < perLeaf; ++c)
            cells.push_back(TableLeafCell(leaf * perLeaf + c + 1, payload, start, pageSize, first));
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
// record per link; cells sharing one chain that breaks at its end walked it once per cell, and
// spilled headers on one chain were read from it once per cell (millions of reads).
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
        {"1,200 cells on 150 leaves sharing one chain of 2,000 pages that breaks at its end", 4096,
         {"CREATE TABLE crafted(id INTEGER PRIMARY KEY, b BLOB)"},
         [](const std::filesystem::path& db) { CellsSharingOneChain(db, 150, 8, 2000, true); }},
        {"450 cells on 50 leaves of 512-byte pages whose 97,575-byte headers spill onto one chain", 512,
         {"CREATE TABLE crafted(id INTEGER PRIMARY KEY, b BLOB)"},
         [](const std::filesystem::path& db) { SpilledHeadersSharingOneChain(db, 50, 9, 97575); }},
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
        const auto check = checkedrows::Check(database, dir.Path());
        ASSERT_TRUE(check);
        EXPECT_LT(cost.ReadBytes(), 16 * holds + 16 * kMiB) << "the file takes " << holds << " bytes";
        EXPECT_LT(cost.Reads(), 8 * holds / c.pageSize + 4096) << "the file takes " << holds << " bytes";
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
// connection opened while the object lives; and the pages those connections looked at (their
// page cache's hits and misses, told when they close), which counts the work of the statements
// SQLite runs inside its own (its reading of the schema table when it makes a table or index)
// too.
class CopyWork {
public:
    explicit CopyWork(std::filesystem::path folder) {
        s_folder = std::move(folder);
        s_steps = 0;
        s_pages = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&CopyWork::Watch));
    }
    ~CopyWork() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&CopyWork::Watch)); }
    CopyWork(const CopyWork&) = delete;
    CopyWork& operator=(const CopyWork&) = delete;

    // The steps counted since the last call.
    uint64_t Take() { return s_steps.exchange(0); }
    // The pages looked at by the connections closed since the last call.
    uint64_t TakePages() { return s_pages.exchange(0); }

private:
    static int Watch(sqlite3* db, const char**, const sqlite3_api_routines*) {
        const char* name = sqlite3_db_filename(db, "main");
        const std::filesystem::path file = name ? name : "";
        if (file.parent_path() == s_folder && file.extension() == ".sqlite")
            sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE | SQLITE_TRACE_CLOSE, &CopyWork::Count, nullptr);
        return SQLITE_OK;
    }
    static int Count(unsigned what, void*, void* subject, void*) {
        if (what == SQLITE_TRACE_PROFILE) {
            s_steps += uint64_t(sqlite3_stmt_status(static_cast<sqlite3_stmt*>(subject), SQLITE_STMTSTATUS_VM_STEP, 1));
        } else {
            for (const int status : {SQLITE_DBSTATUS_CACHE_HIT, SQLITE_DBSTATUS_CACHE_MISS}) {
                int current = 0, highest = 0;
                if (sqlite3_db_status(static_cast<sqlite3*>(subject), status, &current, &highest, 0) == SQLITE_OK)
                    s_pages += uint64_t(current);
            }
        }
        return 0;
    }

    static inline std::filesystem::path s_folder;
    static inline std::atomic<uint64_t> s_steps{0}, s_pages{0};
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

namespace {

// The record of one row (n, 'a<n>', n) of a table (id INTEGER PRIMARY KEY, a TEXT, b), and of
// the entry (a, rowid) of an index on a.
std::string RowRecord(const std::string& text, uint32_t n, bool indexEntry) {
    std::string types = crafted::Varint(13 + 2 * text.size()) + '\4', body = text;  // a text, a 4-byte integer
    if (!indexEntry) types.insert(0, 1, '\0');                                       // the rowid's NULL first
    PutBigEndian(body, n, 4);
    return crafted::Varint(1 + types.size()) + types + body;
}

// Appends the tables crafted_0 ... (id INTEGER PRIMARY KEY, a TEXT, b), each of one row
// (n, 'a<n>', n) on a leaf page of its own, each with an index on a when asked, after
// `leading` schema entries (written as given), and then a table whose root lies past the end of
// the file, so that the check makes a copy. Written as pages and schema rows: SQLite's own
// making of that many definitions takes minutes.
void ManyTablesOfOneRow(const std::filesystem::path& database, int tables, bool indexes,
                        const std::vector<std::string>& leading = {}) {
    const uint32_t pageSize = crafted::PageSize(database), first = crafted::PageCount(database) + 1;
    std::vector<std::string> pages;
    struct Entry {
        std::string type, name, table;
        uint32_t root;
        std::string sql;
    };
    std::vector<Entry> entries;
    for (int t = 0; t < tables; ++t) {
        const std::string table = std::string("crafted_").append(std::to_string(t)),
                          text = std::string("a").append(std::to_string(t));
        const std::string row = RowRecord(text, uint32_t(t), false);
        entries.push_back({"table", table, table, first + uint32_t(pages.size()),
                           "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, a TEXT, b)"});
        pages.push_back(crafted::BtreePage(0x0D, {crafted::TableLeafCell(t, row.size(), row, pageSize)}, pageSize));
        if (!indexes) continue;
        const std::string entry = RowRecord(text, uint32_t(t), true);
        entries.push_back({"index", table + "_a", table, first + uint32_t(pages.size()),
                           "CREATE INDEX " + table + "_a ON " + table + "(a)"});
        pages.push_back(crafted::BtreePage(0x0A, {crafted::Varint(entry.size()) + entry}, pageSize));
    }
    entries.push_back({"table", "broken", "broken", first + uint32_t(pages.size()) + 1000, "CREATE TABLE broken(x)"});
    crafted::WritePages(database, first, pages);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
    SqliteDb db(raw);
    std::string setup = "PRAGMA writable_schema=ON; BEGIN;";
    for (const std::string& sql : leading) setup += sql + ";";
    ASSERT_EQ(sqlite3_exec(raw, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    SqliteStmt insert = PrepareStatement(raw, "INSERT INTO sqlite_master VALUES(?1, ?2, ?3, ?4, ?5)");
    ASSERT_TRUE(insert);
    for (const Entry& e : entries) {
        sqlite3_bind_text(insert.get(), 1, e.type.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 2, e.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 3, e.table.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert.get(), 4, e.root);
        sqlite3_bind_text(insert.get(), 5, e.sql.c_str(), -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert.get()), SQLITE_DONE) << sqlite3_errmsg(raw);
        sqlite3_reset(insert.get());
    }
    insert.reset();
    ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
}

// Views first: "unmade" names a table that is gone, after a view that SQLite makes by expanding
// 2^11 copies of a select; each try to make "unmade" costs milliseconds, and fails.
std::vector<std::string> AViewThatFailsLate() {
    std::vector<std::string> sql{"CREATE TABLE gone(x)", "CREATE VIEW v0 AS SELECT 1 AS x"};
    for (int v = 1; v <= 11; ++v) {
        const std::string under = std::string("v").append(std::to_string(v - 1));
        sql.push_back("CREATE VIEW v" + std::to_string(v) + " AS SELECT x FROM " + under + " UNION ALL SELECT x FROM " + under);
    }
    sql.push_back("CREATE VIEW unmade AS SELECT x FROM gone UNION ALL SELECT x FROM v11");
    sql.push_back("DROP TABLE gone");
    return sql;
}

// SQLite's own check of the file, on a plain connection: its program grows with the schema, past
// what the engine's connections let a statement hold.
std::string IntegrityOf(const std::filesystem::path& database) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    SqliteDb db(raw);
    SqliteStmt st = PrepareStatement(db.get(), "PRAGMA integrity_check");
    return st && sqlite3_step(st.get()) == SQLITE_ROW ? std::string(ColumnBytesView(st.get(), 0).value_or(""))
                                                       : sqlite3_errmsg(db.get());
}

}  // namespace

// A damaged database of tens of thousands of schema entries is copied with SQLite work that
// grows with their number, no faster, also when a view that SQLite fails to make only after
// much work is listed first; the copy holds every table, index and row, and reads whole.
// Before, SQLite's making of each object read the whole of the copy's schema, and each table's
// kind was read from SQLite's list of all tables, each reading of which tries that view again
// for every table in it: the first copy took a minute and some 80 times the pages, the second
// did not end in minutes.
TEST(DatabaseCheckCost, ACopyOfTensOfThousandsOfEntriesTakesLinearWork) {
    constexpr uint64_t kStepsPerEntry = 500, kPagesPerEntry = 200;
    struct Case {
        const char* what;
        int tables;
        bool indexes;
        std::vector<std::string> leading;
    };
    const Case cases[] = {
        {"10,000 tables with an index each", 10000, true, {}},
        {"a view SQLite fails to make after much work, then 10,000 tables", 10000, false, AViewThatFailsLate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "entries.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, {"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT)",
                                                           "INSERT INTO items VALUES(1, 'one'), (2, 'two')"},
                                                512));
        ASSERT_NO_FATAL_FAILURE(ManyTablesOfOneRow(database, c.tables, c.indexes, c.leading));
        EngineLogCapture log;
        CopyWork work(dir.Path());
        const auto check = checkedrows::Check(database, dir.Path());
        ASSERT_TRUE(check);
        const uint64_t steps = work.Take(), pages = work.TakePages();
        if (check->copy.empty()) {
            ADD_FAILURE() << "no copy is made: " << testing::PrintToString(log.Lines());
            continue;
        }
        const uint64_t entries = uint64_t(c.tables) * (c.indexes ? 2 : 1);
        EXPECT_LT(steps, kStepsPerEntry * entries) << "SQLite's steps for " << entries << " entries";
        EXPECT_LT(pages, kPagesPerEntry * entries) << "pages looked at for " << entries << " entries";

        SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
        EXPECT_EQ(IntegrityOf(check->copy), "ok");
        SqliteStmt objects = PrepareStatement(
            copy.get(), "SELECT count(*) FILTER (WHERE type = 'table'), count(*) FILTER (WHERE type = 'index') "
                        "FROM sqlite_master WHERE name LIKE 'crafted!_%' ESCAPE '!'");
        ASSERT_EQ(sqlite3_step(objects.get()), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(objects.get(), 0), c.tables);
        EXPECT_EQ(sqlite3_column_int(objects.get(), 1), c.indexes ? c.tables : 0);
        int whole = 0;
        for (int t = 0; t < c.tables; ++t) {
            const std::string table = std::string("crafted_").append(std::to_string(t));
            whole += TryCountRows(copy.get(), table, "WHERE b = " + std::to_string(t) + " AND a = 'a" + std::to_string(t) + "'") == 1;
        }
        EXPECT_EQ(whole, c.tables) << "tables that hold their row";
        EXPECT_EQ(TryCountRows(copy.get(), "items", ""), 2);
    }
}
