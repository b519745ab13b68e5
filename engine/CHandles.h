// Owning wrappers of the C handles that the engine uses (SQLite, libplist), each freed by
// its own library's release call. Header-only; no state.
#pragma once

#include <memory>
#include <plist/plist.h>
#include <sqlite3.h>

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
struct SqliteValueFreer {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
struct PlistFreer {
    void operator()(plist_t p) const { plist_free(p); }
};

using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStmt = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;
using SqliteValue = std::unique_ptr<sqlite3_value, SqliteValueFreer>;  // sqlite3_value_dup's
using PlistPtr = std::unique_ptr<void, PlistFreer>;
