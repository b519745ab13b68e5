// LiveReadTally: what the live reads of a parser's own database gave: the rows they reached, and
// each read that ended with an error before its last row (told to `stopped` with its statement,
// whose connection holds SQLite's reason, and the rows it gave). Owned by the parser; the
// thread of its connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>

struct LiveReadTally {
    uint64_t rows = 0;
    std::function<void(sqlite3_stmt* statement, uint64_t rows)> stopped;
};
