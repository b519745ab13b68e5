// ManifestDbReader: the rows of a newer backup manifest, Manifest.db: a SQLite database
// whose table Files(fileID, domain, relativePath, flags, file) lists every backed-up file.
// Opens the database read-only (the backup is never written: a manifest with a write-ahead log
// beside it is read from a private copy) and walks the rows in storage order, past the cells
// and pages it cannot read (ManifestRowWalk), then gives the rows it could not read that the
// table's indexes still list (ManifestIndexRows); or walks them in fileID order. Owns its
// connection and copy; one reader per parse, on one thread.
#pragma once

#include "CHandles.h"
#include "HugePageAllocator.h"
#include "ManifestDbRow.h"
#include "ManifestIndexRows.h"
#include "ScanWorkFolder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ManifestDbReader {
public:
    // False when the file cannot be opened as a database.
    bool Open(const std::string& path);
    // Number of rows of Files; nullopt when the table cannot be queried or counted (the reason
    // in StepError()).
    std::optional<int64_t> CountRows();
    // Calls onRow for every row that can be read, in storage (rowid) order (the views live until
    // onRow returns); onRow returns false to end the walk. False when the query cannot be run. A
    // damaged cell or page does not end the walk: it goes on past it (ManifestRowWalk). Each
    // stretch that could not be read is listed in Skipped(). A damaged page can lead a walk over
    // rows it has given already: the caller tells repeats by file ID.
    bool ForEachRow(const ManifestRowFn& onRow);
    const std::string& StepError() const { return m_stepError; }
    // The stretches the last ForEachRow passed over, in the order met.
    const std::vector<ManifestDbSkip>& Skipped() const { return m_skipped; }
    // The last walk showed damage: a stretch passed over, rowids out of order,
    // fewer rows than CountRows found, or no count.
    bool WalkShowedDamage() const { return m_walkShowedDamage; }
    // After a walk: calls onRow for the rows that the walk did not read and the
    // table's indexes still list, rebuilt from them (ManifestIndexRows).
    IndexRowsResult ForEachRowFromIndexes(const ManifestRowFn& onRow) const;

private:
    bool WalkInStorageOrder(const ManifestRowFn& onRow);

    std::unique_ptr<ScanWorkFolder> m_copyFolder;  // outlives the connection to the copy in it
    SqliteDb m_db;
    std::string m_stepError;
    std::vector<ManifestDbSkip> m_skipped;
    std::optional<int64_t> m_count;                                 // from CountRows
    std::vector<int64_t, HugePageAllocator<int64_t>> m_readRowids;  // of the last walk, ascending
    bool m_walkShowedDamage = false;
};
