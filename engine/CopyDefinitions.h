// CopyDefinitions: the statements that make the objects of a damaged database's private copy,
// written here from what SQLite itself read of the original's declarations, never from the
// text of a definition: a table's name, its columns with their declared types, collations and
// constant defaults, its primary key; an index's columns; a full-text or r-tree table's module
// and arguments. Nothing the copy is made with computes. Free functions; the thread of the
// original's connection (read-only, bounded by QueryGuard).
//
// Rules:
//   D1 a table is made only when SQLite reads a table (or a virtual table's own table) by its
//      name in the original's main schema, with the columns SQLite lists for it, WITHOUT ROWID
//      and STRICT as SQLite reads it, and its primary key in its order, collations and
//      directions. CHECK, UNIQUE, FOREIGN KEY and AUTOINCREMENT are left out.
//   D2 a declared type is kept when it is words (letters, digits, underscores) and at most one
//      bracket of numbers, none of the words one that begins a constraint; any other is
//      replaced by the name of its affinity (INT, REAL, NUMERIC, TEXT, BLOB).
//   D3 a default is kept only when it is a constant: a number, a text or blob literal, NULL,
//      TRUE or FALSE, in brackets or not. A column whose default is left out is not NOT NULL,
//      so that a row stored without it is still taken.
//   D4 a collation is kept only when it is one of SQLite's own (BINARY, NOCASE, RTRIM).
//   D5 a generated column is a plain column: a stored one keeps its stored values, a virtual
//      one holds none (told).
//   D6 an index is made on plain columns only, as a plain (not unique) index: one on an
//      expression, or one that is partial, is left out (told).
//   D7 a virtual table is made only of the modules fts3, fts4, fts5, rtree and rtree_i32, with
//      the arguments of its definition as SQLite splits them (its text read as tokens; no
//      comment, nothing after the closing bracket), none of them an option that calls a
//      function (compress, uncompress).
#pragma once

#include "DatabaseSchema.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

struct CopyTable {
    std::string sql;  // CREATE TABLE main."name"(...)
    bool withoutRowid = false;
    std::vector<std::string> readColumns;  // a table WITHOUT ROWID: the stored columns, read by name
    std::vector<std::string> notes;        // what of the declaration the copy does not keep
};

// The table SQLite reads by this name in the original (rules D1 to D5); nullopt with the reason
// in *why when it reads none (a definition it passed over, a view, a virtual table).
std::optional<CopyTable> DeclaredTable(sqlite3* original, const std::string& name, std::string* why);

// The index of this entry as SQLite reads it in the original (rule D6); nullopt with the reason.
std::optional<std::string> DeclaredIndex(sqlite3* original, const SchemaEntry& index, std::string* why);

// The virtual table of this entry (rule D7); nullopt with the reason.
std::optional<std::string> DeclaredVirtualTable(const SchemaEntry& table, std::string* why);

// Whether the definition of a table entry makes a virtual table (CREATE VIRTUAL TABLE).
bool DefinesVirtualTable(const SchemaEntry& table);
