// SqlHelpers: small SQLite helpers shared by the parsers: read-only opening, identifier quoting for names taken
// from a database, counting rows on any connection, and copying a text/blob column. Stateless;
// callable on the thread that owns the connection.
#pragma once

#include "CHandles.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "name" with every double quote doubled: safe as an identifier in any SQL text.
std::string QuoteIdentifier(std::string_view name);

// Whether a table is one of SQLite's own ("sqlite_sequence", "sqlite_stat1", ...: the
// "sqlite_" prefix in any case), which hold no data of the program that wrote the database.
bool IsSqliteOwnTable(std::string_view name);

// The statement prepared from fixed SQL text; null when it does not prepare.
SqliteStmt PrepareStatement(sqlite3* db, const char* sql);

// select count(*) from "<table>" <condition>; 0 when it cannot be counted. The condition is a
// fixed clause written by the caller, never text from a database.
int32_t CountRowsOnHandle(sqlite3* db, const std::string& table, const std::string& condition);

// The bytes of a TEXT or BLOB column of the current row, valid until the statement steps or the
// column is read as another type; nullopt for any other type or when SQLite has no bytes.
std::optional<std::string_view> ColumnBytesView(sqlite3_stmt* statement, int column);

// Copies a TEXT or BLOB column of the current row into out and returns its byte length; any
// other type leaves out empty and returns -1.
int32_t CopyColumnBytes(sqlite3_stmt* statement, int column, std::string& out);

// Opens the database at path read-only; null when it does not open. Without a write-ahead log
// beside it the file is opened immutable and nothing is ever written beside it; with one
// (kApply) SQLite applies the log and may add its index file ("-shm") there, so callers copy
// a backed-up database with a log into a folder of their own first. kIgnore opens the file
// immutable whatever lies beside it (the log's rows are not seen), and so is a file named by a
// file ID (a file of a backup, whose real logs lie under their own IDs).
enum class WalLog { kApply, kIgnore };
SqliteDb OpenReadOnlyDatabase(const std::string& path, WalLog log = WalLog::kApply);
