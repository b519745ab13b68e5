/*
 * Picks the connection for each read of one database: the borrowed original, or a rebuilt copy
 * opened read-only. For and ForObject choose before a read, by the objects it names; AfterFailure
 * chooses after one, by its error code. Whenever the original will not do, they go through Copy,
 * which tries once and then keeps giving the same connection, or null.
 */
#include "LiveReadRoute.h"

#include "BackupFileAccess.h"
#include "CopyDefinitions.h"
#include "DatabasePage.h"
#include "EngineLog.h"
#include "SqlHelpers.h"

namespace {

// A read that met damage SQL could not read past, or a collation that the copy does not keep,
// reads again from the copy; a bound that cut it, or a name that is not there, would cut it or
// miss it there too.
bool CopyReadsPast(int code) { return (code & 0xff) == SQLITE_CORRUPT || code == SQLITE_ERROR_MISSING_COLLSEQ; }

}  // namespace

// m_computed is built from m_source, not from the moved-from parameter; this relies on m_source
// being declared first.
LiveReadRoute::LiveReadRoute(Source source)
    : m_source(std::move(source)),
      m_computed(m_source.check && m_source.check->copy.empty() ? m_source.check->schema : std::vector<SchemaEntry>{}) {}

std::string LiveReadRoute::Name() const { return std::filesystem::path(m_source.path).filename().string(); }

bool LiveReadRoute::Lists(std::string_view name) const {
    if (!m_source.check) return false;
    for (const SchemaEntry& entry : m_source.check->schema)
        if ((entry.type == "table" || entry.type == "view") && NameKey(entry.name) == NameKey(name)) return true;
    return false;
}

sqlite3* LiveReadRoute::For(std::string_view sql) {
    const auto what = m_computed.NamedIn(sql);
    if (!what) return m_source.connection;
    std::string object = *what;
    if (object.back() == ',') object.pop_back();
    sqlite3* copy = Copy("a parser's read names " + object);
    // Copy ran first so that this message can tell its outcome; the set limits it to one per
    // object.
    if (m_told.insert(object).second)
        EngineLog(Name() + ": " + *what + " is not read as SQLite would compute it; the reads that name it " +
                  (copy ? "are made on a copy of the rows the tables store" : "read nothing"));
    return copy;
}

sqlite3* LiveReadRoute::ForObject(std::string_view name) {
    return m_computed.Named(name) ? For(QuoteIdentifier(name)) : m_source.connection;
}

sqlite3* LiveReadRoute::AfterFailure(int code) {
    // The low byte also catches extended codes: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    if (!CopyReadsPast(code) || (m_source.check && m_source.check->damaged) ||
        (m_source.stop && m_source.stop->load(std::memory_order_relaxed)))
        return nullptr;
    return Copy(std::string("a read of it failed (") + sqlite3_errstr(code) + ")");
}

sqlite3* LiveReadRoute::Copy(const std::string& why) {
    if (m_copyTried) return m_copy.get();
    // Set before the work, so a failed attempt is not repeated: later calls get the null m_copy.
    m_copyTried = true;
    if (m_source.checks) m_rebuilt = m_source.checks->FindRebuilt(m_source.path);
    if (!m_rebuilt) {
        RawFile file;
        std::optional<sqlitefmt::DatabaseHeader> header;
        if (!OpenBackupFile(file, m_source.path, m_source.folder)) header = ReadDatabaseHeader(file);
        if (!header) return nullptr;
        m_rebuilt = RebuildCheckedDatabase({file, *header, m_source.connection, Name(),
                                            m_source.checks ? m_source.checks->WorkFolder() : std::filesystem::path(),
                                            m_source.stop, why});
        // A rebuild during which stop was set may be cut short, so it is not shared through
        // checks.
        if (m_source.checks && !(m_source.stop && m_source.stop->load(std::memory_order_relaxed)))
            m_source.checks->KeepRebuilt(m_source.path, m_rebuilt);
    }
    if (!m_rebuilt->copy.empty())
        m_copy = OpenReadOnlyDatabase(m_rebuilt->copy.string(), WalLog::kIgnore, {}, nullptr, m_source.stop,
                                      m_source.ledger);
    return m_copy.get();
}
