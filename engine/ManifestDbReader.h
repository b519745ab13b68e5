// ManifestDbReader: the rows of a newer backup manifest, Manifest.db: a SQLite database
// whose table Files(fileID, domain, relativePath, flags, file) lists every backed-up file.
// Opens the database read-only (the backup is never written: a manifest with a write-ahead log
// beside it is read from a private copy) and walks the rows in fileID order (or in storage
// order, for a caller that sorts them itself). Owns its connection and copy; one reader per
// parse, on one thread.
#pragma once

#include "CHandles.h"
#include "ScanWorkFolder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct ManifestDbRow {
    std::string_view sStoredFileId;  // empty when the column holds no text
    std::string_view sDomain;        // empty when the column holds no text
    std::string_view sRelativePath;  // empty when the column holds no text
    std::span<const uint8_t> file;   // empty when the column holds no blob
};

class ManifestDbReader {
public:
    // False when the file cannot be opened as a database.
    bool Open(const std::string& path);
    // Number of rows of Files; nullopt when the table cannot be queried or counted (the reason
    // in StepError()).
    std::optional<int64_t> CountRows();
    enum class Order { kStorage, kFileId };
    // Calls onRow for every row, in storage order or in fileID order (the views live until
    // onRow returns); onRow returns false to end the walk. False when the query cannot be
    // run; a walk that ends early on damage returns true and leaves the reason in StepError().
    // A damaged page can lead the walk over rows it has already given (a page that points back
    // into its own tree): in storage order a row whose rowid is not past the last one given, in
    // fileID order a row with the fileID of the row before, is passed over and counted.
    bool ForEachRow(Order order, const std::function<bool(const ManifestDbRow&)>& onRow);
    const std::string& StepError() const { return m_stepError; }
    int64_t RepeatedRows() const { return m_repeatedRows; }

private:
    std::unique_ptr<ScanWorkFolder> m_copyFolder;  // outlives the connection to the copy in it
    SqliteDb m_db;
    std::string m_stepError;
    int64_t m_repeatedRows = 0;
};
