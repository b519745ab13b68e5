// What the private copy of a damaged database holds, and what bounds it: only the schema
// entries SQLite parsed decide which names it holds; each table is bounded by the rows it
// holds, a row's absent columns counted at their declared defaults, and the whole copy by the
// bytes the original holds in data.
#include "CheckDatabaseAt.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "PhoneDatabaseBuilder.h"
#include "ProcessCost.h"
#include "SqlHelpers.h"
#include "TablePages.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::shared_ptr<const DatabaseCheckResult> Check(const fs::path& database, const fs::path& work) {
    return CheckDatabaseAt(database, work, "sms.db");
}

int32_t RowsOf(const fs::path& database, const std::string& table) {
    SqliteDb db = OpenReadOnlyDatabase(database.string(), WalLog::kIgnore);
    return TryCountRows(db.get(), table, "").value_or(-1);
}

// message: 600 rows over some 20 leaves; handle: 14 rows.
std::vector<std::string> Messages() {
    return {"CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT, country TEXT)",
            "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, text TEXT, handle_id INTEGER, date INTEGER)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 600) "
            "INSERT INTO message SELECT x, 'message ' || x || printf(' %060d', x), x % 14 + 1, 700000000 + x FROM c",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 14) "
            "INSERT INTO handle SELECT x, '+1415555' || printf('%04d', x), 'us' FROM c"};
}

// A schema entry of no b-tree, listed after every other one.
std::string ExtraEntry(const std::string& name, const std::string& sql) {
    std::string quoted;
    for (char c : sql) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', '" + name + "', '" + name + "', 0, '" +
           quoted + "')";
}

// sms.db as Messages() writes it, the statements applied, a leaf of message overwritten.
fs::path DamagedMessages(const TempDir& dir, const std::vector<std::string>& statements) {
    const fs::path database = dir / "sms.db";
    EXPECT_TRUE(PhoneDatabaseBuilder::Build(database, Messages()));
    const TablePages pages = ReadTablePages(database, "message");
    EXPECT_GE(pages.leaves.size(), 10u);
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(database, statements));
    OverwritePage(database, pages, pages.leaves[pages.leaves.size() / 2].page);
    return database;
}

}  // namespace

// An entry SQLite passed over takes no name from the copy: an extra entry whose text makes a
// virtual table named like a real table (SQLite has that name already, so it parses the entry
// as nothing) leaves the real table in the copy with every row, and the entry makes nothing.
// Before, the real table was left out of the copy as "a virtual table's", and every message of
// a damaged sms.db lost its phone number.
TEST(DatabaseCopy, AnEntrySQLitePassedOverTakesNoNameFromTheCopy) {
    const std::pair<const char*, std::string> cases[] = {
        {"a full-text table", "CREATE VIRTUAL TABLE handle USING fts4(id)"},
        {"a table of a module SQLite does not have", "CREATE VIRTUAL TABLE handle USING madeup(id)"},
    };
    for (const auto& [what, sql] : cases) {
        SCOPED_TRACE(what);
        TempDir dir;
        const fs::path database = DamagedMessages(dir, {ExtraEntry("zz_x", sql)});
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        EXPECT_EQ(RowsOf(check->copy, "handle"), 14) << testing::PrintToString(log.Lines());
        EXPECT_EQ(RowsOf(check->copy, "zz_x"), -1) << "the entry SQLite passed over makes nothing";
        EXPECT_FALSE(log.Has("table handle is not made")) << testing::PrintToString(log.Lines());
    }
}

namespace {

constexpr int kJoinRows = 20000, kAddedColumns = 24;

// A join table of short rows written before columns were added to it, as phones add them: the
// copy writes each added column's default into every row.
std::vector<std::string> JoinTableWithAddedColumns() {
    std::vector<std::string> sql = {
        "CREATE TABLE chat_message_join(chat_id INTEGER, message_id INTEGER)",
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(kJoinRows) +
            ") INSERT INTO chat_message_join SELECT x % 7, x FROM c"};
    for (int i = 0; i < kAddedColumns; ++i)
        sql.push_back("ALTER TABLE chat_message_join ADD COLUMN added_" + std::to_string(i) + " INTEGER DEFAULT 0");
    return sql;
}

// 40 short rows whose table then gains a column with a constant default of 400 KB.
std::vector<std::string> LargeDefault() {
    return {"CREATE TABLE big(a INTEGER PRIMARY KEY, b TEXT)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40) "
            "INSERT INTO big SELECT x, 'b' || x FROM c",
            "ALTER TABLE big ADD COLUMN c TEXT DEFAULT '" + std::string(400000, 'x') + "'"};
}

// 2,000 rows of 16 numbers stored in columns whose declared type then becomes TEXT: the copy
// stores each number as text, more than twice the bytes the rows hold.
std::vector<std::string> NumbersInTextColumns() {
    std::string columns, values, texts;
    for (int c = 0; c < 16; ++c) {
        columns += ", n" + std::to_string(c);
        values += ", x * 1.2345678901234567e300";
        texts += ", n" + std::to_string(c) + " TEXT";
    }
    return {"CREATE TABLE numbers(id INTEGER PRIMARY KEY" + columns + ")",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
            "INSERT INTO numbers SELECT x" + values + " FROM c",
            "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'CREATE TABLE numbers(id INTEGER PRIMARY KEY" +
                texts + ")' WHERE name = 'numbers'"};
}

}  // namespace

// The copy's bound is per table, and counts a row's declared defaults as its own bytes: a table
// whose rows would take more than the copy may hold (a default of 400 KB in each of 40 rows), or
// more than twice the bytes they hold (numbers the copy turns to text), is left out alone, told;
// every other table is kept, a join table whose rows lack 24 added columns among them (its rows
// take three times their stored bytes in the copy, well within what their defaults count for).
// Before, the whole copy was refused when it would pass twice the original's size.
TEST(DatabaseCopy, ATableOverItsBoundIsLeftOutAlone) {
    struct Case {
        const char* what;
        std::vector<std::string> table;
        const char* leftOut;
        const char* logged;
    };
    const Case cases[] = {
        {"a default of 400 KB in each of 40 rows", LargeDefault(), "big",
         "table big is left out: its rows would make the copy pass 2 times the data the original holds"},
        {"numbers the copy turns to text", NumbersInTextColumns(), "numbers",
         "table numbers is left out: its rows would make it pass 2 times the bytes they hold in the original"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> statements = JoinTableWithAddedColumns();
        statements.insert(statements.end(), c.table.begin(), c.table.end());
        const fs::path database = DamagedMessages(dir, statements);
        const int32_t messages = RowsOf(database, "message");  // SQLite's read stops at the damage
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
        EXPECT_GT(RowsOf(check->copy, "message"), 500) << messages;
        EXPECT_EQ(RowsOf(check->copy, "handle"), 14);
        EXPECT_EQ(RowsOf(check->copy, "chat_message_join"), kJoinRows);
        EXPECT_EQ(RowsOf(check->copy, c.leftOut), -1);
        EXPECT_TRUE(log.Has(c.logged)) << testing::PrintToString(log.Lines());
        EXPECT_LE(fs::file_size(check->copy), 2 * fs::file_size(database) + 64 * 4096);
    }
}

namespace {

constexpr int kItems = 3000, kIndexes = 200;

// items: 3,000 rows; 200 indexes on it whose b-trees hold nothing (made on an empty table of the
// same columns, then named items's), which the copy fills each with every row.
std::vector<std::string> ItemsWithEmptyIndexes() {
    std::vector<std::string> sql = {
        "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER)",
        "CREATE TABLE empty(id INTEGER PRIMARY KEY, name TEXT, n INTEGER)",
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(kItems) +
            ") INSERT INTO items SELECT x, 'item ' || x || printf(' %020d', x), x % 100 FROM c"};
    for (int i = 0; i < kIndexes; ++i)
        sql.push_back("CREATE INDEX by_" + std::to_string(i) + " ON empty(name, n)");
    sql.push_back("PRAGMA writable_schema=ON; UPDATE sqlite_master SET tbl_name = 'items', "
                  "sql = replace(sql, 'ON empty', 'ON items') WHERE type = 'index'");
    return sql;
}

}  // namespace

// The copy's bounds count the bytes the original holds in data, not its length: a database
// whose file is 1 TiB long, sparse, with a few hundred KB of data (a table of 3,000 rows and 200
// empty indexes on it, one leaf of the table damaged) gets a copy of at most twice its data, the
// table whole, and the indexes it has room for; the log tells how many were left out. Before,
// the copy's page limit followed the file's length, and it wrote every index in full.
TEST(DatabaseCopy, TheBoundsOfACopyCountTheDataASparseFileHolds) {
    TempDir dir;
    const fs::path original = dir / "original.db", database = dir / "sms.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(original, ItemsWithEmptyIndexes()));
    fs::copy_file(original, database);
    const TablePages pages = ReadTablePages(database, "items");
    ASSERT_GE(pages.leaves.size(), 10u);
    const TableLeafPage& damaged = pages.leaves[pages.leaves.size() / 2];
    OverwritePage(database, pages, damaged.page);
    crafted::GrowSparse(database, uint64_t{1} << 40);
    const uint64_t holds = processcost::Allocated(database);
    ASSERT_LT(holds, uint64_t{8} << 20);

    EngineLogCapture log;
    const auto check = Check(database, dir.Path());
    ASSERT_FALSE(check->copy.empty()) << testing::PrintToString(log.Lines());
    EXPECT_LE(fs::file_size(check->copy), 2 * holds + 64 * 4096) << "the database holds " << holds << " bytes";
    EXPECT_EQ(RowsOf(check->copy, "items"), kItems - int32_t(damaged.cells));
    EXPECT_TRUE(log.Has("indexes are left out: they would make the copy pass 2 times the data the original holds"))
        << testing::PrintToString(log.Lines());
}
