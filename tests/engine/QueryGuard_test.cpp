#include "QueryGuard.h"

#include "CHandles.h"
#include "EngineLogCapture.h"
#include "SqlHelpers.h"
#include "TempDir.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

constexpr const char* kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c";
// Some two million steps: well within the budget of any database.
constexpr const char* kCounted =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) SELECT count(*) FROM c";

// The first step of the query: SQLite's result code.
int FirstStep(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return sqlite3_errcode(db);
    SqliteStmt st(raw);
    return sqlite3_step(raw);
}

}  // namespace

// Every statement on a guarded connection ends: a query that runs past the work the database's
// bytes call for is cut, with one log line that names it, and so is every later query that
// runs long; a stop ends a query that the budget would let run on, without a log line; a value
// longer than the database is refused. A query within the budget runs as before.
TEST(QueryGuard, EveryQueryEndsWithinItsBudgetOrAtAStop) {
    struct Case {
        const char* what;
        uint64_t bytes;
        const char* sql;
        bool stopFromAnotherThread;
        int firstStep;
        bool cut;  // the budget is spent: logged, and a later long query is cut too
    };
    const Case cases[] = {
        {"a query within the budget", 4096, kCounted, false, SQLITE_ROW, false},
        {"an endless query", 4096, kEndless, false, SQLITE_INTERRUPT, true},
        {"an endless query on a large database, stopped", uint64_t(1) << 40, kEndless, true, SQLITE_INTERRUPT,
         false},
        {"a value longer than the database", 4096, "SELECT length(randomblob(3000000))", false, SQLITE_TOOBIG,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
        SqliteDb db(raw);
        std::atomic<bool> stop{false};
        ASSERT_TRUE(GuardQueries(raw, {&stop, c.bytes, "guarded.db"}));
        EngineLogCapture log;
        std::thread stopper;
        if (c.stopFromAnotherThread) stopper = std::thread([&] { stop.store(true); });
        Watchdog watchdog([raw] { sqlite3_interrupt(raw); });
        EXPECT_EQ(FirstStep(raw, c.sql), c.firstStep) << sqlite3_errmsg(raw);
        if (stopper.joinable()) stopper.join();
        EXPECT_FALSE(watchdog.Finish()) << "the query ran until the watchdog interrupted it";
        EXPECT_EQ(log.Has("guarded.db: the query " + std::string(c.sql) + " is cut"), c.cut)
            << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Lines().size(), c.cut ? 1u : 0u);
        EXPECT_EQ(FirstStep(raw, kCounted), c.cut || c.stopFromAnotherThread ? SQLITE_INTERRUPT : SQLITE_ROW);
    }
}

// The budget follows the bytes a database file holds, not its length: a file made a terabyte
// long by a hole (zeros, as a sparse file's are) gives an endless query no more room than its
// own few pages do, so the query is cut, not left to run until a stop.
TEST(QueryGuard, TheHolesOfASparseFileAddNothingToTheBudget) {
    TempDir dir;
    const std::string path = (dir / "sparse.db").string();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        SqliteDb db(raw);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    std::filesystem::resize_file(path, uint64_t(1) << 40);
    EngineLogCapture log;
    SqliteDb db = OpenReadOnlyDatabase(path, WalLog::kIgnore);
    ASSERT_TRUE(db);
    EXPECT_LT(OpenedDatabaseBytes(db.get()), uint64_t(1) << 20);
    Watchdog watchdog([raw = db.get()] { sqlite3_interrupt(raw); });
    EXPECT_EQ(FirstStep(db.get(), kEndless), SQLITE_INTERRUPT);
    EXPECT_FALSE(watchdog.Finish()) << "the query ran until the watchdog interrupted it";
    EXPECT_TRUE(log.Has("sparse.db: the query " + std::string(kEndless) + " is cut")) << testing::PrintToString(log.Lines());
}
