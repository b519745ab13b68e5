// QueryGuard: the bounds of every statement the engine runs on a backup's database, or on a
// private copy made from one: its work, time, temporary files, memory and preparation follow
// the bytes the database holds, and a stop of the scan ends it at once. Installed where the
// connection is opened (OpenBoundedDatabase), it lives as long as the connection; its hooks run
// on the connection's thread, and the process's QueryWatcher interrupts the connection from its
// own. A cut is told to the log once per kind, with the query that was cut.
//
// Rules:
//   G1 the queries of a connection may run kBaseSteps and its floor of steps (ScanLedger:
//      kStepsPerByte for every byte of the database) altogether, in SQLite's virtual-machine
//      steps: counted as all its statements ran, those of the step that runs by a look every
//      kStepsPerCheck of them, the others by each statement's own count, so that a cut tells
//      the steps really run, however few.
//   G2 a value or row may hold at most the database's bytes plus kLengthSlack (SQLite's own
//      limit when that is lower).
//   G3 a stop ends the statement that runs and every later one, without a log line (the scan says
//      that it was stopped): a step at its next instruction (sqlite3_interrupt, from the watcher),
//      the preparation of a query of views or common table expressions at its next look at one
//      of their columns (refused), a later statement at its first look.
//   G4 a statement may be kStatementBytes of text at the most: a definition of the schema that is
//      longer is none SQLite reads (it is passed over when the schema is read), so that a
//      definition of megabytes is not parsed, and held, again and again.
//   G5 the bytes a database holds are those of its file's data: the holes of a sparse file
//      (zeros) count for nothing, whatever its length.
//   G6 the steps of a connection's statements may take kBaseTime and its floor of time
//      (ScanLedger: a second for every kBytesPerSecond bytes begun), and kTimePerStep for every
//      step they ran, altogether: QueryWatcher charges the connection the time its thread was
//      inside a step, and only that; past it the step that runs is interrupted. Past G1 or G6
//      every later query on the connection is cut at its first look.
//   G7 SQLite's own limits: LIKE and GLOB patterns of kLikePattern characters (their cost is the
//      pattern's length times the value's), programs of kProgramOps instructions (a generated
//      column that names others doubles its code with each), kCompoundTerms terms of a compound
//      query, no database attached, no sort threads. Expression depth (1000), columns (2000) and
//      function arguments (127) stay SQLite's: each costs work in proportion to the statement's
//      text, which G4 bounds.
//   G8 the temporary files of a connection (sort runs, temporary b-trees) may hold kBaseTemp plus
//      kTempPerByte for every byte together; a write past it ends the statement as a full disk.
//   G9 the page cache of the database, and the sorter's memory that follows it, is at most the
//      database's bytes or SQLite's default, whichever is more, whatever the file's header says.
//   G10 when a view of the schema expands to more than kViewTokens tokens (ViewExpansion), no
//      view of the database is read: a query that names one fails at once.
//   G11 a collation that SQLite does not know compares as plain bytes, as BINARY does (told once
//      per name), so that a table or index declared with it is still read.
//   G12 on a connection of a scan, the work of G1 and the time of G6 are not the connection's
//      own but its share of the scan's ledger (ScanLedger): its floor, which stays its own
//      however much other connections spent, and a part of the scan's common base that pays
//      only for what it spends past the floor, taken when it opens; what it did not spend of
//      that part goes back when it closes.
//   G13 the values the engine reads out of the rows of a connection's queries (RowHandOut: each
//      row's texts and blobs, in every read of a backup database's rows) may hold
//      kHandOutPerByte times the database's bytes plus kLengthSlack altogether, whatever SQLite
//      makes of what no row stores (the default of a column added after a row was stored is
//      handed out for that row, and a default of megabytes for every one of thousands of rows;
//      overflow pages that many cells share are handed out for each): the read that passes it
//      ends before that row, told, and every later row of the connection is refused.
#pragma once

#include "CHandles.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QueryWatcher;
class ScanLedger;

struct QueryBounds {
    const std::atomic<bool>* stop = nullptr;     // the scan's stop flag; null: none
    uint64_t bytes = 0;                          // what the database holds
    std::string name;                            // for the log: the database's file name
    std::chrono::milliseconds time{0};           // rule G6's base; zero: the one the bytes call for
    std::shared_ptr<ScanLedger> ledger = {};     // the scan's (rule G12); null: bounds of its own
    std::shared_ptr<QueryWatcher> watcher = {};  // rule G6's; null: the process's
};

inline constexpr int kStepsPerCheck = 1000;
inline constexpr uint64_t kBaseSteps = 20'000'000;
inline constexpr uint64_t kStepsPerByte = 100;
inline constexpr uint64_t kLengthSlack = 1 << 20;
inline constexpr int kStatementBytes = 4 << 20;
// Rule G6: SQLite reads a real database at a hundred times this pace or more, and runs a step in
// a tenth of this time or less.
inline constexpr std::chrono::seconds kBaseTime{30};
inline constexpr uint64_t kBytesPerSecond = 1 << 20;
inline constexpr std::chrono::microseconds kTimePerStep{5};
// Rule G7: real patterns are a few characters; real queries a few thousand instructions and a
// few terms.
inline constexpr int kLikePattern = 100;
inline constexpr int kProgramOps = 250'000;
inline constexpr int kCompoundTerms = 100;
// Rule G8: a sort writes what it sorts, and its merges as much again.
inline constexpr uint64_t kBaseTemp = 64 << 20;
inline constexpr uint64_t kTempPerByte = 4;
// Rule G10: a real view, with the views it names, is a few thousand tokens; SQLite prepares
// one of this many in a fraction of a second.
inline constexpr uint64_t kViewTokens = 50'000;
// Rule G13: a parser reads each value a database stores once at the most (a text of a database
// in UTF-16 grows by half as UTF-8).
inline constexpr uint64_t kHandOutPerByte = 2;

// Rule G13: what the engine has read out of a connection's rows, against what it may.
struct HandOut {
    uint64_t bound = 0;
    uint64_t taken = 0;
    bool passed = false;  // a row passed the bound: every later one is refused
};

// Opens `target` (SQLite's sqlite3_open_v2 with `flags`) through a VFS of the connection's own
// over `vfs` (null: SQLite's default; rule G8), and installs the bounds that `bounds` gives once
// it is open. Null, with the reason in *problem, when it cannot be opened or bounded.
SqliteDb OpenBoundedDatabase(const std::string& target, int flags, const char* vfs,
                             const std::function<QueryBounds(sqlite3*)>& bounds, std::string* problem);

// Rule G13: the account of what the engine reads out of the rows of a connection of
// OpenBoundedDatabase, which lives as long as the connection; null for any other connection.
// The connection's thread.
HandOut* HandOutOf(sqlite3* db);

// Rules G9 and G10, on a connection of OpenBoundedDatabase once its schema is read.
void BoundSchemaUse(sqlite3* db, const QueryBounds& bounds);

// The bytes of the connection's main database file as SQLite opened it (the file it reads, not
// whatever lies at its path now), less the holes of the file at its path when that is of the
// same length (rule G5); 0 when SQLite cannot tell.
uint64_t OpenedDatabaseBytes(sqlite3* db);
