#include "QueryGuard.h"

#include "EngineLog.h"
#include "RawFile.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The name of the function that holds a connection's bounds (see GuardQueries).
constexpr const char* kHolder = "recory_query_bounds";
constexpr size_t kLoggedQueryChars = 160;

struct GuardState {
    sqlite3* db = nullptr;
    const std::atomic<bool>* stop = nullptr;
    uint64_t checksLeft = 0;  // rule G1
    uint64_t steps = 0;       // the budget, for the log
    uint64_t bytes = 0;
    std::string name;
    bool spent = false;
};

// The text of the query that runs now on the connection (its newest busy statement), one line
// of at most kLoggedQueryChars characters.
std::string RunningQuery(sqlite3* db) {
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) {
        if (!sqlite3_stmt_busy(st)) continue;
        const char* sql = sqlite3_sql(st);
        std::string text = sql ? std::string(sql).substr(0, kLoggedQueryChars) : std::string();
        std::replace_if(
            text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    return "a query";
}

int OnProgress(void* self) {
    auto& state = *static_cast<GuardState*>(self);
    if (state.stop && state.stop->load(std::memory_order_relaxed)) return 1;  // rule G3
    if (state.checksLeft > 0) {
        --state.checksLeft;
        return 0;
    }
    if (!state.spent) {
        state.spent = true;
        EngineLog(state.name + ": the query " + RunningQuery(state.db) +
                  " is cut: the queries on this database ran past " + std::to_string(state.steps) +
                  " steps, the work its " + std::to_string(state.bytes) +
                  " bytes call for; every later query on it stops after " + std::to_string(kStepsPerCheck) +
                  " steps");
    }
    return 1;
}

void NoValue(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }
void Release(void* state) { delete static_cast<GuardState*>(state); }

}  // namespace

bool GuardQueries(sqlite3* db, QueryBounds bounds) {
    if (!db) return false;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    auto state = std::make_unique<GuardState>();
    state->db = db;
    state->stop = bounds.stop;
    state->bytes = bounds.bytes;
    state->steps =
        bounds.bytes > (kMax - kBaseSteps) / kStepsPerByte ? kMax : kBaseSteps + kStepsPerByte * bounds.bytes;
    state->checksLeft = state->steps / kStepsPerCheck;
    state->name = std::move(bounds.name);
    // The state lives as long as the connection: it is held by a function of the connection,
    // which SQLite ends (with the state) when the connection closes. The function returns NULL
    // and can be called by no schema, view or trigger.
    GuardState* raw = state.release();
    if (sqlite3_create_function_v2(db, kHolder, 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, raw, NoValue, nullptr,
                                   nullptr, Release) != SQLITE_OK)
        return false;  // SQLite has ended the state
    sqlite3_progress_handler(db, kStepsPerCheck, OnProgress, raw);
    // Rule G2.
    const uint64_t length = bounds.bytes > kMax - kLengthSlack ? kMax : bounds.bytes + kLengthSlack;
    const int current = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(std::min<uint64_t>(length, uint64_t(current))));
    // Rule G4.
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, std::min(kStatementBytes, sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1)));
    return true;
}

uint64_t OpenedDatabaseBytes(sqlite3* db) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0)
        return 0;
    // Rule G5: the holes of a sparse file are zeros, which call for no work.
    const char* path = sqlite3_db_filename(db, "main");
    RawFile opened;
    if (!path || !*path || !opened.Open(path) || opened.Size() != static_cast<uint64_t>(size))
        return static_cast<uint64_t>(size);
    uint64_t data = 0;
    for (const FileStretch& stretch : opened.DataStretches()) data += stretch.end - stretch.begin;
    return std::min(data, static_cast<uint64_t>(size));
}
