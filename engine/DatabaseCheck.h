// DatabaseCheck: what a database's pages tell before SQL reads it. Its schema is read, its
// pages surveyed (PageSurvey); when they are damaged, a private copy is rebuilt from every row
// that reads (DatabaseRebuild) and SQL reads the copy in its place, as it reads the copy of a
// database with its log folded in, while the carver reads the original file as before. The log
// names the damaged database, what was passed over (pages, cells, rowid ranges) and what the
// copy holds. A whole database costs one read of its b-tree pages. DatabaseChecks keeps the
// checks of one scan by path, so that each database is checked once however many parsers open
// it. Scan worker only.
#pragma once

#include "DatabaseSchema.h"
#include "GivenCells.h"
#include "RawFile.h"
#include "ScanWorkFolder.h"
#include "SqliteRecordFormat.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The pages of one b-tree of the schema.
struct CheckedTreePages {
    std::vector<uint32_t> interior;
    std::vector<uint32_t> leaves;  // in key order, then the lost leaves that hold its rows
    bool reachedTwice = false;     // a link of it leads to a page taken already: SQLite's walk reads pages again
    // Cells of its leaves that hold none of its live rows (a row its whole index does not name,
    // a misplaced one no witness reads as its row), by pointer index rising: the carver carves them.
    std::map<uint32_t, std::vector<uint16_t>> carvedCells;
};

struct DatabaseCheckResult {
    std::vector<SchemaEntry> schema;  // of the original
    bool damaged = false;
    std::filesystem::path copy;  // the rebuilt copy SQL reads instead; empty: the original
    // The pages the check gave each b-tree of the schema (each page to one at the most), by the
    // b-tree's root page in the original: the live pages of its table or index for the carver.
    std::map<uint32_t, CheckedTreePages> treePages;
    // Cells of intact table leaves of a damaged table that no walk reads as live rows (PageSurvey's
    // rule S25), by page: the carver gives each as a whole row, deleted, whatever a verdict said of
    // its page or the parser's test of carved bytes says; a parser drops one only where a row it
    // listed holds the very same content.
    std::map<uint32_t, GivenCells> givenCells;
    std::shared_ptr<ScanWorkFolder> folder;  // holds a copy made outside a scan's work folder
};

struct DatabaseCheckInput {
    const RawFile& file;  // the original, opened
    const sqlitefmt::DatabaseHeader& header;
    sqlite3* db;                       // the original, opened read-only
    std::string name;                  // for the log: the database's file name
    std::filesystem::path workFolder;  // where a copy goes; empty: a private temporary folder
    const std::atomic<bool>* stop = nullptr;
    std::string reason = {};  // why a copy is rebuilt though the pages are whole, for the log
    // The time the copy's statements may take (QueryBounds::time); zero: what their bytes call
    // for. A test that counts the copy's work gives it the time a build many times slower needs.
    std::chrono::milliseconds copyTime{0};
};

// Reads the schema and surveys the pages; rebuilds the copy when they are damaged.
std::shared_ptr<const DatabaseCheckResult> CheckDatabase(const DatabaseCheckInput& input);

// What PageSurvey's survey of the shapes alone finds (the interior pages read, and the pages
// no link names; leaves under a link unread): for a reader that lets SQLite walk a database as
// it stands and meets other damage as SQLite does.
struct TreeShapes {
    // The b-trees of the schema reach each of their pages once and in their place, as SQLite's
    // own walk of them needs, and no page that reads as a leaf lies outside them; a stop leaves
    // it true.
    bool sound = true;
    std::vector<SchemaEntry> schema;
    // By root page, of the b-trees whose leaves were all read (a root leaf): the cells they name.
    std::map<uint32_t, uint64_t> leafCells;
    // By root page, of the others: about as many rows as they hold (their unread leaves taken
    // to hold as many cells as those read), a progress total only.
    std::map<uint32_t, uint64_t> rowsAbout;
    // The indexes over every row of a table whose entries were all counted, to hold against
    // the rows a walk of the table gives.
    struct IndexEntries {
        std::string name, table;
        uint64_t entries = 0;
    };
    std::vector<IndexEntries> wholeIndexes;
};
TreeShapes SurveyTreeShapes(const DatabaseCheckInput& input);

// Forces the rebuild whatever the survey found: for a reader that met damage SQL could not
// read past, though the survey found none.
std::shared_ptr<const DatabaseCheckResult> RebuildCheckedDatabase(const DatabaseCheckInput& input);

class DatabaseChecks {
public:
    // workFolder: the scan's work folder, made on first use (empty: none).
    explicit DatabaseChecks(std::function<std::filesystem::path()> workFolder) : m_workFolder(std::move(workFolder)) {}

    std::shared_ptr<const DatabaseCheckResult> Find(const std::string& path) const;
    void Keep(const std::string& path, std::shared_ptr<const DatabaseCheckResult> check);
    // The copy a reader of the database needed though its pages are whole (RebuildCheckedDatabase),
    // by path, so that it is made once in a scan.
    std::shared_ptr<const DatabaseCheckResult> FindRebuilt(const std::string& path) const;
    void KeepRebuilt(const std::string& path, std::shared_ptr<const DatabaseCheckResult> check);
    std::filesystem::path WorkFolder() const { return m_workFolder ? m_workFolder() : std::filesystem::path(); }

private:
    std::function<std::filesystem::path()> m_workFolder;
    std::unordered_map<std::string, std::shared_ptr<const DatabaseCheckResult>> m_checks, m_rebuilt;
};
