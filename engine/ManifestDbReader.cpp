#include "ManifestDbReader.h"

#include <algorithm>
#include <filesystem>

#include "BackupFileAccess.h"
#include "ComputedObjects.h"
#include "DatabaseCheck.h"
#include "DatabasePage.h"
#include "EngineLog.h"
#include "PageSurvey.h"
#include "RawFile.h"
#include "RowHandOut.h"
#include "SqlHelpers.h"
#include "WalDatabaseCopy.h"

namespace {

// The columns ReadManifestDbRow expects, in table order.
constexpr const char* kAllRows = "SELECT fileID, domain, relativePath, file, rowid FROM Files NOT INDEXED ORDER BY rowid";

// The row at which the statement stands: fileID, domain, relativePath, file, rowid; `bytes`: what
// its texts and blobs hold, those of another type than the row keeps too (rule G13 of QueryGuard
// counts what SQLite hands out), each value looked at once.
ManifestDbRow ReadManifestDbRow(sqlite3_stmt* st, uint64_t& bytes) {
    constexpr int kFile = 3;
    ManifestDbRow row;
    std::string_view* texts[] = {&row.sStoredFileId, &row.sDomain, &row.sRelativePath};
    bytes = 0;
    for (int c = 0; c <= kFile; ++c) {
        const int type = sqlite3_column_type(st, c);
        const auto value = ColumnBytesView(st, c, type);
        if (!value) continue;
        bytes += value->size();
        if (value->empty() || (type == SQLITE_BLOB) != (c == kFile)) continue;
        if (c == kFile)
            row.file = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(value->data()), value->size());
        else
            *texts[c] = *value;
    }
    row.nRowid = sqlite3_column_int64(st, 4);
    return row;
}

}  // namespace

bool ManifestDbReader::Open(const std::string& path, const std::atomic<bool>* stop) {
    // Read-only and, without a write-ahead log beside it, immutable: the backup is never written
    // (no lock or shared-memory file appears in it). One thread uses the connection.
    namespace fs = std::filesystem;
    m_copy.reset();
    m_db.reset();
    m_rebuilt.reset();
    m_copyFolder.reset();
    m_tableCells.reset();
    m_rowsAbout.reset();
    m_wholeIndexes.clear();
    m_stop = stop;
    m_path = path;
    m_backupFolder = fs::path(path).parent_path();
    std::error_code ec;
    // The log and its index are files of the backup too, looked at and read by the same rules as
    // the manifest (beneath the backup folder, no link, no pipe); a missing one is passed over.
    const fs::path backup = m_backupFolder;
    m_walLog = WalLog::kIgnore;
    if (!MayReadBackupFile(path + "-wal", backup)) {
        m_db = OpenManifest();
        return ReadCheckedPages();
    }
    // A log beside it: SQLite would add its index file next to the backup's manifest, so the
    // manifest and its log are read from a private copy.
    m_copyFolder = std::make_unique<ScanWorkFolder>(fs::temp_directory_path(ec), backup);
    const fs::path shm = path + "-shm";
    const fs::path& folder = m_copyFolder->Path();
    const bool withShm = MayReadBackupFile(shm, backup);
    const auto copy = folder.empty() ? std::nullopt
                                     : CopyDatabaseWithWal({path, path + "-wal", withShm ? shm : fs::path(), backup, m_stop}, folder,
                                                           "Manifest.db");
    if (copy) {
        m_path = *copy;
        m_backupFolder.clear();
        m_walLog = WalLog::kApply;
        m_db = OpenManifest();
        return ReadCheckedPages();
    }
    // No room for the copy: the manifest alone, without the rows still in its log.
    EngineLog("Manifest.db could not be copied with its log; its log is not read");
    m_db = OpenManifest();
    return ReadCheckedPages();
}

SqliteDb ManifestDbReader::OpenManifest() const {
    return OpenReadOnlyDatabase(m_path, m_walLog, m_backupFolder, nullptr, m_stop);
}

bool ManifestDbReader::ReadCheckedPages() {
    if (!m_db) return false;
    // Files as a view, a virtual table or a table of computed columns is read as its table
    // stores it, never computed: from the copy, where a view is none and a computed column empty.
    const auto computed = ComputedObjects(ReadSchemaEntries(m_db.get())).Named("Files");
    if (computed)
        EngineLog("Manifest.db: " + *computed + " is not read as SQLite would compute it; its rows are read from a copy of "
                  "what the tables store");
    const auto check = CheckPages(computed.has_value());
    if (check && !check->copy.empty()) {
        m_copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore, {}, nullptr, m_stop);
        if (m_copy) m_rebuilt = check;
    }
    return true;
}

std::optional<int64_t> ManifestDbReader::CountRows() {
    if (!m_db) return std::nullopt;
    // The cells the check of the pages found in the table's leaves: SQLite's count would walk
    // the table again (or, not told otherwise, count an index's entries in place of its rows).
    if (!m_copy && m_tableCells) return m_count = int64_t(*m_tableCells);
    // Its leaves unread (an undamaged manifest is read once, by SQLite's walk): the total is
    // about right, and the walk is held to the entries of its indexes instead.
    if (!m_copy && m_rowsAbout) return int64_t(*m_rowsAbout);
    SqliteStmt st = PrepareStatement(Rows(), "SELECT count(*) FROM Files NOT INDEXED");
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW) {
        m_stepError = sqlite3_errmsg(Rows());
        return std::nullopt;
    }
    m_count = sqlite3_column_int64(st.get(), 0);
    return m_count;
}

ManifestDbReader::Walked ManifestDbReader::Walk(sqlite3* db, const ManifestRowFn& onRow) {
    SqliteStmt st = PrepareStatement(db, kAllRows);
    if (!st) {
        m_stepError = sqlite3_errmsg(db);
        return Walked::kNotRun;
    }
    auto& read = m_readRowids;  // the rowids given, to tell later which are missing
    const size_t first = read.size();
    RowHandOut handOut(st.get());
    uint64_t bytes = 0;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const ManifestDbRow row = ReadManifestDbRow(st.get(), bytes);
        if (!handOut.Take(bytes)) break;
        // A rowid not above the last one: a page the walk met again; it goes no further.
        if (read.size() != first && row.nRowid <= read.back()) return Walked::kDamaged;
        read.push_back(row.nRowid);
        if (!onRow(row)) return Walked::kEnded;
    }
    // Rule G13: values past what the file may hand out are damage (cells that share their
    // overflow pages give them again and again), which the rebuilt copy holds once.
    if (handOut.Refused()) {
        m_stepError = handOut.Reason();
        EngineLog(std::string(db == m_db.get() ? "Manifest.db" : "Manifest.db's rebuilt copy") + ": the walk of its rows stops after " +
                  std::to_string(read.size() - first) + " rows: " + m_stepError);
        return Walked::kDamaged;
    }
    if (rc != SQLITE_DONE) {
        m_stepError = sqlite3_errmsg(db);
        return Walked::kDamaged;
    }
    return Walked::kWhole;
}

bool ManifestDbReader::ForEachRow(const ManifestRowFn& onRow) {
    if (!m_db) return false;
    m_readRowids.clear();
    m_readRowids.reserve(size_t(std::max<int64_t>(m_count.value_or(0), 0)));
    m_walkShowedDamage = m_copy != nullptr;  // the check of its pages found damage
    const Walked walked = Walk(Rows(), onRow);
    if (walked == Walked::kNotRun) return false;
    // A stop ends the walk where it is (its query is interrupted): that is no damage.
    if (walked == Walked::kEnded || (m_stop && m_stop->load(std::memory_order_relaxed))) return true;
    // An undamaged walk reads every row the table counts, in rising rowid order, and as many
    // as its indexes list: a table that gives fewer hides rows (a damaged count of a leaf).
    if (walked == Walked::kWhole && !m_copy && !m_tableCells && !WalkFallsShort()) return true;
    if (walked == Walked::kWhole && m_count && int64_t(m_readRowids.size()) >= *m_count) return true;
    m_walkShowedDamage = true;
    if (m_copy) {
        EngineLog("Manifest.db: its rebuilt copy is read only in part (" +
                  (m_stepError.empty() ? std::string("rowids out of order") : m_stepError) + ")");
    } else if (SqliteDb copy = RebuildCopy()) {
        Walk(copy.get(), onRow);
    } else {
        EngineLog("Manifest.db: the rows after the " + std::to_string(m_readRowids.size()) +
                  " read first cannot be read (" + (m_stepError.empty() ? "rowids out of order" : m_stepError) + ")");
    }
    std::sort(m_readRowids.begin(), m_readRowids.end());
    m_readRowids.erase(std::unique(m_readRowids.begin(), m_readRowids.end()), m_readRowids.end());
    return true;
}

std::shared_ptr<const DatabaseCheckResult> ManifestDbReader::CheckPages(bool rebuild) {
    RawFile file;
    if (m_backupFolder.empty() ? !file.Open(m_path) : OpenBackupFile(file, m_path, m_backupFolder).has_value())
        return nullptr;
    const auto header = ReadDatabaseHeader(file);
    if (!header) return nullptr;
    // A copy goes beside the manifest's copy with its log, else into a folder the check makes.
    const DatabaseCheckInput input{file, *header, m_db.get(), "Manifest.db",
                                   m_copyFolder ? m_copyFolder->Path() : std::filesystem::path(), m_stop};
    if (rebuild) return RebuildCheckedDatabase(input);
    // SQLite walks a manifest whose b-trees reach each page once as it stands, and meets any
    // other damage itself; one that two links lead into is checked whole and read from the copy.
    const TreeShapes shapes = SurveyTreeShapes(input);
    for (const SchemaEntry& entry : shapes.schema) {
        if (entry.type != "table" || entry.name != "Files") continue;
        if (const auto cells = shapes.leafCells.find(entry.root); cells != shapes.leafCells.end()) m_tableCells = cells->second;
        if (const auto about = shapes.rowsAbout.find(entry.root); about != shapes.rowsAbout.end()) m_rowsAbout = about->second;
    }
    for (const TreeShapes::IndexEntries& index : shapes.wholeIndexes)
        if (index.table == "Files") m_wholeIndexes.push_back(index);
    return shapes.sound ? nullptr : CheckDatabase(input);
}

bool ManifestDbReader::WalkFallsShort() const {
    // Rows are never read through an index; one that lists other than the rows is told.
    bool short_ = false;
    for (const TreeShapes::IndexEntries& index : m_wholeIndexes) {
        const uint64_t rows = m_readRowids.size();
        if (index.entries > rows) {
            short_ = true;
            EngineLog("Manifest.db: its table " + index.table + " gives " + std::to_string(rows) + " rows, but its index " +
                      index.name + " lists " + std::to_string(index.entries) +
                      "; its rows are read again from a copy rebuilt from its pages");
        } else if (index.entries < rows) {
            EngineLog("Manifest.db, index " + index.name + ": " + IndexEntriesNote(index.entries, index.table, rows));
        }
    }
    return short_;
}

SqliteDb ManifestDbReader::RebuildCopy() {
    m_rebuilt = CheckPages(true);
    if (!m_rebuilt || m_rebuilt->copy.empty()) return nullptr;
    return OpenReadOnlyDatabase(m_rebuilt->copy.string(), WalLog::kIgnore, {}, nullptr, m_stop);
}

IndexRowsResult ManifestDbReader::ForEachRowFromIndexes(const ManifestRowFn& onRow,
                                                        std::span<const int64_t> refused) const {
    if (!m_db) return {};
    // The indexes that the check of the pages found two links leading into are not read.
    std::vector<std::string> unread;
    if (m_rebuilt)
        for (const SchemaEntry& entry : m_rebuilt->schema) {
            const auto pages = m_rebuilt->treePages.find(entry.root);
            if (entry.type == "index" && pages != m_rebuilt->treePages.end() && pages->second.reachedTwice)
                unread.push_back(entry.name);
        }
    // Rule G13: a walk that passed what the manifest may hand out left its connection refusing
    // every row; the indexes are read on a connection of their own, bounded as that one was.
    SqliteDb own;
    if (const HandOut* handOut = HandOutOf(m_db.get()); handOut && handOut->passed) own = OpenManifest();
    return ::ForEachRowFromIndexes(own ? own.get() : m_db.get(), m_readRowids, refused, onRow, unread);
}
