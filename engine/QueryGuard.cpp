#include "QueryGuard.h"

#include "BackupFileVfs.h"
#include "EngineLog.h"
#include "QueryWatcher.h"
#include "RawFile.h"
#include "ScanLedger.h"
#include "SqlHelpers.h"
#include "TempFileVfs.h"
#include "ViewExpansion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// The name of the function that holds a connection's bounds (see Install).
constexpr const char* kHolder = "recory_query_bounds";
constexpr size_t kLoggedQueryChars = 160;
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kDefaultCacheBytes = 2000 * 1024;  // SQLite's

uint64_t SaturatingSum(uint64_t base, uint64_t perByte, uint64_t bytes) {
    return bytes > (kMax - base) / std::max<uint64_t>(perByte, 1) ? kMax : base + perByte * bytes;
}

// The progress handler looks every kStepsPerCheck steps. After a row it is set to look at the
// first chance (kArmed), so that the step that follows is seen from its start, and then back
// (kSettling: the look that SQLite still makes at the old pace).
enum class Look { kPaced, kArmed, kSettling };

struct GuardState {
    sqlite3* db = nullptr;
    const std::atomic<bool>* stop = nullptr;
    uint64_t bytes = 0;
    std::string name;
    // Rule G1.
    uint64_t steps = 0;    // the budget
    uint64_t counted = 0;  // the steps the statements counted themselves, at rows and ends
    uint64_t inStep = 0;   // the steps of the step that runs, which its statement tells when it ends
    uint32_t rows = 0;     // rows given since the last count at a row
    bool stepsSpent = false;
    Look look = Look::kPaced;
    // Rule G6.
    QueryWatcher::Connection watched;
    std::shared_ptr<QueryWatcher> watcher;
    // Rule G8.
    std::unique_ptr<TempFileVfs> vfs;
    uint64_t tempBound = 0;
    // Rule G12: the share of the scan's ledger that G1 and G6 spend; null: bounds of its own.
    std::shared_ptr<ScanLedger> ledger;
    ScanLedger::Share share;
    HandOut handOut;  // rule G13
    // What the log was told.
    bool stepsTold = false, timeTold = false;
    std::set<std::string> collationsTold;
};

// Rule G13: the bounds of each open connection, found by the connection (the engine's reads look
// theirs up once per statement).
std::mutex g_openMutex;
std::unordered_map<sqlite3*, GuardState*> g_open;

// The text of a query on one line of at most kLoggedQueryChars characters.
std::string OneLine(const char* sql) {
    std::string text = sql ? std::string(sql).substr(0, kLoggedQueryChars) : std::string("a query");
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The text of the query that runs now on the connection (its newest busy statement).
std::string RunningQuery(sqlite3* db) {
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st)) return OneLine(sqlite3_sql(st));
    return "a query";
}

bool Stopped(const GuardState& s) { return s.stop && s.stop->load(std::memory_order_relaxed); }

// Seconds to a hundredth, for the log.
std::string Seconds(std::chrono::nanoseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(time).count());
    return text;
}

void CheckSteps(GuardState& s);

// Rules G1 and G6, told once each with the query that was cut.
void TellSpent(GuardState& s, const std::string& query) {
    CheckSteps(s);  // the steps really run, for the budget told
    // Rule G12: a share of the scan's budget.
    const std::string whose = s.ledger ? " and a part of the scan's common budget" : "";
    if (s.stepsSpent && !s.stepsTold) {
        s.stepsTold = true;
        EngineLog(s.name + ": the query " + query + " is cut: the queries on this database ran past " +
                  std::to_string(s.steps) + " steps, the work its " + std::to_string(s.bytes) + " bytes call for" +
                  whose + "; every later query on it is cut at its first look");
    }
    if (s.watched.spent.load(std::memory_order_relaxed) && !s.timeTold) {
        s.timeTold = true;
        EngineLog(s.name + ": the query " + query + " is cut: the queries on this database ran for more than " +
                  Seconds(QueryWatcher::Budget(s.watched)) + ", the time its " + std::to_string(s.bytes) + " bytes and " +
                  std::to_string(s.watched.steps.load(std::memory_order_relaxed)) + " steps call for" + whose +
                  "; every later query on it is cut at its first look");
    }
}

bool Spent(const GuardState& s) { return s.stepsSpent || s.watched.spent.load(std::memory_order_relaxed); }

// A statement's steps since it last told them, up to the end of its last step (SQLite keeps them
// in 32 bits, and adds a step's when it ends).
uint64_t Untold(sqlite3_stmt* statement, bool reset) {
    return uint32_t(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, reset ? 1 : 0));
}

// Rule G1: the steps the connection's statements ran: those they told at rows and ends, those
// each has run since, and those of the step that runs, by the paced looks (a look per
// kStepsPerCheck steps).
void CheckSteps(GuardState& s) {
    uint64_t run = std::min(kMax - s.inStep, s.counted) + s.inStep;
    for (sqlite3_stmt* st = sqlite3_next_stmt(s.db, nullptr); st; st = sqlite3_next_stmt(s.db, st)) {
        const uint64_t untold = Untold(st, false);
        run = std::min(kMax - untold, run) + untold;
    }
    s.watched.steps.store(run, std::memory_order_relaxed);
    if (run > s.steps) s.stepsSpent = true;
}

int OnProgress(void* self) {
    auto& s = *static_cast<GuardState*>(self);
    switch (s.look) {
        case Look::kArmed:
            s.look = Look::kSettling;
            s.inStep = 0;
            sqlite3_progress_handler(s.db, kStepsPerCheck, OnProgress, self);
            break;
        case Look::kSettling:
            s.look = Look::kPaced;
            break;
        case Look::kPaced:
            s.inStep = std::min(kMax - kStepsPerCheck, s.inStep) + kStepsPerCheck;
            CheckSteps(s);
            break;
    }
    s.watcher->Enter(s.watched);
    if (Stopped(s)) return 1;  // rule G3
    if (!Spent(s)) return 0;
    TellSpent(s, RunningQuery(s.db));
    return 1;
}

// A statement tells its steps (rule G1).
void CountSteps(GuardState& s, sqlite3_stmt* statement) {
    const uint64_t steps = Untold(statement, true);
    s.counted = std::min(kMax - steps, s.counted) + steps;
    CheckSteps(s);
}

// The connection's thread leaves the step: its time is charged, and the next step is looked at
// from its start. A statement's steps are counted at its end and at every kRowsPerCount-th row of
// the connection (a statement's count holds what was not told yet, so that none is lost).
constexpr uint32_t kRowsPerCount = 16;

void LeaveStep(GuardState& s, sqlite3_stmt* statement, bool end) {
    if (end || ++s.rows == kRowsPerCount) {
        s.rows = 0;
        CountSteps(s, statement);
    }
    s.watcher->Leave(s.watched);
    s.inStep = 0;  // its statement holds them
    if (s.look != Look::kArmed) {
        s.look = Look::kArmed;
        sqlite3_progress_handler(s.db, 1, OnProgress, &s);
    }
}

int OnTrace(unsigned type, void* self, void* p, void*) {
    auto& s = *static_cast<GuardState*>(self);
    auto* statement = static_cast<sqlite3_stmt*>(p);
    switch (type) {
        case SQLITE_TRACE_STMT:  // a statement's first step begins
            s.watcher->Enter(s.watched);
            break;
        case SQLITE_TRACE_ROW:
            LeaveStep(s, statement, false);
            break;
        case SQLITE_TRACE_PROFILE:  // a statement ends (also when it was cut)
            LeaveStep(s, statement, true);
            if (Spent(s)) TellSpent(s, OneLine(sqlite3_sql(statement)));
            break;
    }
    return 0;
}

// Rule G3: a preparation looks at the columns of the views and common table expressions it
// expands all through (the engine's own statements of neither are short, and cut at their first
// look).
int OnAuthorize(void* self, int, const char*, const char*, const char*, const char* view) {
    return view && Stopped(*static_cast<const GuardState*>(self)) ? SQLITE_DENY : SQLITE_OK;
}

// Rule G11.
int ByteOrder(void*, int size1, const void* text1, int size2, const void* text2) {
    const int c = std::memcmp(text1, text2, size_t(std::min(size1, size2)));
    return c != 0 ? c : (size1 > size2) - (size1 < size2);
}

void OnCollationNeeded(void* self, sqlite3* db, int encoding, const char* name) {
    auto& s = *static_cast<GuardState*>(self);
    if (!name || sqlite3_create_collation_v2(db, name, encoding, nullptr, ByteOrder, nullptr) != SQLITE_OK) return;
    if (s.collationsTold.insert(name).second)
        EngineLog(s.name + ": the collation " + OneLine(name) +
                  " is unknown to SQLite; text it orders is read in plain byte order");
}

// Rule G8, told on the connection's thread from inside the write that was refused.
void TellTempRefused(GuardState& s) {
    EngineLog(s.name + ": the query " + RunningQuery(s.db) + " is cut: its temporary files would hold more than " +
              std::to_string(s.tempBound) + " bytes, the room its " + std::to_string(s.bytes) + " bytes call for");
}

void NoValue(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }

void Release(void* state) {
    std::unique_ptr<GuardState> s(static_cast<GuardState*>(state));
    {
        std::lock_guard lock(g_openMutex);
        if (const auto it = g_open.find(s->db); it != g_open.end() && it->second == s.get()) g_open.erase(it);
    }
    if (s->watcher) s->watcher->Unwatch(&s->watched);
    // Rule G12; the watcher no longer touches what it saw.
    if (s->ledger)
        s->ledger->GiveBack(s->share,
                            {s->watched.steps.load(std::memory_order_relaxed), QueryWatcher::Seen(s->watched)});
}

// Sets a limit of SQLite's to `value` unless it is lower already.
void Lower(sqlite3* db, int limit, int64_t value) {
    const int current = sqlite3_limit(db, limit, -1);
    sqlite3_limit(db, limit, int(std::min<int64_t>(value, current)));
}

// Installs the bounds on the connection, opened through `vfs`; false when SQLite did not take
// them (the connection is then not to be used, and `vfs` must outlive it).
bool Install(sqlite3* db, QueryBounds bounds, std::unique_ptr<TempFileVfs>& vfs) {
    auto state = std::make_unique<GuardState>();
    GuardState& s = *state;
    s.db = db;
    s.stop = bounds.stop;
    s.bytes = bounds.bytes;
    s.name = std::move(bounds.name);
    s.watcher = bounds.watcher ? std::move(bounds.watcher) : QueryWatcher::Shared();  // its hooks tell it
    // Rules G1 and G6, or G12 (taken before the state is handed over, given back by Release).
    ScanLedger::Amount bound = ScanLedger::Alone(bounds.bytes);
    if (bounds.ledger) {
        s.ledger = std::move(bounds.ledger);
        s.share = s.ledger->Take(bounds.bytes);
        bound = s.share.Total();
    }
    s.steps = bound.steps;
    // The state lives as long as the connection: it is held by a function of the connection,
    // which SQLite ends (with the state) when the connection closes, after its files. The
    // function returns NULL and can be called by no schema, view or trigger.
    if (sqlite3_create_function_v2(db, kHolder, 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, state.release(), NoValue, nullptr,
                                   nullptr, Release) != SQLITE_OK)
        return false;  // SQLite has ended the state
    {
        std::lock_guard lock(g_openMutex);
        g_open[db] = &s;
    }
    s.handOut.bound = SaturatingSum(kLengthSlack, kHandOutPerByte, bounds.bytes);  // rule G13
    sqlite3_progress_handler(db, kStepsPerCheck, OnProgress, &s);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, OnTrace, &s);
    sqlite3_set_authorizer(db, OnAuthorize, &s);
    sqlite3_collation_needed(db, &s, OnCollationNeeded);
    // Rules G2, G4 and G7.
    Lower(db, SQLITE_LIMIT_LENGTH, int64_t(std::min<uint64_t>(SaturatingSum(kLengthSlack, 1, bounds.bytes), INT32_MAX)));
    Lower(db, SQLITE_LIMIT_SQL_LENGTH, kStatementBytes);
    Lower(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kLikePattern);
    Lower(db, SQLITE_LIMIT_VDBE_OP, kProgramOps);
    Lower(db, SQLITE_LIMIT_COMPOUND_SELECT, kCompoundTerms);
    Lower(db, SQLITE_LIMIT_ATTACHED, 0);
    Lower(db, SQLITE_LIMIT_WORKER_THREADS, 0);
    // Rule G8; the files go only after the connection (Release).
    s.tempBound = SaturatingSum(kBaseTemp, kTempPerByte, bounds.bytes);
    vfs->Bound(s.tempBound, [&s] { TellTempRefused(s); });
    s.vfs = std::move(vfs);
    // Rule G6 (a budget past a century is none), or G12.
    s.watched.db = db;
    s.watched.stop = bounds.stop;
    s.watched.budget = bounds.time.count() > 0 ? std::chrono::nanoseconds(bounds.time) : bound.time;
    s.watched.perStep = kTimePerStep;
    s.watcher->Watch(&s.watched);
    return true;
}

}  // namespace

SqliteDb OpenBoundedDatabase(const std::string& target, int flags, const char* vfs,
                             const std::function<QueryBounds(sqlite3*)>& bounds, std::string* problem) {
    std::unique_ptr<TempFileVfs> own = TempFileVfs::Register(vfs);
    auto fail = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return SqliteDb();
    };
    if (!own) return fail("SQLite did not take the bounds of its queries");
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(target.c_str(), &raw, flags, own->Name());
    SqliteDb db(raw);
    if (rc != SQLITE_OK) return fail(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    if (!Install(raw, bounds(raw), own)) return fail("SQLite did not take the bounds of its queries");
    return db;
}

HandOut* HandOutOf(sqlite3* db) {
    std::lock_guard lock(g_openMutex);
    const auto it = g_open.find(db);
    return it == g_open.end() ? nullptr : &it->second->handOut;
}

void BoundSchemaUse(sqlite3* db, const QueryBounds& bounds) {
    // Rule G9: SQLite's cache size is pages, or KiB when negative (a 32-bit number).
    const auto number = [db](const char* sql) {
        SqliteStmt st = PrepareStatement(db, sql);
        return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    };
    const int64_t cache = number("PRAGMA main.cache_size");
    const uint64_t cacheBytes = cache < 0 ? uint64_t(-cache) * 1024 : uint64_t(cache) * uint64_t(number("PRAGMA main.page_size"));
    const uint64_t most = std::max<uint64_t>(kDefaultCacheBytes, bounds.bytes);
    if (cacheBytes > most) {
        const std::string set = "PRAGMA main.cache_size=-" + std::to_string(most / 1024);
        sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr);
    }
    // Rule G10: every definition of the schema, whatever its type says; one longer than any
    // statement is none SQLite read.
    std::vector<std::string> definitions;
    SqliteStmt st = PrepareStatement(db, "SELECT sql FROM main.sqlite_master WHERE length(sql) <= ?1");
    if (!st) return;
    sqlite3_bind_int(st.get(), 1, sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1));
    while (sqlite3_step(st.get()) == SQLITE_ROW) definitions.push_back(ColumnString(st.get(), 0));
    st.reset();
    const ViewExpansion costliest = CostliestView(definitions);
    if (costliest.tokens <= kViewTokens) return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    EngineLog(bounds.name + ": its view " + OneLine(costliest.view.c_str()) + " expands to " +
              (costliest.tokens >= kSaturated ? std::string("more tokens of queries than can be counted")
                                              : std::to_string(costliest.tokens) + " tokens of queries") +
              ", more than the " + std::to_string(kViewTokens) + " any real view does; no view of it is read");
}

uint64_t OpenedDatabaseBytes(sqlite3* db) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0)
        return 0;
    // Rule G5: the holes of a sparse file are zeros, which call for no work. A file of a backup
    // is looked at through the descriptor SQLite reads (never opened again by its path: rule A1
    // of BackupFileAccess), a file of our own by its name.
    const RawFile* read = OpenedBackupFile(file);
    RawFile opened;
    if (!read) {
        const char* path = sqlite3_db_filename(db, "main");
        if (path && *path && opened.Open(path)) read = &opened;
    }
    if (!read || read->Size() != static_cast<uint64_t>(size)) return static_cast<uint64_t>(size);
    uint64_t data = 0;
    for (const FileStretch& stretch : read->DataStretches()) data += stretch.end - stretch.begin;
    return std::min(data, static_cast<uint64_t>(size));
}
