#include "ManifestDbReader.h"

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
    sqlite3* raw = nullptr;
    // Read-only: the backup is never written. One thread uses the connection: no mutex per call.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db.reset(raw);
    if (rc != SQLITE_OK) {
        m_db.reset();
        return false;
    }
    return true;
}

std::optional<int64_t> ManifestDbReader::CountRows() {
    if (!m_db) return std::nullopt;
    SqliteStmt st = Prepare(m_db.get(), "SELECT count(*) FROM Files");
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

bool ManifestDbReader::ForEachRow(Order order, const std::function<bool(const ManifestDbRow&)>& onRow) {
    if (!m_db) return false;
    SqliteStmt st = Prepare(m_db.get(), order == Order::kFileId
                                            ? "SELECT fileID, domain, relativePath, file FROM Files ORDER BY fileID"
                                            : "SELECT fileID, domain, relativePath, file FROM Files ORDER BY rowid");
    if (!st) return false;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        ManifestDbRow row;
        row.sStoredFileId = TextColumn(st.get(), 0);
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
