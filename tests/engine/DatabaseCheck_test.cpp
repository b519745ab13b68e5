#include "AffinityCarver.h"
#include "CheckedRows.h"
#include "CopySchema.h"
#include "CraftedPages.h"
#include "DatabaseCheck.h"
#include "DatabasePage.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "PhoneDatabaseBuilder.h"
#include "SampleBackup.h"
#include "SqlHelpers.h"
#include "TablePages.h"
#include "TempDir.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int kItems = 600;

// items: 600 rows over some 30 leaf pages, every 97th with a value that spills to overflow
// pages; twins: a table of the very same columns; gone: a table whose rows were all deleted, so
// that its leaves lie on the free list with their rows still in them.
std::vector<std::string> Schema() {
    const std::string rows =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %N) "
        "SELECT x + %B, 'item ' || x || ' ' || printf('%040d', x * 31), x * 7, "
        "CAST(CASE WHEN x % 97 = 0 THEN replace(hex(zeroblob(2500)), '0', char(65 + x % 26)) ELSE 'v' || x END AS BLOB) "
        "FROM c";
    auto fill = [&](const std::string& table, int count, int base) {
        std::string sql = "INSERT INTO " + table + " " + rows;
        sql.replace(sql.find("%N"), 2, std::to_string(count));
        sql.replace(sql.find("%B"), 2, std::to_string(base));
        return sql;
    };
    return {"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
            "CREATE TABLE twins(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
            "CREATE TABLE gone(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
            "CREATE INDEX itemsByN ON items(n)",
            fill("gone", 300, 100000),
            fill("items", kItems, 0),
            fill("twins", 100, 50000),
            "DELETE FROM gone"};
}

using checkedrows::Check;
using Rows = std::map<int64_t, std::string>;  // id -> the row's values as one text

Rows ReadRows(const std::filesystem::path& database, const std::string& table) {
    Rows rows;
    SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore);
    SqliteStmt st = PrepareStatement(db.get(), ("SELECT id, name, n, hex(data) FROM " + table).c_str());
    while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
        std::string values;
        for (int c = 1; c < 4; ++c) values += std::string(ColumnBytesView(st.get(), c).value_or("")) + "|";
        rows[sqlite3_column_int64(st.get(), 0)] = values;
    }
    return rows;
}

// The root page of `items` overwritten: its leaves are reached by nothing but are found again.
TablePages OverwriteItemsRoot(const std::filesystem::path& database) {
    const TablePages pages = ReadTablePages(database, "items");
    OverwritePage(database, pages, pages.root);
    return pages;
}

}  // namespace

// One damaged page of a table costs the rows on it, not the table: SQL reads a copy rebuilt from
// every row that reads, whose values are those of the undamaged database; the leaves that a
// damaged interior page hides come back from the pages no b-tree reaches, while the pages of a
// table of the same columns and the free pages give no row that is not theirs. The log names
// the damage. An undamaged database gets no copy.
TEST(DatabaseCheck, ADamagedPageCostsOnlyItsOwnRows) {
    enum class Damage { None, MovedCellPointer, OverwrittenLeaf, OverwrittenRoot, OverwrittenIndexRoot };
    struct Case {
        const char* what;
        Damage damage;
    };
    const Case cases[] = {
        {"undamaged", Damage::None},
        {"a cell pointer moved by 256 bytes", Damage::MovedCellPointer},
        {"a leaf overwritten", Damage::OverwrittenLeaf},
        {"the table's root overwritten", Damage::OverwrittenRoot},
        {"an index's root overwritten", Damage::OverwrittenIndexRoot},
    };
    TempDir written;
    const auto original = written / "items.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(original, Schema()));
    const Rows items = ReadRows(original, "items"), twins = ReadRows(original, "twins");
    ASSERT_EQ(items.size(), size_t(kItems));
    const TablePages pages = ReadTablePages(original, "items");
    ASSERT_GE(pages.leaves.size(), 10u);
    ASSERT_TRUE(pages.rootIsInterior);
    const size_t middle = pages.leaves.size() / 2;
    const TableLeafPage& leaf = pages.leaves[middle];

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "items.db";
        std::filesystem::copy_file(original, database);
        Rows expected = items;
        std::string logged;
        switch (c.damage) {
            case Damage::None: break;
            case Damage::MovedCellPointer:
                MoveCellPointer(database, leaf, leaf.cells / 2, 256);
                logged = "cells of page " + std::to_string(leaf.page) + " cannot be read";
                break;
            case Damage::OverwrittenLeaf:
                OverwritePage(database, pages, leaf.page);
                for (int64_t id = leaf.firstRowid; id <= leaf.lastRowid; ++id) expected.erase(id);
                logged = "its rows after rowid " + std::to_string(pages.leaves[middle - 1].lastRowid) + " up to rowid " +
                         std::to_string(leaf.lastRowid) + " cannot be reached there";
                break;
            case Damage::OverwrittenRoot:
                OverwritePage(database, pages, pages.root);
                logged = "that its b-tree no longer reaches hold its rows; they are read again";
                break;
            case Damage::OverwrittenIndexRoot: {
                SqliteDb db = OpenReadOnlyDatabase(original.string(), WalLog::kIgnore);
                SqliteStmt st = PrepareStatement(db.get(), "SELECT rootpage FROM sqlite_master WHERE name = 'itemsByN'");
                ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
                OverwritePage(database, pages, uint32_t(sqlite3_column_int(st.get(), 0)));
                logged = "index itemsByN: its root";
                break;
            }
        }
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        if (c.damage == Damage::None) {
            EXPECT_FALSE(check->damaged);
            EXPECT_TRUE(check->copy.empty());
            EXPECT_TRUE(log.Lines().empty()) << testing::PrintToString(log.Lines());
            continue;
        }
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        const Rows read = ReadRows(check->copy, "items");
        if (c.damage == Damage::MovedCellPointer) {
            // The cell whose pointer moved cannot be read where it points now.
            EXPECT_GE(read.size(), expected.size() - 1);
            for (const auto& [id, values] : read) EXPECT_EQ(values, expected[id]) << "row " << id;
        } else {
            EXPECT_EQ(read, expected);
        }
        EXPECT_EQ(ReadRows(check->copy, "twins"), twins);
        EXPECT_TRUE(ReadRows(check->copy, "gone").empty()) << "no row of the free pages";
        EXPECT_TRUE(log.Has("items.db is damaged; its rows are read from a copy")) << testing::PrintToString(log.Lines());
        EXPECT_TRUE(log.Has(logged)) << logged << "\n" << testing::PrintToString(log.Lines());
        // The copy answers a query through the index as the rows it holds tell.
        SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
        const auto inRange = std::count_if(read.begin(), read.end(), [](const auto& r) { return r.first >= 100 && r.first <= 200; });
        SqliteStmt count =
            PrepareStatement(copy.get(), "SELECT count(*) FROM items INDEXED BY itemsByN WHERE n BETWEEN 700 AND 1400");
        ASSERT_EQ(sqlite3_step(count.get()), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(count.get(), 0), inRange);
    }
}

// The leaves found again under a damaged root are live pages of their table: the carver, which
// reads the damaged file itself, passes over their rows as it passes over every live row, instead
// of giving each of them again as a deleted row.
TEST(DatabaseCheck, LeavesFoundAgainAreNotCarvedAsDeletedRows) {
    TempDir dir;
    const auto database = dir / "items.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, Schema()));
    const TablePages pages = OverwriteItemsRoot(database);
    std::set<uint32_t> leaves;
    for (const TableLeafPage& leaf : pages.leaves) leaves.insert(leaf.page);
    IParserOwner owner;
    size_t onLeaves = 0, carved = 0;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything,
                          [&](const AffinityCarver&, const CarvedRecord& record, int64_t) {
                              ++carved;
                              onLeaves += leaves.count(record.nPage);
                          });
    ASSERT_TRUE(carver.OpenDatabase(database.string(), false));
    carver.BuildLiveCellMap();
    ASSERT_TRUE(carver.ScanTable("items"));
    EXPECT_GT(carved, 0u) << "the deleted rows of the table of the same columns";
    EXPECT_EQ(onLeaves, 0u);
}

namespace {

// One value of the current row with its type: "type:bytes" (texts as UTF-8, numbers as text).
std::string TypedValue(sqlite3_stmt* st, int column) {
    const int type = sqlite3_column_type(st, column);
    const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(st, column) : sqlite3_column_text(st, column);
    const int size = sqlite3_column_bytes(st, column);
    return std::to_string(type) + ":" + (bytes ? std::string(static_cast<const char*>(bytes), size_t(size)) : "");
}

// Every row of every table of the database, each value with its type, in rowid order.
std::map<std::string, std::vector<std::string>> AllRows(const std::filesystem::path& database) {
    std::map<std::string, std::vector<std::string>> tables;
    SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore);
    for (const SchemaEntry& entry : ReadSchemaEntries(db.get())) {
        if (entry.type != "table" || entry.root == 0 || IsSqliteOwnTable(entry.name)) continue;
        const std::string order = entry.withoutRowid ? "" : " ORDER BY rowid";
        SqliteStmt st = PrepareStatement(db.get(), ("SELECT * FROM " + QuoteIdentifier(entry.name) + order).c_str());
        auto& rows = tables[entry.name];
        while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st.get()); ++c) row += TypedValue(st.get(), c) + "|";
            rows.push_back(row);
        }
    }
    return tables;
}

// Whether the copy holds the rows of every table of the original as stored; else the first
// table that differs, with the rows each holds.
testing::AssertionResult SameRows(const std::filesystem::path& copy, const std::filesystem::path& original) {
    const auto copied = AllRows(copy), stored = AllRows(original);
    for (const auto& [table, rows] : stored) {
        const auto it = copied.find(table);
        const size_t held = it == copied.end() ? 0 : it->second.size();
        if (held != rows.size() || it->second != rows)
            return testing::AssertionFailure() << "table " << table << ": the copy holds " << held << " rows, "
                                               << rows.size() << " stored";
    }
    if (copied.size() != stored.size()) return testing::AssertionFailure() << "the copy has other tables";
    return testing::AssertionSuccess();
}

}  // namespace

// A copy rebuilt from a whole database holds every row of every table as the database stores
// it: texts with their bytes, numbers with their types, blobs that spill to overflow pages, the
// rows of tables with and without an INTEGER PRIMARY KEY, of tables WITHOUT ROWID, of a
// full-text table and of a table with a stored generated column (whose records hold it). Read
// from the databases of the sample backup, and from one in UTF-16.
TEST(DatabaseCheck, ARebuiltCopyHoldsEveryRowAsStored) {
    TempDir dir;
    ASSERT_TRUE(WriteSampleBackup(dir / "sample", SampleLayout::ManifestDb));
    std::vector<std::filesystem::path> databases;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "sample")) {
        std::ifstream in(e.path(), std::ios::binary);
        char magic[16] = {};
        if (e.is_regular_file() && in.read(magic, 16) && std::string(magic, 15) == "SQLite format 3")
            databases.push_back(e.path());
    }
    ASSERT_GE(databases.size(), 10u);
    const auto utf16 = dir / "utf16.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        utf16, {"PRAGMA encoding='UTF-16le'", "CREATE TABLE t(a TEXT, b REAL, c BLOB)",
                "CREATE TABLE w(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID",
                "CREATE VIRTUAL TABLE f USING fts4(body)", "CREATE TABLE g(a INTEGER, b AS (a * 2) STORED, c TEXT)",
                "INSERT INTO t VALUES('Grüße ' || hex(zeroblob(3000)), 2.5, zeroblob(9000)), ('مرحبا', -1e300, x'00ff')",
                "INSERT INTO w VALUES('b', 2), ('a', 1)", "INSERT INTO f VALUES('full text search')",
                "INSERT INTO g(a, c) VALUES(1, 'x'), (2, 'y')"}));
    databases.push_back(utf16);
    for (const auto& database : databases) {
        SCOPED_TRACE(database.filename().string());
        EngineLogCapture log;
        const auto check = Check(database, dir.Path(), true);
        ASSERT_FALSE(check->copy.empty());
        const auto copied = AllRows(check->copy), stored = AllRows(database);
        EXPECT_EQ(copied.size(), stored.size());
        if (database == utf16) {
            EXPECT_EQ(stored.at("w").size(), 2u) << "the table WITHOUT ROWID is compared";
            EXPECT_EQ(stored.at("g").size(), 2u) << "the table with a stored generated column is compared";
        }
        for (const auto& [table, rows] : stored) {
            SCOPED_TRACE(table);
            const auto it = copied.find(table);
            ASSERT_NE(it, copied.end());
            EXPECT_EQ(it->second.size(), rows.size());
            // Compared one by one: a row's values can run to kilobytes.
            for (size_t r = 0; r < rows.size() && r < it->second.size(); ++r) EXPECT_TRUE(it->second[r] == rows[r]) << r;
        }
        EXPECT_FALSE(log.Has("the copy's")) << testing::PrintToString(log.Lines());
    }
}

// A whole database is never taken for a damaged one, whatever its layout (an undamaged
// database must cost one read of its pages, no copy): pointer-map pages of auto-vacuum, pages on
// the free list, the smallest and largest page sizes with long overflow chains, tables WITHOUT
// ROWID, full-text tables and indexes on expressions, and a file longer than its header tells
// whose extra page reads as a leaf.
TEST(DatabaseCheck, AWholeDatabaseIsTakenForWhole) {
    const std::string rows =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
        "INSERT INTO t SELECT x, printf('%.*c', x % 700, 'a'), CASE WHEN x % 50 = 0 THEN zeroblob(70000) END FROM c";
    const std::string table = "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, data BLOB)";
    struct Case {
        const char* what;
        int pageSize;
        std::vector<std::string> sql;
        bool appendLeafCopy = false;
    };
    const Case cases[] = {
        {"auto-vacuum, rows deleted", 4096, {"PRAGMA auto_vacuum=FULL", table, rows, "DELETE FROM t WHERE id % 3 = 0"}},
        {"incremental vacuum, pages freed", 1024,
         {"PRAGMA auto_vacuum=INCREMENTAL", table, rows, "DELETE FROM t WHERE id > 1000", "PRAGMA incremental_vacuum(50)"}},
        {"512-byte pages", 512, {table, rows}},
        {"65536-byte pages", 65536, {table, rows}},
        {"pages on the free list", 4096, {table, rows, "DELETE FROM t WHERE id % 2 = 0"}},
        {"tables WITHOUT ROWID, full-text, an index on an expression", 4096,
         {table, rows, "CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID",
          "INSERT INTO w SELECT name || id, data FROM t", "CREATE VIRTUAL TABLE f USING fts5(body)",
          "INSERT INTO f SELECT name FROM t", "CREATE INDEX byLength ON t(length(name))"}},
        {"a longer file than its header tells", 4096, {table, rows}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "whole.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, c.sql, c.pageSize));
        if (c.appendLeafCopy) {
            const TablePages pages = ReadTablePages(database, "t");
            std::ifstream in(database, std::ios::binary);
            std::vector<char> leaf(pages.pageSize);
            in.seekg(std::streamoff(pages.leaves.front().offset));
            in.read(leaf.data(), std::streamsize(leaf.size()));
            std::ofstream(database, std::ios::binary | std::ios::app).write(leaf.data(), std::streamsize(leaf.size()));
        }
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        EXPECT_FALSE(check->damaged) << testing::PrintToString(log.Lines());
        EXPECT_TRUE(check->copy.empty());
    }
}

// A file cut short inside its last page still has that page, its missing end read as zeros, as
// SQLite reads it: the rows whose cells lie before the cut are read, with the rows of every other
// page. Before, the page was taken for lost with every row on it.
TEST(DatabaseCheck, AFileCutShortInsideItsLastPageKeepsWhatThePageStillHolds) {
    TempDir dir;
    const auto database = dir / "items.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        database, {"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
                   "INSERT INTO items SELECT x, 'item ' || x || printf('%040d', x), x * 7, 'v' || x FROM c"}));
    const Rows items = ReadRows(database, "items");
    const TablePages pages = ReadTablePages(database, "items");
    const TableLeafPage& last = pages.leaves.back();
    ASSERT_EQ(last.offset + pages.pageSize, std::filesystem::file_size(database)) << "the last leaf ends the file";
    // Cells are written from the page's end down: a cut halfway through them keeps the newest.
    uint32_t firstCell = pages.pageSize;
    {
        std::ifstream in(database, std::ios::binary);
        in.seekg(std::streamoff(last.pointersAt));
        for (uint16_t i = 0; i < last.cells; ++i) {
            const int high = in.get(), low = in.get();
            firstCell = std::min<uint32_t>(firstCell, uint32_t((high << 8) | low));
        }
    }
    std::filesystem::resize_file(database, last.offset + (firstCell + pages.pageSize) / 2);
    const auto check = Check(database, dir.Path());
    ASSERT_FALSE(check->copy.empty());
    const Rows read = ReadRows(check->copy, "items");
    EXPECT_GT(read.size(), items.size() - last.cells) << "rows of the page cut short";
    EXPECT_LT(read.size(), items.size());
    for (const auto& [id, values] : read) EXPECT_EQ(values, items.at(id)) << "row " << id;
    for (int64_t id = 1; id < last.firstRowid; ++id) EXPECT_EQ(read.count(id), 1u) << "row " << id;
}

// The definitions of a damaged database are outside input. An entry that goes on past its own
// CREATE TABLE (which SQLite, reading only an entry's first statement, never runs) or that is
// no definition at all makes nothing beyond its one object: no file is attached, and so none is
// written outside the copy; the table itself and every row are still there.
TEST(DatabaseCheck, ADefinitionMakesOnlyItsOwnObject) {
    TempDir dir;
    const auto database = dir / "items.db";
    const auto attachedByTable = dir / "attached-by-a-table.db", attachedByIndex = dir / "attached-by-an-index.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        database, {"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
                   "INSERT INTO items SELECT x, 'item ' || x || printf('%040d', x), x * 7, 'v' || x FROM c",
                   "CREATE TABLE other(a)", "INSERT INTO other VALUES('kept')"}));
    const TablePages pages = ReadTablePages(database, "items");
    ASSERT_GE(pages.leaves.size(), 3u);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
        SqliteDb db(raw);
        const std::string sql = "PRAGMA writable_schema=ON;"
                                "UPDATE sqlite_master SET sql = 'CREATE TABLE other(a); ATTACH ''" +
                                attachedByTable.string() + "'' AS e; CREATE TABLE e.x(a)' WHERE name = 'other';"
                                "INSERT INTO sqlite_master VALUES('index', 'sneaky', 'items', 0, 'ATTACH ''" +
                                attachedByIndex.string() + "'' AS f');";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    }
    OverwritePage(database, pages, pages.leaves[pages.leaves.size() / 2].page);
    EngineLogCapture log;
    const auto check = Check(database, dir.Path());
    ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
    EXPECT_FALSE(std::filesystem::exists(attachedByTable));
    EXPECT_FALSE(std::filesystem::exists(attachedByIndex));
    EXPECT_EQ(ReadRows(check->copy, "items").size(), 400u - pages.leaves[pages.leaves.size() / 2].cells);
    SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
    EXPECT_EQ(TryCountRows(copy.get(), "other", ""), 1);
    EXPECT_TRUE(log.Has("index sneaky is left out: SQLite reads no index of that name")) << testing::PrintToString(log.Lines());
}

namespace {

constexpr int kHostileItems = 400, kHostileRows = 40;

// items: 400 rows over several leaves, one of which is overwritten below so that the copy is
// made; t: 40 short rows; two views first, which the cases turn into entries listed before the
// real tables.
std::vector<std::string> HostileBase() {
    return {"CREATE VIEW first AS SELECT 1", "CREATE VIEW second AS SELECT 1",
            "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
            "INSERT INTO items SELECT x, 'item ' || x || printf('%040d', x), x * 7, 'v' || x FROM c",
            "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40) "
            "INSERT INTO t SELECT x, 'b' || x FROM c",
            "CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID", "INSERT INTO w VALUES(1, 'one'), (2, 'two')",
            "CREATE INDEX byB ON t(lower(b))"};
}

// The statements that make a schema entry say `sql`: the entry of that name, or (with `name`
// empty) a new one.
std::string SetDefinition(const std::string& name, const std::string& sql) {
    std::string quoted;
    for (char c : sql) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = '" + quoted + "' WHERE name = '" + name + "'";
}

std::string Endless(const std::string& row) {
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT " + row + " FROM c";
}

}  // namespace

// A damaged database's definitions are outside input, and its copy runs none of them: each table
// is made from what SQLite read of its declaration (its columns, their types and constant
// defaults), nothing computes. A table made AS a query that never ends or that makes gigabytes,
// a default, a stored generated column, a check or an index on an expression that would
// multiply the data or reject every row, temporary tables named like the real ones ahead of
// them, a view listed before a table WITHOUT ROWID of its name: the copy is made in bounded time
// and no larger than twice the original, holds every row of the tables that read (the values
// of what computed left out), and the log names what was not made. Before, these hung the
// scan, wrote gigabytes or hid the rows.
TEST(DatabaseCheck, AHostileDefinitionComputesNothingInTheCopy) {
    struct Case {
        const char* what;
        std::vector<std::string> hostile;
        const char* logged;      // a note of the copy; null: none but the damage
        size_t rowsOfW;          // of the table WITHOUT ROWID
        std::string rowsOfT = "";  // the condition every row of t meets in the copy
    };
    const std::string zz = "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', 'zz', 'zz', 0, '";
    const Case cases[] = {
        {"a table made as a query that never ends",
         {zz + "CREATE TABLE zz AS " + Endless("max(x)") + "')"},
         "table zz is not made: SQLite reads no table of that name", 2},
        {"a table made as a query of a gigabyte a row",
         {zz + "CREATE TABLE zz AS " + Endless("zeroblob(1000000000)") + "')"},
         "table zz is not made: SQLite reads no table of that name", 2},
        {"a default that multiplies, beside a constant one",
         {SetDefinition("t", "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT, c NOT NULL DEFAULT (zeroblob(250000000)), "
                             "d TEXT NOT NULL DEFAULT 'kept')")},
         "table t, column c: its default computes and is left out", 2, "WHERE c IS NULL AND d = 'kept'"},
        {"a stored generated column that multiplies",
         {SetDefinition("t", "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT, c AS (zeroblob(250000000)) STORED)")},
         nullptr, 2},
        {"a check that every row fails, after gigabytes",
         {SetDefinition("t", "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT, CHECK(length(printf('%.*c', 999999000, b)) < 0))")},
         nullptr, 2},
        {"an index on an expression that multiplies",
         {SetDefinition("byB", "CREATE INDEX byB ON t(printf('%.*c', 999999000, b))")},
         "index byB is left out: it is made on an expression", 2},
        {"temporary tables named like the real ones, ahead of them",
         {"PRAGMA writable_schema=ON; UPDATE sqlite_master SET type = 'table', name = 'items', tbl_name = 'items', "
          "sql = 'CREATE TABLE temp.items(x)' WHERE name = 'first'; UPDATE sqlite_master SET type = 'table', "
          "name = 't', tbl_name = 't', sql = 'CREATE TABLE temp.t(y)' WHERE name = 'second'"},
         "table items is defined more than once; the copy holds the one SQLite reads", 2},
        {"a view listed before a table WITHOUT ROWID of its name",
         {"PRAGMA writable_schema=ON; UPDATE sqlite_master SET name = 'w', tbl_name = 'w', sql = 'CREATE VIEW w AS " +
          Endless("x AS k, zeroblob(1000000) AS v") + "' WHERE name = 'first'"},
         "table w is not made: SQLite reads its name as a view", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "items.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, HostileBase()));
        const TablePages pages = ReadTablePages(database, "items");
        ASSERT_GE(pages.leaves.size(), 3u);
        const TableLeafPage& damaged = pages.leaves[pages.leaves.size() / 2];
        ASSERT_TRUE(PhoneDatabaseBuilder::Apply(database, c.hostile));
        OverwritePage(database, pages, damaged.page);

        RawFile file;
        ASSERT_TRUE(file.Open(database.string()));
        const auto header = ReadDatabaseHeader(file);
        ASSERT_TRUE(header);
        std::atomic<bool> stop{false};
        SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore, {}, nullptr, &stop);
        ASSERT_TRUE(db);
        EngineLogCapture log;
        Watchdog watchdog([&stop] { stop.store(true); });
        const auto check = CheckDatabase({file, *header, db.get(), "items.db", dir.Path(), &stop});
        EXPECT_FALSE(watchdog.Finish()) << "the check ran until the watchdog stopped it";
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        EXPECT_LE(std::filesystem::file_size(check->copy), 2 * std::filesystem::file_size(database) + 64 * 4096);
        EXPECT_EQ(ReadRows(check->copy, "items").size(), size_t(kHostileItems - damaged.cells));
        SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
        EXPECT_EQ(TryCountRows(copy.get(), "t", c.rowsOfT), kHostileRows);
        EXPECT_EQ(TryCountRows(copy.get(), "w", "").value_or(0), int32_t(c.rowsOfW));
        EXPECT_TRUE(log.Has("items.db is damaged; its rows are read from a copy")) << testing::PrintToString(log.Lines());
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged)) << testing::PrintToString(log.Lines());
        }
    }
}

// The full-text and r-tree tables of a damaged database are made in its copy as they are in the
// original, of every kind SQLite has (fts3, fts4, fts5, r-tree), their own tables holding the
// original's rows: the copy answers a search as the original does. A full-text table whose
// option would call a function is left out, told, and its own tables still hold their rows.
// Before, the fts5 and r-tree tables were left out.
TEST(DatabaseCheck, AFullTextOrRTreeTableIsMadeInTheCopy) {
    struct Case {
        const char* what;
        std::string definition;
        std::string rows;   // fills table v
        std::string query;  // through v, the same in the original and the copy
        const char* leftOut;
    };
    const std::string words = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300) "
                              "INSERT INTO v(rowid, body) SELECT x, 'word' || (x % 7) || ' text ' || x FROM c";
    const Case cases[] = {
        {"fts3", "CREATE VIRTUAL TABLE v USING fts3(body, tokenize=porter)", words,
         "SELECT group_concat(rowid) FROM v WHERE v MATCH 'word3'", nullptr},
        {"fts4", "CREATE VIRTUAL TABLE v USING fts4(body, prefix='2,3', order=DESC)", words,
         "SELECT group_concat(rowid) FROM v WHERE v MATCH 'wor*'", nullptr},
        {"fts5", "CREATE VIRTUAL TABLE v USING fts5(body, tokenize='porter unicode61', prefix=2)", words,
         "SELECT group_concat(rowid) FROM v WHERE v MATCH 'word5'", nullptr},
        {"r-tree", "CREATE VIRTUAL TABLE v USING rtree(id, minX, maxX, minY, maxY)",
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300) "
         "INSERT INTO v SELECT x, x, x + 10, x * 2, x * 2 + 3 FROM c",
         "SELECT group_concat(id) FROM v WHERE minX >= 100 AND maxX <= 150 AND minY > 210", nullptr},
        {"fts4 whose option calls a function", "CREATE VIRTUAL TABLE v USING fts4(body, compress=lower, uncompress=lower)",
         words, "SELECT count(*) FROM v_content", "virtual table v is left out: its option compress calls a function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "items.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, {HostileBase()[2], HostileBase()[3], c.definition, c.rows}));
        const TablePages pages = ReadTablePages(database, "items");
        OverwritePage(database, pages, pages.leaves[pages.leaves.size() / 2].page);
        auto answer = [&](const std::filesystem::path& path) {
            SqliteDb db = OpenReadOnlyDatabase(path.string(), WalLog::kIgnore);
            SqliteStmt st = PrepareStatement(db.get(), c.query.c_str());
            EXPECT_TRUE(st) << sqlite3_errmsg(db.get());
            return st && sqlite3_step(st.get()) == SQLITE_ROW ? std::string(ColumnBytesView(st.get(), 0).value_or(""))
                                                               : std::string("no answer");
        };
        const std::string expected = answer(database);
        ASSERT_NE(expected, "no answer");
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        EXPECT_EQ(answer(check->copy), expected);
        const auto copied = AllRows(check->copy), stored = AllRows(database);
        for (const auto& [table, rows] : stored) {
            if (table == "items") continue;
            const auto it = copied.find(table);
            EXPECT_TRUE(it != copied.end() && it->second == rows) << table << " is not copied row for row";
        }
        if (c.leftOut) {
            EXPECT_TRUE(log.Has(c.leftOut)) << testing::PrintToString(log.Lines());
        } else {
            EXPECT_FALSE(log.Has("the copy's")) << testing::PrintToString(log.Lines());
        }
    }
}

// A copy is made in batches that SQLite forgets as it goes, and still holds each object once:
// a full-text table whose making would make a table of the name of another full-text table,
// made batches before, is left out (told), as SQLite leaves it out when it sees both, and so is
// one whose making fails part-way, with nothing of it left; a table of hundreds of indexes keeps
// every one of them. The copy reads whole, row for row, and a search answers as in the original.
TEST(DatabaseCheck, ACopyMadeInBatchesHoldsEachObjectOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        std::string query;  // the same in the original and the copy
        const char* leftOut;
        const char* absent = nullptr;  // a table the copy does not hold
    };
    // r-tree tables of four objects each, enough of them to fill more than one batch.
    std::vector<std::string> rtrees;
    for (uint32_t r = 0; r <= CopySchema::kObjectsPerBatch / 4; ++r)
        rtrees.push_back("CREATE VIRTUAL TABLE r" + std::to_string(r) + " USING rtree(id, x0, x1)");
    std::vector<std::string> fullText{"CREATE VIRTUAL TABLE a_content USING fts5(body)",
                                      "INSERT INTO a_content(rowid, body) VALUES(1, 'word1 one'), (2, 'word2 two'), (3, 'word1 three')"};
    fullText.insert(fullText.end(), rtrees.begin(), rtrees.end());
    fullText.push_back("PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', 'a', 'a', 0, "
                       "'CREATE VIRTUAL TABLE a USING fts4(body)')");
    const std::vector<std::string> failsPartWay{
        "CREATE VIRTUAL TABLE a_segments USING fts5(body)",
        "INSERT INTO a_segments(rowid, body) VALUES(1, 'word1 one'), (2, 'word2 two'), (3, 'word1 three')",
        "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', 'a', 'a', 0, "
        "'CREATE VIRTUAL TABLE a USING fts4(body)')"};
    std::vector<std::string> indexes{"CREATE TABLE t(c0, c1, c2)",
                                     "INSERT INTO t VALUES(1, 'one', 1.5), (2, 'two', 2.5)"};
    for (uint32_t i = 0; i < 3 * CopySchema::kObjectsPerBatch; ++i)
        indexes.push_back("CREATE INDEX i" + std::to_string(i) + " ON t(c" + std::to_string(i % 3) + ")");
    const Case cases[] = {
        {"a full-text table that would make a table named like another full-text table", fullText,
         "SELECT group_concat(rowid) FROM a_content WHERE a_content MATCH 'word1'",
         "virtual table a is left out: the copy holds another object of the name a_content"},
        {"a full-text table whose making fails part-way, on a table named like another full-text table", failsPartWay,
         "SELECT group_concat(rowid) FROM a_segments WHERE a_segments MATCH 'word1'", "virtual table a is left out: ",
         "a_content"},
        {"a table of hundreds of indexes", indexes,
         "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 't'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "items.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, c.statements));
        auto answer = [&](const std::filesystem::path& path) {
            SqliteDb db = OpenReadOnlyDatabase(path.string(), WalLog::kIgnore);
            SqliteStmt st = PrepareStatement(db.get(), c.query.c_str());
            return st && sqlite3_step(st.get()) == SQLITE_ROW ? std::string(ColumnBytesView(st.get(), 0).value_or(""))
                                                               : std::string("no answer");
        };
        EngineLogCapture log;
        const auto check = Check(database, dir.Path(), true);
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
        SqliteStmt integrity = PrepareStatement(copy.get(), "PRAGMA integrity_check");
        ASSERT_EQ(sqlite3_step(integrity.get()), SQLITE_ROW);
        EXPECT_EQ(ColumnBytesView(integrity.get(), 0).value_or(""), "ok");
        EXPECT_TRUE(SameRows(check->copy, database));
        EXPECT_EQ(answer(check->copy), answer(database));
        if (c.absent) {
            EXPECT_FALSE(TryCountRows(copy.get(), c.absent, "")) << c.absent << " is left in the copy";
        }
        if (c.leftOut) {
            EXPECT_TRUE(log.Has(c.leftOut)) << testing::PrintToString(log.Lines());
        } else {
            EXPECT_FALSE(log.Has("the copy's")) << testing::PrintToString(log.Lines());
        }
    }
}

// A copy is never more than twice the size of its original, and a table that would make it
// larger is left out alone: a constant default of 60 KB that forty rows stored without its
// column would each take in the copy (2.4 MB from some 100 KB) leaves that table out, told, and
// the copy holds every other table. Before, the copy grew with every such row; then the whole
// copy was removed for that one table.
TEST(DatabaseCheck, ACopyThatWouldOutgrowItsOriginalIsNotKept) {
    TempDir dir;
    const auto database = dir / "items.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, HostileBase()));
    const TablePages pages = ReadTablePages(database, "items");
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(
        database, {SetDefinition("t", "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT, d TEXT DEFAULT '" +
                                          std::string(60000, 'x') + "')")}));
    const TableLeafPage& damaged = pages.leaves[pages.leaves.size() / 2];
    OverwritePage(database, pages, damaged.page);
    EngineLogCapture log;
    const auto check = Check(database, dir.Path());
    ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
    EXPECT_LE(std::filesystem::file_size(check->copy), 2 * std::filesystem::file_size(database) + 64 * 4096);
    EXPECT_EQ(ReadRows(check->copy, "items").size(), size_t(kHostileItems - damaged.cells));
    SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
    EXPECT_FALSE(TryCountRows(copy.get(), "t", "")) << "table t is left out";
    EXPECT_TRUE(log.Has("items.db: the copy's table t is left out: its rows would make the copy pass 2 times the data "
                        "the original holds"))
        << testing::PrintToString(log.Lines());
}

// A definition of tens of megabytes (a table whose default is a text of 20 MB) is longer than
// any statement the engine lets SQLite parse: the schema is read passing over it, so it costs
// its own table only (the copy is made without it, told) and SQLite holds a few times its size
// at the most. Before, SQLite parsed it again and again, some ten times its size at once.
TEST(DatabaseCheck, ADefinitionOfTensOfMegabytesCostsItsOwnTableOnly) {
    constexpr size_t kDefinition = 20 << 20;
    TempDir dir;
    const auto database = dir / "items.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, HostileBase()));
    const TablePages pages = ReadTablePages(database, "items");
    const TableLeafPage& damaged = pages.leaves[pages.leaves.size() / 2];
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(
        database, {"CREATE TABLE big(a, b DEFAULT '" + std::string(kDefinition, 'x') + "')", "INSERT INTO big(a) VALUES(1)"}));
    OverwritePage(database, pages, damaged.page);
    EngineLogCapture log;
    sqlite3_memory_highwater(1);
    const auto check = Check(database, dir.Path());
    const sqlite3_int64 held = sqlite3_memory_highwater(0);
    ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadRows(check->copy, "items").size(), size_t(kHostileItems - damaged.cells));
    EXPECT_TRUE(log.Has("table big is not made: SQLite reads no table of that name")) << testing::PrintToString(log.Lines());
    EXPECT_LT(held, sqlite3_int64(3 * kDefinition)) << "bytes SQLite held at once";
}

// An index of sound shape that lacks the rows of its table (its root, a leaf, names no cell) is
// damage, whichever kind of table it lists: SQL reads the copy, whose index is made from the
// table's rows. A table WITHOUT ROWID too: SQLite reads its rows through any index that holds
// the columns a query asks, NOT INDEXED or not, and its copy is read through its own b-tree.
// Before, such an index of a table WITHOUT ROWID was no damage, and a read gave none of its rows
// (nor, once found, did the copy).
TEST(DatabaseCheck, AnIndexThatLacksTheRowsOfItsTableIsDamage) {
    const std::string rows = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30) "
                             "INSERT INTO t SELECT 'key ' || x, 'value ' || x FROM c";
    const std::pair<const char*, const char*> tables[] = {
        {"a rowid table", "CREATE TABLE t(k TEXT, v TEXT)"},
        {"a table WITHOUT ROWID", "CREATE TABLE t(k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID"},
    };
    for (const auto& [what, table] : tables) {
        SCOPED_TRACE(what);
        TempDir dir;
        const auto database = dir / "t.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, {table, "CREATE INDEX byValue ON t(v)", rows}));
        const uint32_t index = crafted::RootPage(database, "byValue");
        ASSERT_EQ(crafted::CellCountOf(database, index), 30) << "the index's root is its one leaf";
        crafted::CutCells(database, index, 0);
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore);
        EXPECT_EQ(TryCountRows(copy.get(), "t", "WHERE v LIKE 'value %'"), 30);
        EXPECT_TRUE(log.Has("index byValue: lists 0 entries, but its table t holds 30 rows")) << testing::PrintToString(log.Lines());
    }
}

namespace {

// message: 600 rows over some 20 leaves under an interior root; handle: 14 rows on its root leaf,
// of fewer columns, whose keys lie in the range of message's first leaf.
std::vector<std::string> MessagesAndHandles(bool messageFirst) {
    const std::string message =
        "CREATE TABLE message(id INTEGER PRIMARY KEY, text TEXT, handle_id INTEGER, date INTEGER, service TEXT)";
    const std::string handle = "CREATE TABLE handle(id INTEGER PRIMARY KEY, number TEXT, country TEXT)";
    return {messageFirst ? message : handle, messageFirst ? handle : message,
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 600) "
            "INSERT INTO message SELECT x, 'message ' || x || printf(' %060d', x), x % 14 + 1, 700000000 + x, 'SMS' FROM c",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 14) "
            "INSERT INTO handle SELECT x, '+1415555' || printf('%04d', x), 'us' FROM c"};
}

}  // namespace

// A page belongs to the b-tree whose rows it holds: the first child pointer of one table's root
// moved onto another table's root (one 4-byte change) takes nothing from that table, and the
// leaf the pointer no longer reaches comes back as rows of its own table, whichever of the two
// the schema names first. Before, the other table gave no row and the leaf's rows came back
// only as deleted ones.
TEST(DatabaseCheck, APointerOntoAnotherTablesRootTakesNothingFromIt) {
    for (const bool messageFirst : {true, false}) {
        SCOPED_TRACE(messageFirst ? "message first" : "handle first");
        TempDir dir;
        const auto original = dir / "original.db", database = dir / "items.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(original, MessagesAndHandles(messageFirst)));
        std::filesystem::copy_file(original, database);
        const TablePages messages = ReadTablePages(database, "message");
        const uint32_t handleRoot = ReadTablePages(database, "handle").root;
        ASSERT_TRUE(messages.rootIsInterior);
        ASSERT_LE(14, messages.leaves.front().lastRowid);
        SetRootChild(database, messages, 0, handleRoot);
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        EXPECT_TRUE(SameRows(check->copy, original));
        EXPECT_TRUE(log.Has("table message: page " + std::to_string(messages.root) + " links to page " +
                            std::to_string(handleRoot) + ", which is the root of another b-tree"))
            << testing::PrintToString(log.Lines());
    }
}

namespace {

// message: 1,500 rows copied from a table of fewer columns, which was then dropped, so that its
// leaves lie on the free list with the same keys.
std::vector<std::string> MigratedMessages() {
    return {"CREATE TABLE old_message(id INTEGER PRIMARY KEY, text TEXT, date INTEGER, flags INTEGER)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1500) "
            "INSERT INTO old_message SELECT x, 'message ' || x || printf(' %040d', x), 700000000 + x, x % 3 FROM c",
            "CREATE TABLE message(id INTEGER PRIMARY KEY, text TEXT, date INTEGER, flags INTEGER, service TEXT, "
            "account TEXT)",
            "INSERT INTO message SELECT id, text, date, flags, 'SMS', 'e:' || id FROM old_message",
            "DROP TABLE old_message"};
}

// Writes a copy of the page, as it is now, after the end of the database and counts it in.
void AppendCopyOfPage(const std::filesystem::path& database, const TablePages& pages, uint32_t page) {
    std::vector<char> bytes(pages.pageSize);
    std::ifstream(database, std::ios::binary).seekg(std::streamoff(pages.Offset(page))).read(bytes.data(), std::streamsize(bytes.size()));
    const auto count = uint32_t(std::filesystem::file_size(database) / pages.pageSize) + 1;
    std::ofstream(database, std::ios::binary | std::ios::app).write(bytes.data(), std::streamsize(bytes.size()));
    OverwriteBytes(database, 28, {uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count)});
}

}  // namespace

// A page that may be a freed one is carved as free pages are, never given to a damaged table:
// with the free list's first trunk page and its count zeroed (the header then reads as that of a
// database without free pages), the trunk pages no longer reached still name the leaves they
// hold, and a lost leaf whose keys the table still reaches elsewhere is an older version, not a
// page of the table. No deleted row and no row of a dropped table is read as live, and every
// live row still is. Before, the freed leaves of a deleted or dropped table went to the damaged
// table, and an older version of a leaf gave its deleted rows back as live.
TEST(DatabaseCheck, FreedLeavesNeverComeBackAsLiveRows) {
    enum class Damage { OverwrittenRoot, ChildPastTheEnd };
    struct Case {
        const char* what;
        std::vector<std::string> schema;
        const char* table;
        bool zeroFreeList;
        bool olderLeafVersion;  // a copy of a leaf taken before some of its rows were deleted
        Damage damage;
    };
    const Case cases[] = {
        {"rows deleted, the free list lost, the root overwritten", Schema(), "items", true, false,
         Damage::OverwrittenRoot},
        {"a table dropped after a migration, the free list lost, the root overwritten", MigratedMessages(), "message",
         true, false, Damage::OverwrittenRoot},
        {"no free pages, the root overwritten", {Schema()[0], Schema()[5]}, "items", true, false,
         Damage::OverwrittenRoot},
        {"an older version of a leaf, a child pointer past the end", Schema(), "items", false, true,
         Damage::ChildPastTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto original = dir / "original.db", database = dir / "items.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(original, c.schema));
        const TablePages pages = ReadTablePages(original, c.table);
        ASSERT_TRUE(pages.rootIsInterior);
        ASSERT_GE(pages.leaves.size(), 10u);
        if (c.olderLeafVersion) {
            const TableLeafPage& leaf = pages.leaves[2];
            AppendCopyOfPage(original, pages, leaf.page);
            SqliteDb db;
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(original.c_str(), &raw), SQLITE_OK);
            db.reset(raw);
            const std::string sql = "PRAGMA secure_delete=OFF; DELETE FROM items WHERE id % 3 = 0 AND id BETWEEN " +
                                    std::to_string(leaf.firstRowid) + " AND " + std::to_string(leaf.lastRowid);
            ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_EQ(ReadTablePages(original, c.table).leaves.size(), pages.leaves.size()) << "no page was freed";
        }
        std::filesystem::copy_file(original, database);
        if (c.zeroFreeList) OverwriteBytes(database, 32, std::vector<uint8_t>(8, 0));
        if (c.damage == Damage::OverwrittenRoot)
            OverwritePage(database, pages, pages.root);
        else
            SetRootChild(database, pages, uint32_t(pages.leaves.size() / 2), 0x00FFFFFF);
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        EXPECT_TRUE(SameRows(check->copy, original)) << testing::PrintToString(log.Lines());
    }
}

// What a damaged schema costs is told as it is: with page 1 overwritten past its header no
// table is known, so none is read and nothing of it is carved; with a leaf of the schema lost,
// the tables defined there are neither read nor carved. No page is given to the schema table
// (the copy takes its definitions from SQLite's read, never from pages found again), so no line
// says that one is read again. Before, the leaves of a table whose records the schema's columns
// could hold were given to the schema table, and the log said they were read again.
TEST(DatabaseCheck, ADamagedSchemaIsToldAsItIs) {
    struct Case {
        const char* what;
        int padTables;  // tables of long definitions, so that the schema spans leaves under page 1
        std::vector<std::string> logged, notLogged;
    };
    const Case cases[] = {
        {"page 1 overwritten past its header", 0,
         {"table sqlite_master: its root, page 1, is no page of this b-tree",
          ": its schema is lost with those pages: no table of it is known, so none is read and no row of it is carved",
          "that no b-tree reaches hold rows of tables whose definitions are lost; they are neither read nor carved"},
         {"read again", "carved as free space is"}},
        {"a leaf of the schema overwritten", 80,
         {": the definitions that stood on the schema's lost pages are lost: their tables are neither read nor carved"},
         {"read again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "items.db";
        std::vector<std::string> schema = Schema();
        for (int t = 0; t < c.padTables; ++t)
            schema.push_back("CREATE TABLE pad" + std::to_string(t) + "(" + std::string(200, 'x') + " TEXT)");
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, schema));
        const TablePages master = ReadTablePages(database, "sqlite_master");
        if (c.padTables == 0) {
            std::vector<uint8_t> noise(master.pageSize - 100);
            for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
            OverwriteBytes(database, 100, noise);
        } else {
            ASSERT_TRUE(master.rootIsInterior);
            OverwritePage(database, master, master.leaves.back().page);
        }
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        EXPECT_TRUE(check->damaged);
        for (const std::string& line : c.logged) EXPECT_TRUE(log.Has(line)) << line << "\n" << testing::PrintToString(log.Lines());
        for (const std::string& line : c.notLogged) EXPECT_FALSE(log.Has(line)) << line << "\n" << testing::PrintToString(log.Lines());
        if (c.padTables > 0) {
            EXPECT_EQ(ReadRows(check->copy, "items"), ReadRows(database, "items")) << "a table defined on a page kept";
        }
    }
}

namespace {

// The owner of one scan's parsers: the checks it keeps are shared by every parser it runs.
class OneScan : public IParserOwner {
public:
    explicit OneScan(std::filesystem::path work) : m_work(std::move(work)) {}
    DatabaseChecks* CheckedDatabases() override { return &m_checks; }

private:
    std::filesystem::path m_work;
    DatabaseChecks m_checks{[this] { return m_work; }};
};

}  // namespace

// A database that several parsers of one scan open is checked, and rebuilt when damaged, once:
// the check of every later open is the first one's (the log names the damage once), while an
// owner that keeps no checks has each open check afresh. Every open reads the rebuilt copy.
TEST(DatabaseCheck, ADatabaseIsCheckedOncePerScan) {
    TempDir dir;
    const auto database = dir / "items.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, Schema()));
    OverwriteItemsRoot(database);
    struct Case {
        const char* what;
        bool keepsChecks;
        size_t checks;  // the times the damage is told over three opens
    };
    const Case cases[] = {{"one scan's owner", true, 1}, {"an owner that keeps no checks", false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work;
        OneScan scan(work.Path());
        IParserOwner plain;
        IParserOwner* owner = c.keepsChecks ? static_cast<IParserOwner*>(&scan) : &plain;
        EngineLogCapture log;
        for (int open = 0; open < 3; ++open) {
            AffinityCarver parser(owner, AffinityCarver::Acceptance::Everything,
                                  [](const AffinityCarver&, const CarvedRecord&, int64_t) {});
            ASSERT_TRUE(parser.OpenDatabase(database.string(), false));
            EXPECT_EQ(parser.CountRows("items", ""), kItems)
                << "open " << open << " reads the copy";
        }
        EXPECT_EQ(log.Count("items.db is damaged"), c.checks) << testing::PrintToString(log.Lines());
    }
}
