// ManifestDbReader: the rows of a newer backup manifest, Manifest.db: a SQLite database
// whose table Files(fileID, domain, relativePath, flags, file) lists every backed-up file.
// Opens the database read-only (the backup is never written: a manifest with a write-ahead log
// beside it is read from a private copy) and walks the rows in storage (rowid) order. The shapes
// of its b-trees are checked before SQL reads it (DatabaseCheck): a manifest in which two links
// lead to one page (which SQLite's walk would read again and again) is read from the copy
// rebuilt from every row that reads. A walk that meets other damage (SQLite's error, rowids out
// of order, fewer rows than the table counts, or than an index of it lists: a count of a leaf
// that hides rows; values past what the file may hand out: rule G13 of QueryGuard) goes on in
// such a copy, from its first row;
// then the rows that neither walk gave and the table's indexes still list are rebuilt from the
// indexes (ManifestIndexRows). Owns its connections and copies; one reader per parse, on one
// thread.
#pragma once

#include "CHandles.h"
#include "DatabaseCheck.h"
#include "HugePageAllocator.h"
#include "ManifestDbRow.h"
#include "ManifestIndexRows.h"
#include "ScanWorkFolder.h"
#include "SqlHelpers.h"

struct DatabaseCheckResult;

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ManifestDbReader {
public:
    // False when the file cannot be opened as a database. `stop`, when given, ends a rebuild.
    bool Open(const std::string& path, const std::atomic<bool>* stop = nullptr);
    // Number of rows of Files as its own b-tree holds them (the cells of its leaves, as the check
    // of the pages found them), for a progress total: a walk that gives fewer met damage; nullopt
    // when the table cannot be queried or counted (the reason in StepError()).
    std::optional<int64_t> CountRows();
    // Calls onRow for every row that can be read, in rowid order (the views live until onRow
    // returns); onRow returns false to end the walk. False when the query cannot be run. When
    // the walk meets damage it goes on in the rebuilt copy from its first row, so rows given
    // already may come again: the caller tells repeats by file ID.
    bool ForEachRow(const ManifestRowFn& onRow);
    const std::string& StepError() const { return m_stepError; }
    // The last walk met damage (and went on in the rebuilt copy, when one could be made).
    bool WalkShowedDamage() const { return m_walkShowedDamage; }
    // After a walk: calls onRow for the rows that the walks did not give, or that the caller
    // refused (rowids ascending), and the table's indexes still list, rebuilt from them.
    IndexRowsResult ForEachRowFromIndexes(const ManifestRowFn& onRow, std::span<const int64_t> refused = {}) const;

private:
    enum class Walked { kWhole, kEnded, kDamaged, kNotRun };
    // Walks the connection's rows, noting their rowids: kWhole when it read to the end with its
    // rowids rising, kEnded when onRow ended it.
    Walked Walk(sqlite3* db, const ManifestRowFn& onRow);
    // The copy rebuilt from every row of the manifest that reads; null when none can be made.
    SqliteDb RebuildCopy();
    // After a whole walk of the manifest as it stands: whether an index of Files lists more
    // entries (all counted on its pages) than the walk gave rows. The log tells each index whose
    // entries are not the rows.
    bool WalkFallsShort() const;
    // The check of the manifest's pages (rebuilt whatever they tell, when asked); null when the
    // file cannot be read raw, or, not asked to rebuild, when its b-trees reach each page once.
    std::shared_ptr<const DatabaseCheckResult> CheckPages(bool rebuild);
    // After an open: the rebuilt copy of a manifest whose pages are damaged is read in its place.
    bool ReadCheckedPages();
    // A connection to the file read (m_path), opened as the first one was.
    SqliteDb OpenManifest() const;
    // The connection SQL reads the rows from: the rebuilt copy, or the manifest.
    sqlite3* Rows() const { return m_copy ? m_copy.get() : m_db.get(); }

    std::string m_path;                 // the file read: the manifest, or its copy with its log
    std::filesystem::path m_backupFolder;  // the folder the manifest lies in; empty for a copy
    WalLog m_walLog = WalLog::kIgnore;     // whether the file is read with its log
    const std::atomic<bool>* m_stop = nullptr;
    std::unique_ptr<ScanWorkFolder> m_copyFolder;  // outlives the connections to the copies in it
    std::shared_ptr<const DatabaseCheckResult> m_rebuilt;  // the check that made the rebuilt copy
    SqliteDb m_db;
    SqliteDb m_copy;  // the copy the check of the pages made, read in place of m_db
    std::string m_stepError;
    std::optional<int64_t> m_count;                                 // from CountRows
    std::optional<uint64_t> m_tableCells;  // the cells of Files' leaves, as the check of the pages found them
    std::optional<uint64_t> m_rowsAbout;   // else about as many: a progress total only
    std::vector<TreeShapes::IndexEntries> m_wholeIndexes;  // of Files, their entries all counted
    std::vector<int64_t, HugePageAllocator<int64_t>> m_readRowids;  // of the last walk, ascending
    bool m_walkShowedDamage = false;
};
