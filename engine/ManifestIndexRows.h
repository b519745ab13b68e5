// ManifestIndexRows: the rows of the Files table of a Manifest.db that a walk of the table
// could not give (a damaged cell or page, a damaged rowid), rebuilt from the table's indexes,
// which SQLite reads alone, without the table:
//   I1. The rowids of the fileID index (sqlite_autoindex_Files_1) that the walk did not read,
//       or that the reader refused, are the rows missing.
//   I2. Their domain and relativePath come from the indexes on those columns (FilesDomainIdx,
//       FilesRelativePathIdx). An index that is missing or damaged gives what it can.
//   I3. A row is rebuilt only when all three indexes hold its rowid and its fileID is the file ID
//       of its domain and path (in either case): an index entry that damage changed gives none.
//   I4. A rebuilt row has no metadata blob (its size is unknown).
//   I5. An index whose b-tree two links lead into (the page check found it so) is not read:
//       SQLite's scan of it would read its pages again and again.
//   I6. What the scans hand out is held to what the connection may (rule G13 of QueryGuard):
//       a scan that passes it ends there, told, and gives what it read.
// Free function; on the thread that owns the connection.
#pragma once

#include "ManifestDbRow.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct IndexRowsResult {
    size_t missing = 0;   // rowids the fileID index holds that the walk did not read
    size_t rebuilt = 0;   // rows given to onRow
    std::string problem;  // SQLite's message when an index could not be read to its end
};

// Gives each rebuilt row to onRow (until it returns false). `readRowids`: the rowids the walk
// read; `refused`: those of them the reader refused (both sorted ascending); `unread`: the
// indexes not to read (rule I5).
IndexRowsResult ForEachRowFromIndexes(sqlite3* db, std::span<const int64_t> readRowids, std::span<const int64_t> refused,
                                      const ManifestRowFn& onRow, std::span<const std::string> unread = {});
