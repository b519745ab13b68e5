/*
 * Moves the rows of the copy's schema table into memory in batches and writes them back at the
 * end. Made records each name and counts it towards the batch; SetAsideWhenFull empties the schema
 * table once the count is reached, putting back just the rows of held tables; Restore empties it a
 * last time and inserts what was kept. m_lent ties two batches together: it tells which rows found
 * there were kept before.
 */
#include "CopySchema.h"

#include "CopyDefinitions.h"
#include "SqlHelpers.h"

std::optional<CopySchema::Kind> CopySchema::Find(const std::string& name) const {
    const auto it = m_names.find(NameKey(name));
    if (it == m_names.end()) return std::nullopt;
    return it->second;
}

void CopySchema::Made(const std::string& name, Kind kind) {
    m_names[NameKey(name)] = kind;
    ++m_sinceAside;
}

// Only marks names for the next SetAside: a row already taken out is not brought back by it, so a
// table must be held before the batch that would take it.
void CopySchema::Hold(const std::vector<std::string>& tables) {
    m_held.clear();
    for (const std::string& table : tables) m_held.insert(NameKey(table));
}

int CopySchema::Run(const char* sql) {
    const int rc = sqlite3_exec(m_copy, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(m_copy);
}

int CopySchema::Insert(const std::vector<Row>& rows, std::unordered_set<int64_t>* rowids) {
    SqliteStmt insert = PrepareStatement(
        m_copy, "INSERT INTO main.sqlite_schema(type, name, tbl_name, rootpage, sql) VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!insert) return sqlite3_extended_errcode(m_copy);
    for (const Row& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) sqlite3_bind_value(insert.get(), int(c) + 1, row[c].get());
        if (sqlite3_step(insert.get()) != SQLITE_DONE) return sqlite3_extended_errcode(m_copy);
        // A statement that has been stepped takes no new bindings until it is reset.
        sqlite3_reset(insert.get());
        if (rowids) rowids->insert(sqlite3_last_insert_rowid(m_copy));
    }
    return SQLITE_OK;
}

int CopySchema::SetAsideWhenFull() { return m_sinceAside >= kObjectsPerBatch ? SetAside() : SQLITE_OK; }

int CopySchema::SetAside() {
    m_sinceAside = 0;
    std::vector<Row> lend;
    // The values as stored (in the copy's encoding), copied before a look at them as text
    // converts them; false when SQLite has no memory for them.
    auto duplicate = [](Row& into, auto valueAt) {
        for (size_t c = 0; c < into.size(); ++c) {
            // An SQL NULL is duplicated as a value of its own, so a null pointer here means only
            // that memory ran out.
            into[c].reset(sqlite3_value_dup(valueAt(c)));
            if (!into[c]) return false;
        }
        return true;
    };
    {
        SqliteStmt read = PrepareStatement(
            m_copy, "SELECT rowid, type, name, tbl_name, rootpage, sql FROM main.sqlite_schema ORDER BY rowid");
        if (!read) return sqlite3_extended_errcode(m_copy);
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            Row row;
            if (!duplicate(row, [&](size_t c) { return sqlite3_column_value(read.get(), int(c) + 1); }))
                return SQLITE_NOMEM;
            // Rule C2: a held table and the indexes SQLite made for its key.
            const std::string type = ColumnString(read.get(), 1);
            // SQLite stores no SQL text for the indexes it makes itself; an index made by CREATE
            // INDEX has one and is not lent.
            const bool keyIndex = sqlite3_column_type(read.get(), 5) == SQLITE_NULL;
            if (m_held.count(NameKey(ColumnBytesView(read.get(), 3).value_or(""))) && (type == "table" || keyIndex)) {
                Row lent;
                // Copied before the row is moved into m_aside below, which leaves it empty.
                if (!duplicate(lent, [&](size_t c) { return row[c].get(); })) return SQLITE_NOMEM;
                lend.push_back(std::move(lent));
            }
            if (!m_lent.count(sqlite3_column_int64(read.get(), 0))) m_aside.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) return sqlite3_extended_errcode(m_copy);
    }
    if (const int rc = Run("PRAGMA writable_schema=ON; DELETE FROM main.sqlite_schema"); rc != SQLITE_OK) return rc;
    // The emptied table gives out rowids from 1 again, so an old entry left here would make a new
    // object's row pass for one already kept.
    m_lent.clear();
    if (const int rc = Insert(lend, &m_lent); rc != SQLITE_OK) return rc;
    // Rule C3.
    return Run("PRAGMA writable_schema=RESET");
}

int CopySchema::Restore() {
    m_held.clear();
    // With nothing held this lends no row: the schema table is empty and the last, partly filled
    // batch is in m_aside too.
    if (const int rc = SetAside(); rc != SQLITE_OK) return rc;
    if (const int rc = Run("PRAGMA writable_schema=ON"); rc != SQLITE_OK) return rc;
    if (const int rc = Insert(m_aside, nullptr); rc != SQLITE_OK) return rc;
    m_aside.clear();
    return Run("PRAGMA writable_schema=OFF");
}
