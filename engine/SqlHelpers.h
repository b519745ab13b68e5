// SqlHelpers: small SQLite helpers shared by the parsers: read-only opening, identifier quoting for names taken
// from a database, counting rows on any connection, and copying a text/blob column. Stateless;
// callable on the thread that owns the connection.
#pragma once

#include "CHandles.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ScanLedger;

// "name" with every double quote doubled: safe as an identifier in any SQL text.
std::string QuoteIdentifier(std::string_view name);

// Whether a table is one of SQLite's own ("sqlite_sequence", "sqlite_stat1", ...: the
// "sqlite_" prefix in any case), which hold no data of the program that wrote the database.
bool IsSqliteOwnTable(std::string_view name);

// Whether SQLite reads the name as a table of that schema ("main"; null: any, as a query does),
// not a view nor a name it does not know. Asked before a table's columns: asking a view's would
// have SQLite expand its query, which a crafted one makes cost minutes and gigabytes.
bool ReadsAsTable(sqlite3* db, const std::string& name, const char* schema = "main");

// "name" NOT INDEXED: the table as the source of a query that reads its rows, through its own
// b-tree, so that no index decides which rows it holds (SQLite would walk one in its place to
// serve an order, a condition or a count; one whose pages lack rows of the table, or list others,
// would give those); an order is sorted afterwards. SQLite takes it for a view or a virtual
// table too, as if it were not there, and still walks an index of a table WITHOUT ROWID (the
// check of the pages compares such an index's entries with the table's). No alias may follow it.
std::string OwnTreeOf(std::string_view table);

// The statement prepared from fixed SQL text; null when it does not prepare.
SqliteStmt PrepareStatement(sqlite3* db, const char* sql);

// select count(*) from OwnTreeOf(table) <condition>: the rows its own b-tree holds, for a
// progress total (never to decide that a table holds no rows); nullopt when it cannot be counted
// (SQLite's reason is then the connection's error message). The condition is a fixed clause
// written by the caller, never text from a database.
std::optional<int32_t> TryCountRows(sqlite3* db, const std::string& table, const std::string& condition);
// The same, 0 when it cannot be counted.
int32_t CountRowsOnHandle(sqlite3* db, const std::string& table, const std::string& condition);

// The bytes of a TEXT or BLOB column of the current row, valid until the statement steps or the
// column is read as another type; nullopt for any other type or when SQLite has no bytes.
std::optional<std::string_view> ColumnBytesView(sqlite3_stmt* statement, int column);
// The same for a column whose type (sqlite3_column_type) the caller has read already.
std::optional<std::string_view> ColumnBytesView(sqlite3_stmt* statement, int column, int type);
// Those bytes as a string (NUL bytes kept); empty for any other type.
std::string ColumnString(sqlite3_stmt* statement, int column);

// Copies a TEXT or BLOB column of the current row into out and returns its byte length; any
// other type leaves out empty and returns -1.
int32_t CopyColumnBytes(sqlite3_stmt* statement, int column, std::string& out);

// Opens the database at path read-only; null when it does not open. Without a write-ahead log
// beside it the file is opened immutable and nothing is ever written beside it; with one
// (kApply) SQLite applies the log and may add its index file ("-shm") there, so callers copy
// a backed-up database with a log into a folder of their own first. kIgnore opens the file
// immutable whatever lies beside it (the log's rows are not seen), and so is a file named by a
// file ID (a file of a backup, whose real logs lie under their own IDs). With the backup folder
// the file lies in, it is opened immutable through BackupFileVfs, which opens the file by the
// rules of BackupFileAccess (beneath the folder, through no link, whenever one was put there).
// The schema is read at once; a definition of a table or index that SQLite cannot parse is
// passed over (its writable-schema mode), so that the intact tables are still read. *report,
// when given, tells why the database did not open or its schema was not read whole. Every
// statement on the connection is bounded by QueryGuard: `stop` (the scan's flag, when given)
// ends it, and so does the work budget of the bytes the opened file holds, a share of the
// scan's `ledger` when given.
enum class WalLog { kApply, kIgnore };
struct DatabaseOpenReport {
    std::string problem;          // SQLite's reason; empty: opened, and its schema read whole
    bool tablesReadable = false;  // its tables can be queried (some definitions may be lost)
};
SqliteDb OpenReadOnlyDatabase(const std::string& path, WalLog log = WalLog::kApply,
                              const std::filesystem::path& folder = {}, DatabaseOpenReport* report = nullptr,
                              const std::atomic<bool>* stop = nullptr, std::shared_ptr<ScanLedger> ledger = nullptr);
