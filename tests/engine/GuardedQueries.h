// GuardedQueries: what the tests of a guarded connection's bounds share: queries of a known cost,
// a connection with the bounds a test gives, and the first step of a query. Test thread only.
#pragma once

#include "CHandles.h"
#include "QueryGuard.h"

#include <sqlite3.h>

#include <filesystem>

inline constexpr const char* kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c";
// Some two million steps: well within the budget of any database.
inline constexpr const char* kCounted =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) SELECT count(*) FROM c";

// A connection with the bounds given: of its own in memory, or to a file, read-only.
inline SqliteDb Guarded(QueryBounds bounds, const std::filesystem::path& file = {}) {
    return OpenBoundedDatabase(file.empty() ? ":memory:" : file.string(),
                               file.empty() ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY, nullptr,
                               [&](sqlite3*) { return bounds; }, nullptr);
}

// The first step of the query: SQLite's result code.
inline int FirstStep(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return sqlite3_errcode(db);
    SqliteStmt st(raw);
    return sqlite3_step(raw);
}
