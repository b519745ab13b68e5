#include "QueryWatcher.h"

#include "CHandles.h"
#include "EngineLogCapture.h"
#include "GuardedQueries.h"
#include "QueryGuard.h"
#include "ScanLedger.h"
#include "SqlHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// A clock the test moves, and a watcher on it that looks only when the test (or a query, through
// the functions of Watched) tells it to.
class FakeTime {
public:
    void Pass(std::chrono::milliseconds time) { m_now.fetch_add(std::chrono::nanoseconds(time).count()); }
    const std::shared_ptr<QueryWatcher>& Watcher() const { return m_watcher; }

private:
    std::atomic<int64_t> m_now{int64_t(1) << 40};
    const std::shared_ptr<QueryWatcher> m_watcher = std::make_shared<QueryWatcher>(
        [this] { return QueryWatcher::Clock::time_point(std::chrono::nanoseconds(m_now.load())); });
};

// A connection watched by `time`'s watcher, whose queries can move that clock inside a step
// (pass(ms)) and have the watcher look (look()).
SqliteDb Watched(QueryBounds bounds, FakeTime& time) {
    bounds.watcher = time.Watcher();
    SqliteDb db = Guarded(std::move(bounds));
    const auto add = [&](const char* name, int arguments, void (*function)(sqlite3_context*, int, sqlite3_value**)) {
        return sqlite3_create_function_v2(db.get(), name, arguments, SQLITE_UTF8, &time, function, nullptr, nullptr,
                                          nullptr) == SQLITE_OK;
    };
    const bool added =
        db && add("pass", 1,
                  [](sqlite3_context* context, int, sqlite3_value** values) {
                      static_cast<FakeTime*>(sqlite3_user_data(context))
                          ->Pass(std::chrono::milliseconds(sqlite3_value_int(values[0])));
                      sqlite3_result_int(context, 1);
                  }) &&
        add("look", 0, [](sqlite3_context* context, int, sqlite3_value**) {
            static_cast<FakeTime*>(sqlite3_user_data(context))->Watcher()->Look();
            sqlite3_result_int(context, 1);
        });
    return added ? std::move(db) : SqliteDb();
}

// A query of a hundred rows that makes these calls at its 50th, inside its one step, and goes on.
std::string CallingWithin(const std::string& calls) {
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100) SELECT count(*) FROM c "
           "WHERE x <> 50 OR (" + calls + ")";
}

// The steps SQLite runs in the first step of that query on a connection of no bounds whose look()
// interrupts it.
uint64_t StepsOf(const std::string& query) {
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    SqliteDb db(raw);
    const auto one = [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, 1); };
    sqlite3_create_function_v2(raw, "pass", 1, SQLITE_UTF8, nullptr, one, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        raw, "look", 0, SQLITE_UTF8, raw,
        [](sqlite3_context* context, int, sqlite3_value**) {
            sqlite3_interrupt(static_cast<sqlite3*>(sqlite3_user_data(context)));
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr, nullptr);
    SqliteStmt st = PrepareStatement(raw, query.c_str());
    if (st) sqlite3_step(st.get());
    return st ? uint64_t(sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_VM_STEP, 0)) : 0;
}

}  // namespace

// The watcher charges a connection the time its steps took, and nothing else; and every
// connection has a floor of time of its own, which the scan's common part cannot take: a look
// inside the honest query of a database under 1 MiB, after crafted databases have spent the
// common part, does not cut it, nor does a look that finds a query that has just begun after a
// long wait outside any step; a step longer than the budget is cut when a look finds it, and one
// that ended between looks is charged its own time, so the next query is cut. A cut tells the
// steps its queries really ran, and the time they call for. Before, the database's part was 0 s
// under 1 MiB and a look charged the whole time since the previous look to a connection it found
// inside a step (and nothing to a step it did not find), so the honest queries were cut and the
// step that ended between looks was not.
TEST(QueryWatcher, ChargesTheTimeInsideStepsAndEveryConnectionKeepsAFloor) {
    struct Case {
        const char* what;
        uint64_t bytes;
        bool commonSpent;   // on a scan's ledger whose common time is spent; else 1 s of its own
        int idleMs;         // the time that passes outside any step before the query
        const char* calls;  // within the query (CallingWithin)
        bool lookAfter;     // a look after the query, outside any step
        int firstStep;
        bool cut;  // told, and a later query is cut at its first look
    };
    const Case cases[] = {
        {"a database of 64 KiB after the common part is spent, looked at inside its honest query", 64 << 10, true, 0,
         "pass(20) AND look()", false, SQLITE_ROW, false},
        {"a database of no known bytes after the common part is spent, looked at inside its honest query", 0, true, 0,
         "pass(100) AND look()", false, SQLITE_ROW, false},
        {"a look that finds a query just begun, after a long wait outside any step", 4096, false, 10'000,
         "pass(1) AND look()", false, SQLITE_ROW, false},
        {"a step longer than the budget, looked at inside it", 4096, false, 0, "pass(1500) AND look()", false,
         SQLITE_INTERRUPT, true},
        {"a step longer than the budget that ended between looks", 4096, false, 0, "pass(1500)", true, SQLITE_ROW,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTime time;
        std::atomic<bool> stop{false};
        const auto ledger = std::make_shared<ScanLedger>(ScanLedger::Amount{kBaseSteps, std::chrono::nanoseconds(0)});
        SqliteDb db = Watched(c.commonSpent ? QueryBounds{&stop, c.bytes, "guarded.db", {}, ledger}
                                            : QueryBounds{&stop, c.bytes, "guarded.db", std::chrono::seconds(1)},
                              time);
        ASSERT_TRUE(db);
        sqlite3* raw = db.get();
        EngineLogCapture log;
        time.Watcher()->Look();
        time.Pass(std::chrono::milliseconds(c.idleMs));
        EXPECT_EQ(FirstStep(raw, CallingWithin(c.calls).c_str()), c.firstStep) << sqlite3_errmsg(raw);
        if (c.lookAfter) time.Watcher()->Look();
        EXPECT_EQ(FirstStep(raw, kCounted), c.cut ? SQLITE_INTERRUPT : SQLITE_ROW) << sqlite3_errmsg(raw);
        EXPECT_EQ(log.Lines().size(), c.cut ? 1u : 0u) << testing::PrintToString(log.Lines());
        if (!c.cut || log.Lines().empty()) continue;
        // The steps of the query that ran first, to its row or to the look that cut it, and 1 s
        // with kTimePerStep for each.
        const uint64_t steps = StepsOf(CallingWithin(c.calls));
        char budget[32];
        std::snprintf(budget, sizeof budget, "%.2f", 1 + double(steps) * 1e-6 * double(kTimePerStep.count()));
        EXPECT_TRUE(log.Has("ran for more than " + std::string(budget) + " s, the time its 4096 bytes and " +
                            std::to_string(steps) + " steps call for;"))
            << steps << testing::PrintToString(log.Lines());
    }
}
