/*
 * Runs a prepared query and reads its current row by column name. Step advances the statement
 * through m_handOut and records why the rows ended; the accessors find the column with Column and
 * check its type before they read it. They are meaningful only after Step returned true. TableSql
 * prepares query text for a given table.
 */
#include "LiveRow.h"

#include "SqlHelpers.h"

std::optional<LiveRow> LiveRow::Prepare(sqlite3* db, const std::string& sql, LiveReadTally* tally) {
    if (!db) return std::nullopt;
    sqlite3_stmt* raw = nullptr;
    // Empty text prepares with SQLITE_OK but yields no statement, hence the second test.
    // Finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK || !raw) {
        sqlite3_finalize(raw);
        return std::nullopt;
    }
    return LiveRow(SqliteStmt(raw), tally);
}

// m_handOut takes its handle from m_statement, so m_statement must stay declared before it.
LiveRow::LiveRow(SqliteStmt statement, LiveReadTally* tally)
    : m_statement(std::move(statement)), m_tally(tally), m_handOut(m_statement.get()) {
    const int count = sqlite3_column_count(m_statement.get());
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(m_statement.get(), i);
        m_names.emplace_back(name ? name : "");
    }
}

bool LiveRow::Step() {
    const int rc = m_handOut.Step();
    if (rc == SQLITE_ROW) {
        ++m_rows;
        if (m_tally) ++m_tally->rows;
        return true;
    }
    if (m_handOut.Refused()) {
        m_failure = SQLITE_TOOBIG;
        m_reason = m_handOut.Reason();
    } else if (rc != SQLITE_DONE) {
        // Code and message belong to the connection, so they are read before another call on it
        // can replace them. If it reports no error, the step's own result is kept.
        const int code = sqlite3_extended_errcode(sqlite3_db_handle(m_statement.get()));
        m_failure = code != SQLITE_OK ? code : rc;
        m_reason = sqlite3_errmsg(sqlite3_db_handle(m_statement.get()));
    }
    if (rc != SQLITE_DONE && m_tally && m_tally->stopped && !m_stopTold) {
        m_stopTold = true;
        m_tally->stopped(m_statement.get(), m_rows, m_reason);
    }
    return false;
}

// Names are compared exactly, and the first of two equal names wins.
int LiveRow::Column(std::string_view name) const {
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name) return static_cast<int>(i);
    return -1;
}

int LiveRow::Type(std::string_view name) const {
    const int c = Column(name);
    // 0 is none of SQLite's type codes, so the accessors treat a missing column like one of the
    // wrong type.
    return c < 0 ? 0 : sqlite3_column_type(m_statement.get(), c);
}

std::optional<int64_t> LiveRow::Integer(std::string_view name) const {
    // Checked first because SQLite would otherwise convert: the text "12" gives nullopt here, not
    // 12.
    if (Type(name) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(m_statement.get(), Column(name));
}

std::optional<int32_t> LiveRow::Integer32(std::string_view name) const {
    const auto v = Integer(name);
    if (!v) return std::nullopt;
    // Keeps the low half: 4294967295 becomes -1 and 4294967298 becomes 2.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*v)));
}

std::optional<double> LiveRow::Float(std::string_view name) const {
    if (Type(name) != SQLITE_FLOAT) return std::nullopt;
    return sqlite3_column_double(m_statement.get(), Column(name));
}

std::optional<double> LiveRow::Number(std::string_view name) const {
    const int type = Type(name);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    return sqlite3_column_double(m_statement.get(), Column(name));
}

std::optional<std::string> LiveRow::Bytes(std::string_view name) const {
    const int type = Type(name);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) return std::nullopt;
    std::string out;
    CopyColumnBytes(m_statement.get(), Column(name), out);
    return out;
}

std::optional<std::string> LiveRow::Text(std::string_view name) const {
    if (Type(name) != SQLITE_TEXT) return std::nullopt;
    return Bytes(name);
}

std::string TableSql(std::string_view pattern, std::string_view table) {
    const std::string quoted = OwnTreeOf(table);
    std::string sql;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A '%' not followed by 'T' is copied as it is, but "%T" inside a literal, as in LIKE
        // '%Tom', is replaced too. The inserted name is not scanned again.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'T') {
            sql += quoted;
            ++i;
        } else {
            sql += pattern[i];
        }
    }
    return sql;
}
