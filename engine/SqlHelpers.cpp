#include "SqlHelpers.h"

#include "CHandles.h"

std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

int32_t CountRowsOnHandle(sqlite3* db, const std::string& table, const std::string& condition) {
    if (!db) return 0;
    const std::string sql = "select count(*) from " + QuoteIdentifier(table) + " " + condition;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return 0;
    }
    SqliteStmt st(raw);
    if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_count(raw) < 1 ||
        sqlite3_column_type(raw, 0) != SQLITE_INTEGER) {
        return 0;
    }
    return sqlite3_column_int(raw, 0);
}

std::optional<std::string_view> ColumnBytesView(sqlite3_stmt* statement, int column) {
    const int type = sqlite3_column_type(statement, column);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) return std::nullopt;
    const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(statement, column))
                                           : sqlite3_column_blob(statement, column);
    const int n = sqlite3_column_bytes(statement, column);
    if (!data) return std::nullopt;
    return std::string_view(static_cast<const char*>(data), static_cast<size_t>(n));
}

int32_t CopyColumnBytes(sqlite3_stmt* statement, int column, std::string& out) {
    out.clear();
    const auto bytes = ColumnBytesView(statement, column);
    if (!bytes) return -1;
    out.assign(*bytes);
    return static_cast<int32_t>(bytes->size());
}
