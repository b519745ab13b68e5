// DatabaseRebuild: writes a new database from a damaged one, read raw: its schema's tables
// (made from what SQLite read of their declarations, CopyDefinitions), every row that a
// PageSurvey found readable in them (the leaves their b-trees reach, then the lost leaves given
// to them), then their indexes, so that SQL run on the copy gives every row that can be read.
// The copy is a private file, never one of the backup. Free function; borrows everything it is
// given; one thread.
//
// Rules:
//   W1 a table's rows are the cells of its leaves that the survey read, none that it passed over
//      (rule S2: cells that break BtreeCell's rules, keys that do not rise within the range the
//      parent gives the leaf, records of more columns than the table stores, overflow pages
//      another cell took); the lost leaves given to it follow, and a row whose rowid the table
//      holds already is passed over. A payload is read from its chain's distinct pages (rule
//      O3), so the copy holds no overflow page twice and is never much larger than the original.
//   W2 each row keeps its rowid and its stored values with their types; a record of fewer
//      columns (written before columns were added) leaves the rest to their defaults. The
//      INTEGER PRIMARY KEY, stored as NULL, takes the rowid.
//   W3 the full-text and r-tree tables are made first, and the tables they make for themselves
//      take the original's rows in place of what their making wrote; then each table once, as
//      SQLite reads the table of its name, the rows of every entry of that name with it (an
//      entry of a name SQLite reads as no table, or as a view, makes none; told). A table
//      WITHOUT ROWID is copied by SQL from that table, through its own b-tree (the index of
//      its primary key), never through another index that holds its columns.
//   W4 SQLite's own tables (sqlite_sequence, ...) are left to SQLite; indexes on plain columns
//      are made on a table once its rows are in; views and triggers are not made: nothing in
//      the copy computes, and nothing is written to it after it is made.
//   W5 the copy keeps the original's text encoding and page size, so that texts keep their
//      bytes and r-tree nodes their size.
//   W6 the definitions are outside input: no text of them is run (CopyDefinitions writes every
//      statement), and nothing the copy holds runs a function that is not harmless.
//   W7 the copy is bounded by CopyBounds: as a whole by the bytes the original holds in data (a
//      sparse file's holes count for nothing), each table's rows by the bytes they hold in the
//      original, a row's absent columns counted at their declared defaults; a table past either
//      is left out alone, and so is an index the copy has no room for (told). Every statement on
//      it is bounded as those on the original are (QueryGuard), by the same bytes; a copy that
//      meets SQLite's own page limit or the work budget, or a stop, is removed.
//   W8 making an object costs the same however many were made before it: the copy's schema is
//      kept by CopySchema in batches that SQLite forgets, and an object of a name the copy holds
//      already is not made (told), as SQLite would refuse it.
#pragma once

#include "DatabaseSchema.h"
#include "PageSurvey.h"
#include "RawFile.h"
#include "SqliteRecordFormat.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RebuildSource {
    const RawFile& file;
    const sqlitefmt::DatabaseHeader& header;
    const PageSurvey& survey;               // run on the trees below
    const std::vector<SchemaEntry>& schema;
    const std::vector<SurveyTree>& trees;   // SurveyTreesOf(schema, &entryOf)
    const std::vector<int32_t>& entryOf;
    sqlite3* original;                      // the original opened read-only: declarations, tables WITHOUT ROWID
    const std::atomic<bool>* stop;
    std::chrono::milliseconds copyTime{0};  // the copy's statements' time (QueryBounds::time); zero: their bytes'
};

struct RebuiltTable {
    std::string name;
    uint64_t rows = 0;
    int32_t tree = -1;  // its b-tree among RebuildSource::trees; -1: none
};

struct RebuildReport {
    bool made = false;                 // the copy is complete; otherwise nothing is left at the target
    std::string problem;               // why it was not made
    std::vector<RebuiltTable> tables;  // rows written, per table
    std::vector<std::string> notes;    // what of the schema was left out, and why
};

RebuildReport RebuildDatabase(const RebuildSource& source, const std::filesystem::path& target);
