/*
 * Steps a statement and adds up the text and blob bytes of each row before the caller may use it.
 * The count lives in the connection's HandOut, so all objects on that connection draw on one
 * allowance, while m_refused tells of this object's last row only.
 */
#include "RowHandOut.h"

RowHandOut::RowHandOut(sqlite3_stmt* statement)
    : m_statement(statement),
      m_handOut(statement ? HandOutOf(sqlite3_db_handle(statement)) : nullptr),
      m_columns(statement ? sqlite3_column_count(statement) : 0) {}

int RowHandOut::Step() {
    m_refused = false;
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW || !m_handOut) return rc;
    // A text's bytes as UTF-8 (the conversion of a database in UTF-16 is the one its reader
    // asks for too, made once); a blob's as stored.
    uint64_t bytes = 0;
    for (int i = 0; i < m_columns; ++i) {
        // The type is asked first because sqlite3_column_bytes may convert a number to text.
        const int type = sqlite3_column_type(m_statement, i);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) bytes += uint64_t(sqlite3_column_bytes(m_statement, i));
    }
    return Take(bytes) ? SQLITE_ROW : SQLITE_TOOBIG;
}

bool RowHandOut::Take(uint64_t bytes) {
    m_refused = false;
    if (!m_handOut) return true;
    // Compares with what is left, so the sum cannot wrap: with 90 of 100 taken, 10 bytes pass and
    // 11 are refused. Once `passed` is set, even an empty row is refused.
    if (!m_handOut->passed && bytes <= m_handOut->bound - m_handOut->taken) {
        m_handOut->taken += bytes;
        return true;
    }
    m_handOut->passed = m_refused = true;
    return false;
}

std::string RowHandOut::Reason() const {
    return "its values pass the " + std::to_string(m_handOut ? m_handOut->bound : 0) +
           " bytes the database may hand out, as values that no row stores make it do (the default of a column added "
           "later, given for every row stored before; the overflow pages that many cells share, read for each); every "
           "later read of it is cut";
}
