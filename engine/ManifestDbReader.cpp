#include "ManifestDbReader.h"

#include <filesystem>

#include "BackupFileAccess.h"
#include "EngineLog.h"
#include "SqlHelpers.h"
#include "WalDatabaseCopy.h"

namespace {

std::string_view TextColumn(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) != SQLITE_TEXT) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    const int bytes = sqlite3_column_bytes(st, column);
    return text && bytes > 0 ? std::string_view(text, size_t(bytes)) : std::string_view();
}

SqliteStmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return SqliteStmt(raw);
}

}  // namespace

bool ManifestDbReader::Open(const std::string& path) {
    // Read-only and, without a write-ahead log beside it, immutable: the backup is never written
    // (no lock or shared-memory file appears in it). One thread uses the connection.
    namespace fs = std::filesystem;
    m_db.reset();
    m_copyFolder.reset();
    std::error_code ec;
    // The log and its index are files of the backup too, read by the same rules as the manifest
    // (no link out of the folder, no pipe).
    const fs::path backup = fs::path(path).parent_path();
    if (!fs::exists(path + "-wal", ec) || !MayReadBackupFile(path + "-wal", backup)) {
        m_db = OpenReadOnlyDatabase(path, WalLog::kIgnore);
        return m_db != nullptr;
    }
    // A log beside it: SQLite would add its index file next to the backup's manifest, so the
    // manifest and its log are read from a private copy.
    m_copyFolder = std::make_unique<ScanWorkFolder>(fs::temp_directory_path(ec), backup);
    const fs::path shm = path + "-shm";
    const fs::path& folder = m_copyFolder->Path();
    const bool withShm = fs::exists(shm, ec) && MayReadBackupFile(shm, backup);
    const auto copy = folder.empty() ? std::nullopt
                                     : CopyDatabaseWithWal({path, path + "-wal", withShm ? shm : fs::path()}, folder,
                                                           "Manifest.db");
    if (copy) {
        m_db = OpenReadOnlyDatabase(*copy);
        return m_db != nullptr;
    }
    // No room for the copy: the manifest alone, without the rows still in its log.
    EngineLog("Manifest.db could not be copied with its log; its log is not read");
    m_db = OpenReadOnlyDatabase(path, WalLog::kIgnore);
    return m_db != nullptr;
}

std::optional<int64_t> ManifestDbReader::CountRows() {
    if (!m_db) return std::nullopt;
    SqliteStmt st = Prepare(m_db.get(), "SELECT count(*) FROM Files");
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW) {
        m_stepError = sqlite3_errmsg(m_db.get());
        return std::nullopt;
    }
    return sqlite3_column_int64(st.get(), 0);
}

bool ManifestDbReader::ForEachRow(Order order, const std::function<bool(const ManifestDbRow&)>& onRow) {
    if (!m_db) return false;
    SqliteStmt st = Prepare(m_db.get(), order == Order::kFileId
                                            ? "SELECT fileID, domain, relativePath, file, rowid FROM Files ORDER BY fileID"
                                            : "SELECT fileID, domain, relativePath, file, rowid FROM Files ORDER BY rowid");
    if (!st) return false;
    m_repeatedRows = 0;
    std::optional<int64_t> lastRowid;
    std::string lastFileId;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        ManifestDbRow row;
        row.sStoredFileId = TextColumn(st.get(), 0);
        if (order == Order::kStorage) {
            const int64_t rowid = sqlite3_column_int64(st.get(), 4);
            if (lastRowid && rowid <= *lastRowid) {
                ++m_repeatedRows;
                continue;
            }
            lastRowid = rowid;
        } else if (!row.sStoredFileId.empty()) {
            if (row.sStoredFileId == lastFileId) {
                ++m_repeatedRows;
                continue;
            }
            lastFileId.assign(row.sStoredFileId);
        }
        row.sDomain = TextColumn(st.get(), 1);
        row.sRelativePath = TextColumn(st.get(), 2);
        if (sqlite3_column_type(st.get(), 3) == SQLITE_BLOB) {
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(st.get(), 3));
            const int bytes = sqlite3_column_bytes(st.get(), 3);
            if (data && bytes > 0) row.file = std::span<const uint8_t>(data, size_t(bytes));
        }
        if (!onRow(row)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    m_stepError = rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(m_db.get()));
    return true;
}
