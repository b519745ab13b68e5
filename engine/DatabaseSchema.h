// DatabaseSchema: the entries of a database's schema table (sqlite_master) as SQLite lists
// them, with each table's columns, read once when a database is opened: the page survey walks
// their b-trees, a damaged database's copy is rebuilt from them, and the carver takes the root
// pages of the file it carves from them (a copy read in its place has other root pages).
// Plain values; the thread of the connection.
#pragma once

#include "PageSurvey.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

struct SchemaEntry {
    std::string type;   // "table", "index", "view", "trigger"
    std::string name;
    std::string table;  // the table an index or trigger belongs to
    std::string sql;    // empty for the indexes SQLite makes itself (UNIQUE, PRIMARY KEY), and
                        // for a text longer than any statement the connection takes
    uint32_t root = 0;  // 0: no b-tree (views, triggers, virtual tables)
    bool withoutRowid = false;
    std::vector<std::string> columns;  // a table's that its records hold, in order; empty when SQLite cannot list them
    std::vector<std::string> computedColumns;  // a table's generated columns that its records do not hold (VIRTUAL)
    int32_t rowidAlias = -1;           // a rowid table's INTEGER PRIMARY KEY column; -1: none
};

// Every entry of the schema table in its order; empty when it cannot be read.
std::vector<SchemaEntry> ReadSchemaEntries(sqlite3* db);

// The b-trees of the schema for a PageSurvey: the schema table's own (page 1) first, then one
// per entry with a root page, in the entries' order (`entryOf` gives each tree's entry index,
// -1 for the schema table).
std::vector<SurveyTree> SurveyTreesOf(const std::vector<SchemaEntry>& schema, std::vector<int32_t>* entryOf = nullptr);
