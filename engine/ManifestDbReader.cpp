#include "ManifestDbReader.h"

#include <algorithm>
#include <filesystem>

#include "BackupFileAccess.h"
#include "EngineLog.h"
#include "ManifestRowWalk.h"
#include "SqlHelpers.h"
#include "WalDatabaseCopy.h"

bool ManifestDbReader::Open(const std::string& path) {
    // Read-only and, without a write-ahead log beside it, immutable: the backup is never written
    // (no lock or shared-memory file appears in it). One thread uses the connection.
    namespace fs = std::filesystem;
    m_db.reset();
    m_copyFolder.reset();
    std::error_code ec;
    // The log and its index are files of the backup too, read by the same rules as the manifest
    // (no link out of the folder, no pipe), each checked again on the descriptor that is read.
    const fs::path backup = fs::path(path).parent_path();
    if (!fs::exists(path + "-wal", ec) || !MayReadBackupFile(path + "-wal", backup)) {
        m_db = OpenReadOnlyDatabase(path, WalLog::kIgnore, backup);
        return m_db != nullptr;
    }
    // A log beside it: SQLite would add its index file next to the backup's manifest, so the
    // manifest and its log are read from a private copy.
    m_copyFolder = std::make_unique<ScanWorkFolder>(fs::temp_directory_path(ec), backup);
    const fs::path shm = path + "-shm";
    const fs::path& folder = m_copyFolder->Path();
    const bool withShm = fs::exists(shm, ec) && MayReadBackupFile(shm, backup);
    const auto copy = folder.empty() ? std::nullopt
                                     : CopyDatabaseWithWal({path, path + "-wal", withShm ? shm : fs::path(), backup}, folder,
                                                           "Manifest.db");
    if (copy) {
        m_db = OpenReadOnlyDatabase(*copy);
        return m_db != nullptr;
    }
    // No room for the copy: the manifest alone, without the rows still in its log.
    EngineLog("Manifest.db could not be copied with its log; its log is not read");
    m_db = OpenReadOnlyDatabase(path, WalLog::kIgnore, backup);
    return m_db != nullptr;
}

std::optional<int64_t> ManifestDbReader::CountRows() {
    if (!m_db) return std::nullopt;
    SqliteStmt st = PrepareStatement(m_db.get(), "SELECT count(*) FROM Files");
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW) {
        m_stepError = sqlite3_errmsg(m_db.get());
        return std::nullopt;
    }
    m_count = sqlite3_column_int64(st.get(), 0);
    return m_count;
}

bool ManifestDbReader::ForEachRow(const ManifestRowFn& onRow) {
    if (!m_db) return false;
    m_skipped.clear();
    const bool ran = WalkInStorageOrder(onRow);
    if (!ran) m_stepError = sqlite3_errmsg(m_db.get());
    return ran;
}

bool ManifestDbReader::WalkInStorageOrder(const ManifestRowFn& onRow) {
    auto& read = m_readRowids;  // the rowids given, to tell later which are missing
    read.clear();
    read.reserve(size_t(std::max<int64_t>(m_count.value_or(0), 0)));
    bool ascending = true;
    const ManifestRowFn noteRow = [&](const ManifestDbRow& row) {
        ascending = ascending && (read.empty() || row.nRowid > read.back());
        read.push_back(row.nRowid);
        return onRow(row);
    };
    if (!ManifestRowWalk(m_db.get(), noteRow, m_skipped).Run()) return false;
    if (!ascending) {
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
    }
    m_walkShowedDamage = !m_skipped.empty() || !ascending || !m_count || int64_t(read.size()) < *m_count;
    return true;
}

IndexRowsResult ManifestDbReader::ForEachRowFromIndexes(const ManifestRowFn& onRow) const {
    if (!m_db) return {};
    return ::ForEachRowFromIndexes(m_db.get(), m_readRowids, onRow);
}
