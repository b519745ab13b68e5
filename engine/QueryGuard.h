// QueryGuard: the bounds of every statement the engine runs on a backup's database, or on a
// private copy made from one. A progress handler ends a statement when the scan is stopped, or
// when the statements of the connection together have run past a work budget that follows the
// bytes the database holds (told to the log once, with the query that was cut; every later
// statement on the connection is cut at its first look); no value or row may be longer than
// the database holds, and no statement longer than any real definition. Installed once, where
// the connection is opened; it lives as long as the connection. The thread of the connection.
//
// Rules:
//   G1 the budget is kBaseSteps plus kStepsPerByte for every byte of the database, in SQLite's
//      virtual-machine steps; the handler looks every kStepsPerCheck steps.
//   G2 a value or row may hold at most the database's bytes plus kLengthSlack (SQLite's own
//      limit when that is lower).
//   G3 a stop ends the statement that runs and every later one, without a log line: the scan
//      says that it was stopped.
//   G4 a statement may be kStatementBytes of text at the most: a definition of the schema that
//      is longer is none SQLite reads (it is passed over when the schema is read), so that a
//      definition of megabytes is not parsed, and held, again and again.
//   G5 the bytes a database holds are those of its file's data: the holes of a sparse file
//      (zeros) count for nothing, whatever its length.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>

struct QueryBounds {
    const std::atomic<bool>* stop = nullptr;  // the scan's stop flag; null: none
    uint64_t bytes = 0;                       // what the database holds
    std::string name;                         // for the log: the database's file name
};

inline constexpr int kStepsPerCheck = 1000;
inline constexpr uint64_t kBaseSteps = 20'000'000;
inline constexpr uint64_t kStepsPerByte = 100;
inline constexpr uint64_t kLengthSlack = 1 << 20;
inline constexpr int kStatementBytes = 4 << 20;

// Installs the bounds on the connection; false when SQLite did not take them (the connection
// is then not to be used).
bool GuardQueries(sqlite3* db, QueryBounds bounds);

// The bytes of the connection's main database file as SQLite opened it (the file it reads, not
// whatever lies at its path now), less the holes of the file at its path when that is of the
// same length (rule G5); 0 when SQLite cannot tell.
uint64_t OpenedDatabaseBytes(sqlite3* db);
