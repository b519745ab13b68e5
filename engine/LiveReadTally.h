// LiveReadTally: what the live reads of a parser's own database gave: the rows they reached, and
// each read that ended with an error before its last row (told to `stopped` with its statement,
// the rows it gave and the reason: SQLite's, or the bound that ended it). Owned by the parser;
// the thread of its connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

struct LiveReadTally {
    uint64_t rows = 0;
    std::function<void(sqlite3_stmt* statement, uint64_t rows, const std::string& reason)> stopped;
};
