// CopyDefinitions: the statements that make the objects of a damaged database's private copy,
// written here from what SQLite itself read of the original's declarations, never from the
// text of a definition: a table's name, its columns with their declared types, collations and
// constant defaults, its primary key; an index's columns; a full-text or r-tree table's module
// and arguments. Nothing the copy is made with computes. Every look-up is by name and costs the
// same whatever the number of entries. One object per copy, borrowing the original's connection
// (read-only, bounded by QueryGuard); its thread.
//
// Rules:
//   D1 a table is made only when SQLite reads a table by its name in the original's main schema
//      (not a view, and not a virtual table: SQLite's own reading of the name decides, so an
//      entry SQLite passed over, whatever its text names, takes no name away), with the columns
//      SQLite lists for it, WITHOUT ROWID as SQLite reads it (its primary key's index holds no
//      rowid), STRICT as its definition says, and its primary key in its order, collations and
//      directions. CHECK, UNIQUE, FOREIGN KEY and AUTOINCREMENT are left out. SQLite's list of
//      all tables is not read: each reading of it walks the whole schema and tries again every
//      view it could not make, so that one such view makes it cost the schema's length squared.
//   D2 a declared type is kept when it is words (letters, digits, underscores) and at most one
//      bracket of numbers, none of the words one that begins a constraint; any other is
//      replaced by the name of its affinity (INT, REAL, NUMERIC, TEXT, BLOB).
//   D3 a default is kept only when it is a constant: a number, a text or blob literal, NULL,
//      TRUE or FALSE, in brackets or not. A column whose default is left out is not NOT NULL,
//      so that a row stored without it is still taken.
//   D4 a collation is kept only when it is one of SQLite's own (BINARY, NOCASE, RTRIM).
//   D5 a generated column is a plain column: a stored one keeps its stored values, a virtual
//      one holds none (told).
//   D8 a default's bytes in a record are counted at the most they can take: its literal's bytes
//      twice over (a text in UTF-16), or those of a number's text, and its serial type.
//   D6 an index is made on plain columns only, as a plain (not unique) index: one on an
//      expression, or one that is partial, is left out (told). A table's list of indexes is
//      read once.
//   D7 a virtual table is made only when SQLite reads a virtual table by its entry's name, only
//      of the modules fts3, fts4, fts5, rtree and rtree_i32, with
//      the arguments of its definition as SQLite splits them (its text read as tokens; no
//      comment, nothing after the closing bracket), none of them an option that calls a
//      function (compress, uncompress).
#pragma once

#include "CHandles.h"
#include "DatabaseSchema.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct CopyTable {
    std::string sql;  // CREATE TABLE main."name"(...)
    bool withoutRowid = false;
    std::vector<std::string> readColumns;  // a table WITHOUT ROWID: the stored columns, read by name
    std::string primaryKeyIndex;           // and its own b-tree, the index of its primary key, read by name
    std::vector<std::string> notes;        // what of the declaration the copy does not keep
    // By the number of stored columns a row's record holds (0 .. all of them): the bytes at the
    // most that the copy writes into the row for the columns it lacks, their declared defaults.
    std::vector<uint64_t> absentBytes;
};

// A name as SQLite compares the names of a schema: without regard to ASCII case.
std::string NameKey(std::string_view name);

class CopyDefinitions {
public:
    // Reads from the entries which names their definitions give to views (for the log).
    CopyDefinitions(sqlite3* original, const std::vector<SchemaEntry>& schema);

    // The table SQLite reads by the entry's name (rules D1 to D5); nullopt with the reason in
    // *why when it reads none (a definition it passed over, a view, a virtual table).
    std::optional<CopyTable> Table(const SchemaEntry& table, std::string* why);

    // The index of this entry as SQLite reads it (rule D6); nullopt with the reason.
    std::optional<std::string> Index(const SchemaEntry& index, std::string* why);

    // Whether SQLite reads a virtual table by the name in the original's main schema (rule D7),
    // told without connecting it to its module.
    bool ReadsVirtualTable(const std::string& name) const;

private:
    struct IndexList {
        std::string primaryKey;                       // the index of the primary key; empty: none
        std::unordered_map<std::string, bool> isPartial;  // by the name SQLite lists
    };
    struct PrimaryKey {
        std::vector<std::string> columns;  // quoted, with collation and direction
        bool holdsRowid = false;
    };
    const IndexList& IndexesOf(const std::string& table);
    PrimaryKey PrimaryKeyOf(const IndexList& indexes);
    // What SQLite reads by the name in the original's main schema.
    enum class Reads { kNothing, kTable, kVirtualTable };
    Reads ReadsByName(const std::string& name) const;

    sqlite3* m_original;
    SqliteStmt m_tableInfo, m_indexList, m_indexInfo;  // prepared once: each costs SQLite look-ups by name
    // Names (NameKey) the definitions give: to views, for the log; to virtual tables, the only
    // names SQLite may read as one (asked of SQLite itself, rule D1).
    std::unordered_set<std::string> m_views, m_virtualTables;
    std::unordered_map<std::string, IndexList> m_indexLists;   // by the table's NameKey
};

// The virtual table of this entry (rule D7); nullopt with the reason.
std::optional<std::string> DeclaredVirtualTable(const SchemaEntry& table, std::string* why);

// Whether the definition of a table entry makes a virtual table (CREATE VIRTUAL TABLE).
bool DefinesVirtualTable(const SchemaEntry& table);

// The name that a definition of a view or a virtual table gives (CREATE [TEMP] VIEW | VIRTUAL
// TABLE [IF NOT EXISTS] [schema.]name); nullopt for a definition of anything else.
std::optional<std::string> ViewOrVirtualTableName(std::string_view sql);
