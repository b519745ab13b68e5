#include "QueryGuard.h"

#include "AffinityCarver.h"
#include "CHandles.h"
#include "DatabaseSchema.h"
#include "EngineLogCapture.h"
#include "GuardedQueries.h"
#include "PhoneDatabaseBuilder.h"
#include "ProcessCost.h"
#include "SqlHelpers.h"
#include "TempDir.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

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
        std::atomic<bool> stop{false};
        SqliteDb db = Guarded({&stop, c.bytes, "guarded.db"});
        ASSERT_TRUE(db);
        sqlite3* raw = db.get();
        EngineLogCapture log;
        std::thread stopper;
        if (c.stopFromAnotherThread) stopper = std::thread([&] { stop.store(true); });
        Watchdog watchdog([raw] { sqlite3_interrupt(raw); });
        const int first = FirstStep(raw, c.sql);
        // A stop that comes before the query (of a common table expression) is prepared refuses
        // its preparation.
        EXPECT_TRUE(first == c.firstStep || (c.stopFromAnotherThread && first == SQLITE_AUTH)) << sqlite3_errmsg(raw);
        if (stopper.joinable()) stopper.join();
        EXPECT_FALSE(watchdog.Finish()) << "the query ran until the watchdog interrupted it";
        EXPECT_EQ(log.Has("guarded.db: the query " + std::string(c.sql) + " is cut"), c.cut)
            << testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Lines().size(), c.cut ? 1u : 0u);
        EXPECT_EQ(FirstStep(raw, kCounted), c.cut ? SQLITE_INTERRUPT : c.stopFromAnotherThread ? SQLITE_AUTH : SQLITE_ROW);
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

namespace {

// How a query ended: SQLite's last result code, its message, and the rows it gave before.
struct Outcome {
    int rc = SQLITE_OK;
    std::string message;
    int rows = 0;
};

Outcome RunToTheEnd(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return {sqlite3_errcode(db), sqlite3_errmsg(db)};
    SqliteStmt st(raw);
    Outcome outcome;
    while ((outcome.rc = sqlite3_step(raw)) == SQLITE_ROW) ++outcome.rows;
    if (outcome.rc != SQLITE_DONE) outcome.message = sqlite3_errmsg(db);
    return outcome;
}

void Exec(sqlite3* db, const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
}

// A text of 1 MB of one letter, made anew for each row of a table with an `id` (a value of the
// row, so that SQLite does not make it once for all).
const std::string kMegabyte = "printf('%.*c', 1000000 + 0 * id, 'a')";
// `length` letters, the last one a "b": within kMegabyte, each letter starts a match that fails
// only at the end.
std::string Needle(int length) { return "printf('%.*c', " + std::to_string(length - 1) + ", 'a') || 'b'"; }
// The same as a LIKE pattern: "%aaa...ab".
std::string Pattern(int length) { return "'%' || " + Needle(length - 1); }

// t: `rows` rows of an id.
std::string RowsOfT(int rows) {
    return "CREATE TABLE t(id INTEGER PRIMARY KEY, x); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
           "WHERE i < " + std::to_string(rows) + ") INSERT INTO t(id) SELECT i FROM c";
}

// Views n0 ... n<depth> of `columns` columns over t, each naming the one below twice.
std::vector<std::string> NestedViews(int depth, int columns) {
    std::vector<std::string> views;
    for (int d = 0; d <= depth; ++d) {
        std::string list;
        for (int c = 0; c < columns; ++c)
            list += (c ? ", " : "") + (d ? "a.c" + std::to_string(c) : std::string("x")) + " AS c" + std::to_string(c);
        views.push_back("CREATE VIEW n" + std::to_string(d) + " AS SELECT " + list + " FROM " +
                        (d ? "n" + std::to_string(d - 1) + " a, n" + std::to_string(d - 1) + " b" : std::string("t")));
    }
    return views;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// A function that takes long for each row, in a generated column or in a view, no longer holds
// a step, nor the scan: a LIKE whose pattern is longer than any real one (its cost is the
// pattern's length times the value's) is refused at once; a replace or an instr in 1 MB, a tenth
// of a second each, is cut when the steps of the connection have taken the time they call for,
// told once. Before, each row took its time and nothing ended them.
TEST(QueryGuard, SlowFunctionsInAGeneratedColumnOrAViewEndInBoundedTime) {
    struct Case {
        const char* what;
        std::string definition;  // of g, read from t
        int rc;
        const char* told;  // in SQLite's message, or in the log
    };
    // The rows are written before the column is declared, as SQLite would compute it for each.
    const std::string generated = "CREATE TABLE g(id INTEGER PRIMARY KEY); INSERT INTO g(id) SELECT id FROM t; "
                                  "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = "
                                  "'CREATE TABLE g(id INTEGER PRIMARY KEY, g AS (' || %Q || ') VIRTUAL)' WHERE name = 'g'";
    const std::string view = "CREATE VIEW g AS SELECT id, %E AS g FROM t";
    auto with = [](std::string sql, const std::string& expression) {
        if (const size_t at = sql.find("%E"); at != std::string::npos) return sql.replace(at, 2, expression);
        std::string quoted = "'";
        for (char ch : expression) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        return sql.replace(sql.find("%Q"), 2, quoted + "'");
    };
    const std::string like = kMegabyte + " LIKE " + Pattern(1000);
    const std::string replace = "length(replace(" + kMegabyte + ", " + Needle(2000) + ", ''))";
    const std::string instr = "instr(" + kMegabyte + ", " + Needle(2000) + ")";
    const Case cases[] = {
        {"a generated column of a LIKE of a long pattern", with(generated, like), SQLITE_ERROR,
         "LIKE or GLOB pattern too complex"},
        {"a view of a LIKE of a long pattern", with(view, like), SQLITE_ERROR, "LIKE or GLOB pattern too complex"},
        {"a generated column of a slow replace", with(generated, replace), SQLITE_INTERRUPT,
         "guarded.db: the query SELECT g FROM g is cut: the queries on this database ran for more than 1.00 s"},
        {"a view of a slow instr", with(view, instr), SQLITE_INTERRUPT,
         "guarded.db: the query SELECT g FROM g is cut: the queries on this database ran for more than 1.00 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "guarded.db", {RowsOfT(500), c.definition}));
        std::atomic<bool> stop{false};
        SqliteDb db = Guarded({&stop, 4096, "guarded.db", std::chrono::seconds(1)}, dir / "guarded.db");
        ASSERT_TRUE(db);
        EngineLogCapture log;
        Watchdog watchdog([raw = db.get()] { sqlite3_interrupt(raw); });
        const Outcome outcome = RunToTheEnd(db.get(), "SELECT g FROM g");
        EXPECT_FALSE(watchdog.Finish()) << "the query ran until the watchdog interrupted it";
        EXPECT_EQ(outcome.rc, c.rc) << outcome.message;
        EXPECT_TRUE(outcome.message.find(c.told) != std::string::npos || log.Has(c.told))
            << outcome.message << testing::PrintToString(log.Lines());
        EXPECT_LE(log.Lines().size(), 1u) << testing::PrintToString(log.Lines());
    }
}

// A stop ends a statement at once wherever it is: inside one step that reads row after row, each
// seconds long (a LIKE of as long a pattern as is let through, in 4 MB), with no look of SQLite's
// progress handler between them, and inside the
// preparation of a query of views that name each other, nested so deep that SQLite works for
// seconds before its first step. Before, the step ran on to its end, a look of the handler, a
// minute later, and the preparation to its end.
TEST(QueryGuard, AStopEndsOneLongStepAndAPreparationAtOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> setup;
        std::string query;
        int rc;
    };
    std::vector<std::string> nested = NestedViews(9, 100);
    nested.insert(nested.begin(), RowsOfT(1));
    const Case cases[] = {
        {"one step", {RowsOfT(100), "CREATE VIEW slow AS SELECT underway() AND printf('%.*c', 4000000 + 0 * id, 'a') LIKE " +
                                        Pattern(kLikePattern) + " AS g FROM t"},
         "SELECT count(*) FROM slow WHERE g", SQLITE_INTERRUPT},
        {"a preparation", nested, "SELECT c0 FROM n9", SQLITE_AUTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{false}, underway{false};
        SqliteDb db = Guarded({&stop, 4 << 20, "guarded.db"});
        ASSERT_TRUE(db);
        // The step tells that it runs; the preparation shows in the memory SQLite takes.
        ASSERT_EQ(sqlite3_create_function_v2(
                      db.get(), "underway", 0, SQLITE_UTF8, &underway,
                      [](sqlite3_context* context, int, sqlite3_value**) {
                          static_cast<std::atomic<bool>*>(sqlite3_user_data(context))->store(true);
                          sqlite3_result_int(context, 1);
                      },
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        for (const std::string& sql : c.setup) ASSERT_NO_FATAL_FAILURE(Exec(db.get(), sql));
        const sqlite3_int64 before = sqlite3_memory_used();
        std::thread stopper([&] {
            for (int i = 0; i < 60000 && !underway && sqlite3_memory_used() < before + (8 << 20); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stop.store(true);
        });
        Watchdog watchdog([raw = db.get()] { sqlite3_interrupt(raw); });
        const Outcome outcome = RunToTheEnd(db.get(), c.query);
        stopper.join();
        EXPECT_FALSE(watchdog.Finish()) << "the query ran until the watchdog interrupted it";
        EXPECT_EQ(outcome.rc, c.rc) << outcome.message;
    }
}

// Views of a backup's database that, with the views they name, expand further than any real view
// does are not read: SQLite copies a view's query for each name of it before it could be stopped,
// so a query that names one fails at once (and its columns, which the schema check reads, are
// not made), told once; views of a real size are read as before. Before, views nested 14 deep of
// 100 columns (a file of some 40 KB) took seconds and a gigabyte before the first step, and so
// did the schema check of a table entry whose text is such a view.
TEST(QueryGuard, ViewsThatExpandPastAnyRealViewAreNotRead) {
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        std::string query;  // empty: the schema check
        bool read;
    };
    std::string ctes = "CREATE VIEW zz AS WITH c0 AS (SELECT x AS a, x AS b FROM t)";
    for (int d = 1; d <= 17; ++d)
        ctes += ", c" + std::to_string(d) + " AS (SELECT p.a AS a, q.b AS b FROM c" + std::to_string(d - 1) + " p, c" +
                std::to_string(d - 1) + " q)";
    ctes += " SELECT * FROM c17";
    const std::vector<std::string> nested = Joined({RowsOfT(3)}, NestedViews(14, 100));
    const Case cases[] = {
        {"views nested 14 deep of 100 columns", Joined(nested, {"CREATE VIEW message AS SELECT * FROM n14"}),
         "SELECT * FROM message", false},
        {"a table entry whose text is such a view",
         Joined(nested, {"PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', 'zz', 'zz', 0, "
                         "'CREATE VIEW zz AS SELECT * FROM n14')"}),
         "", false},
        {"a table entry whose text is a view of common table expressions nested 17 deep",
         {RowsOfT(3), "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table', 'zz', 'zz', 0, '" + ctes + "')"},
         "", false},
        {"views of a real schema",
         {RowsOfT(3), "CREATE TABLE u(id INTEGER PRIMARY KEY, t_id, y)", "INSERT INTO u VALUES(1, 1, 'one'), (2, 3, 'three')",
          "CREATE VIEW joined AS SELECT t.id, u.y FROM t JOIN u ON u.t_id = t.id",
          "CREATE VIEW named AS SELECT j.*, k.y AS again FROM joined j LEFT JOIN joined k USING (id) WHERE j.y <> ''"},
         "SELECT * FROM named", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "sms.db", c.statements));
        EngineLogCapture log;
        sqlite3_memory_highwater(1);
        std::atomic<bool> stop{false};
        Watchdog watchdog([&stop] { stop.store(true); });
        SqliteDb db = OpenReadOnlyDatabase((dir / "sms.db").string(), WalLog::kIgnore, {}, nullptr, &stop);
        ASSERT_TRUE(db);
        if (c.query.empty()) {
            EXPECT_FALSE(ReadSchemaEntries(db.get()).empty());
        } else {
            const Outcome outcome = RunToTheEnd(db.get(), c.query);
            EXPECT_EQ(outcome.rc, c.read ? SQLITE_DONE : SQLITE_ERROR) << outcome.message;
            EXPECT_EQ(outcome.rows, c.read ? 2 : 0);
        }
        EXPECT_FALSE(watchdog.Finish()) << "the query ran until the watchdog stopped it";
        EXPECT_LT(sqlite3_memory_highwater(0), 64 << 20) << "bytes SQLite held at once";
        EXPECT_EQ(log.Count("sms.db: its view "), c.read ? 0u : 1u) << testing::PrintToString(log.Lines());
    }
}

// A sort holds no more room on disk, nor memory, than its database's bytes call for: a view of
// 300 MB of rows sorted by a query fills its temporary files up to the bound and is cut there as
// a full disk, told once, also when the file's header suggests a cache of gigabytes (which SQLite
// would fill before it writes any). Before, the sort wrote all 300 MB, or held them in memory.
TEST(QueryGuard, ASortHoldsNoMoreRoomOrMemoryThanItsFileCallsFor) {
    struct Case {
        const char* what;
        std::vector<std::string> header;
        int pageSize;
    };
    const Case cases[] = {
        {"a sort of 300 MB", {}, 4096},
        {"the same, the header suggesting a cache of 64 GB", {"PRAGMA default_cache_size=1000000"}, 65536},
    };
    const std::string big = "CREATE VIEW big AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                            "WHERE x < 1500) SELECT x, zeroblob(200000) AS b FROM c";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(dir / "sms.db", Joined(c.header, {RowsOfT(3), big}), c.pageSize));
        SqliteDb db = OpenReadOnlyDatabase((dir / "sms.db").string(), WalLog::kIgnore);
        ASSERT_TRUE(db);
        EngineLogCapture log;
        processcost::CostWatch cost;
        sqlite3_memory_highwater(1);
        const Outcome outcome = RunToTheEnd(db.get(), "SELECT x, b FROM big ORDER BY x DESC");
        EXPECT_EQ(outcome.rc, SQLITE_FULL) << outcome.message;
        EXPECT_LT(cost.WrittenBytes(), kBaseTemp + 16 * processcost::kMiB);
        EXPECT_LT(sqlite3_memory_highwater(0), 64 << 20) << "bytes SQLite held at once";
        EXPECT_EQ(log.Count("sms.db: the query SELECT x, b FROM big ORDER BY x DESC is cut: its temporary files "
                            "would hold more than"),
                  1u)
            << testing::PrintToString(log.Lines());
    }
}

// A collation SQLite does not know, on a column or on an index of a backup's database, compares
// as plain bytes (as BINARY does), told once: the table is counted through the index, sorted,
// searched and joined on the column. Before, each of these queries failed ("no such collation
// sequence"), and a parser lost the table's rows.
TEST(QueryGuard, AnUnknownCollationComparesAsPlainBytes) {
    struct Case {
        const char* query;
        const char* answer;
    };
    const Case cases[] = {
        {"SELECT count(*) FROM n", "3"},
        {"SELECT group_concat(id) FROM (SELECT id FROM m ORDER BY text)", "3,2,1"},
        {"SELECT group_concat(id) FROM m WHERE text = 'b'", "1"},
        {"SELECT count(*) FROM m JOIN n ON m.text = n.text", "2"},
    };
    TempDir dir;
    // Made with a collation SQLite knows, then declared with one it does not.
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        dir / "sms.db", {"CREATE TABLE m(id INTEGER PRIMARY KEY, text TEXT COLLATE nocase)",
                         "INSERT INTO m VALUES(1, 'b'), (2, 'a'), (3, 'B')", "CREATE TABLE n(id INTEGER PRIMARY KEY, text TEXT)",
                         "CREATE INDEX byText ON n(text COLLATE nocase)", "INSERT INTO n VALUES(1, 'a'), (2, 'b'), (3, 'c')",
                         "PRAGMA writable_schema=ON", "UPDATE sqlite_master SET sql = replace(sql, 'nocase', 'madeup')"}));
    EngineLogCapture log;
    SqliteDb db = OpenReadOnlyDatabase((dir / "sms.db").string(), WalLog::kIgnore);
    ASSERT_TRUE(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        SqliteStmt st = PrepareStatement(db.get(), c.query);
        ASSERT_TRUE(st) << sqlite3_errmsg(db.get());
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW) << sqlite3_errmsg(db.get());
        const unsigned char* answer = sqlite3_column_text(st.get(), 0);
        EXPECT_STREQ(answer ? reinterpret_cast<const char*>(answer) : "", c.answer);
    }
    EXPECT_EQ(log.Count("sms.db: the collation madeup is unknown to SQLite; text it orders is read in plain byte order"), 1u)
        << testing::PrintToString(log.Lines());
}

// The carver's look at a table's live rows (to drop carved copies of them) hands out what a live
// read does, and is held to what the database may (rule G13): a table of 400 rows stored before
// a column was added with a default of 1 MiB is looked at up to that bound, told, and carved all
// the same. Before, the look took the default for every row, 400 MiB from a file of 2 MiB, unbounded
// but by the time budget.
TEST(QueryGuard, TheCarversLookAtTheLiveRowsHandsOutNoMoreThanTheDatabaseHolds) {
    TempDir dir;
    const auto file = dir / "t.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        file, {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)",
               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) "
               "INSERT INTO t SELECT x, 'row ' || x FROM c",
               "ALTER TABLE t ADD COLUMN note TEXT DEFAULT '" + std::string(size_t(1) << 20, 'n') + "'"}));
    EngineLogCapture log;
    IParserOwner owner;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity, [](const AffinityCarver&, const CarvedRecord&, int64_t) {});
    carver.SetDropLiveCopies(true);
    ASSERT_TRUE(carver.OpenDatabase(file.string(), false));
    EXPECT_TRUE(carver.ScanTable("t"));
    EXPECT_TRUE(log.Has("t.db is read only in part: the read of table t stops after")) << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Has("bytes the database may hand out")) << testing::PrintToString(log.Lines());
}
