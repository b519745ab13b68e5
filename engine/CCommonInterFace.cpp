// The SQL side, opening and closing, and progress of CCommonInterFace. The carver is in
// CCommonInterFaceCarver.cpp and CCommonInterFacePages.cpp.
#include "CCommonInterFace.h"

#include "BackupFileAccess.h"
#include "DatabaseCheck.h"
#include "DatabasePage.h"
#include "EngineLog.h"
#include "LiveReadRoute.h"
#include "SqlHelpers.h"

#include <algorithm>
#include <filesystem>

namespace {

// A null result covers both a missing connection and SQL that does not compile, so callers test
// the statement alone. On failure raw is still null, and finalizing null does nothing.
SqliteStmt Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return SqliteStmt(raw);
}

// One engine log line: the database's file name, then the problem.
void LogDatabaseProblem(const std::string& path, const std::string& problem) {
    EngineLog(std::filesystem::path(path).filename().string() + " " + problem);
}

// SQL NULL comes back as an empty string, so callers cannot tell the two apart. The text is
// copied, because SQLite's pointer lasts only until the next step or finalize.
std::string ColumnText(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

}  // namespace

CCommonInterFace::CCommonInterFace(IParserOwner* owner, uint32_t category)
    : pOwner(owner), nCategory(category), m_stop(owner ? owner->StopFlag() : nullptr) {
    // The callback holds this object's address, so the object must stay where it was constructed
    // for as long as m_liveReads can call it.
    m_liveReads.stopped = [this](sqlite3_stmt* statement, uint64_t rows, const std::string& reason) {
        TellReadStopped(statement, rows, reason);
    };
}

CCommonInterFace::~CCommonInterFace() { Close(); }

void CCommonInterFace::Close() {
    // This must run before anything is cleared: the message is decided from m_liveReads.rows,
    // m_readFailure and m_nothingTold, which the next lines reset.
    if (pDb) TellWhenNothingWasRead();
    m_liveReads.rows = 0;
    m_readFailure.clear();
    m_nothingTold = false;
    nColumnCount = 0;
    nPageSize = 0;
    nPageCount = 0;
    m_usableSize = 0;
    m_encoding = sqlitefmt::TextEncoding::Utf8;
    lstColumns.clear();
    pPageBuf.clear();
    pColumnKinds.clear();
    pColumnSizes.clear();
    pOverflowBuf.clear();
    pFile.Close();
    pDb.reset();
    mapLiveCells.clear();
    mapCellStarts.clear();
    lstTables.clear();
    m_problems.clear();
    m_dataRuns.clear();
    m_kindMasks.clear();
    m_lostTypes.clear();
    m_olderPages.Close();
    m_check.reset();
    m_route.reset();
    m_reported.clear();
    m_liveRowids.clear();
}

bool CCommonInterFace::OpenDatabase(const std::string& path, bool readOverflow) {
    // Closing comes before szDbPath changes, so that a last message about the previous database
    // still carries its own name.
    Close();
    szFilePath = path;
    szDbPath = path;
    bReadOverflow = readOverflow;
    std::optional<CheckedOpen> opened = OpenChecked(path, pFile);
    // OpenChecked may have opened pFile before it gave up, so a failed open closes again. The two
    // path members keep the path that failed.
    if (!opened) {
        Close();
        return false;
    }
    pDb = std::move(opened->database.db);
    m_check = std::move(opened->database.check);
    m_route = std::move(opened->database.route);
    // When the tables cannot be read, OpenChecked has already logged that the database yields no
    // rows. Setting the flag here keeps TellWhenNothingWasRead from saying it twice.
    m_nothingTold = !opened->tablesReadable;
    nPageSize = opened->header.pageSize;
    m_usableSize = opened->header.usableSize;
    m_encoding = opened->header.encoding;
    // Only whole pages count: a file of 10000 bytes with 4096-byte pages gives 2, and the 1808
    // bytes left over belong to no page.
    const uint64_t pages = pFile.Size() / nPageSize;
    nPageCount = pages > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pages);
    m_dataRuns = DatabaseDataRuns(pFile, nPageSize, nPageCount);
    // Older page versions lie only beside a private copy: nothing beside a file of the backup
    // is looked at.
    if (BackupFolderOf(path).empty()) m_olderPages.Open(path, nPageSize);
    return true;
}

// Opens a further database beside the object's own one, leaving pDb, pFile and the page fields
// alone. The raw file serves only the checks and is local to the call. The route still joins
// m_routes, so ReadingConnection and TellReadFailed work with the returned connection. A failed
// open gives an empty CheckedDatabase.
CCommonInterFace::CheckedDatabase CCommonInterFace::OpenCheckedDatabase(const std::string& path) {
    RawFile file;
    std::optional<CheckedOpen> opened = OpenChecked(path, file);
    return opened ? std::move(opened->database) : CheckedDatabase{};
}

// Both ways of opening pass through here: first the SQL connection, then the raw file and its
// header, then the check, which may swap the connection for a rebuilt copy, and last the route for
// that final connection. Failing at either of the first two logs the reason and gives nullopt.
std::optional<CCommonInterFace::CheckedOpen> CCommonInterFace::OpenChecked(const std::string& path, RawFile& file) {
    // A database of the backup folder is checked on the opened file, by SQLite and the raw reader.
    const std::filesystem::path folder = BackupFolderOf(path);
    DatabaseOpenReport report;
    const std::shared_ptr<ScanLedger> ledger = pOwner ? pOwner->Ledger() : nullptr;
    SqliteDb db = OpenReadOnlyDatabase(path, WalLog::kApply, folder, &report, m_stop, ledger);
    if (!db) {
        LogDatabaseProblem(path, "is not read: " + report.problem);
        return std::nullopt;
    }
    std::optional<sqlitefmt::DatabaseHeader> header;
    // A refusal holds the reason the file was not opened. Without one, a header that is still
    // empty means the file opened but its header could not be used, hence the fallback text below.
    const auto refusal = OpenBackupFile(file, path, folder);
    if (!refusal) header = ReadDatabaseHeader(file);
    if (!header) {
        LogDatabaseProblem(path, "is not read: it " + std::string(refusal.value_or("has no usable header")));
        return std::nullopt;
    }
    // A damaged definition costs its own table only; a schema that cannot be read costs all.
    if (!report.problem.empty())
        LogDatabaseProblem(path,
                           report.tablesReadable
                               ? "is read without the definitions SQLite cannot parse: " + report.problem
                               : "yields no rows: " + report.problem);
    // A damaged database is read by SQL from a copy rebuilt from every row that reads; the
    // carver goes on reading the original's pages.
    auto check = CheckDatabaseOnce(path, file, db.get(), *header);
    // If the rebuilt copy does not open, db stays the connection to the original and the open
    // still succeeds.
    if (!check->copy.empty())
        if (SqliteDb copy = OpenReadOnlyDatabase(check->copy.string(), WalLog::kIgnore, {}, nullptr, m_stop, ledger))
            db = std::move(copy);
    // The route takes the raw connection pointer, and RouteOf later matches on it, so it must be
    // built after db has its final value. Built earlier, it would point to a connection the swap
    // above has closed.
    auto route = std::make_shared<LiveReadRoute>(LiveReadRoute::Source{
        path, folder, db.get(), check, pOwner ? pOwner->CheckedDatabases() : nullptr, m_stop, ledger});
    // The list holds weak references, so a route lives only as long as the databases that own it.
    // Dropping the expired ones at each open keeps the list from growing.
    std::erase_if(m_routes, [](const std::weak_ptr<LiveReadRoute>& r) { return r.expired(); });
    m_routes.push_back(route);
    return CheckedOpen{{std::move(db), std::move(check), std::move(route)}, *header, report.tablesReadable};
}

// The pointer returned does not keep the route alive: the local lock ends on return, so it is good
// only while the owner of the connection holds on to its route.
LiveReadRoute* CCommonInterFace::RouteOf(sqlite3* db) const {
    if (!db) return nullptr;
    for (const std::weak_ptr<LiveReadRoute>& weak : m_routes)
        if (const auto route = weak.lock(); route && route->Connection() == db) return route.get();
    return nullptr;
}

// A connection that has no route here, or a null one, is handed back unchanged.
sqlite3* CCommonInterFace::ReadingConnection(sqlite3* db, std::string_view sql) {
    LiveReadRoute* route = RouteOf(db);
    return route ? route->For(sql) : db;
}

void CCommonInterFace::TellReadFailed(sqlite3* db, const std::string& table, const std::string& reason, bool again) {
    LiveReadRoute* route = RouteOf(db);
    // A stop makes reads fail by itself, so such failures are not reported, nor are those of a
    // table the route does not list.
    if (IsStopped() || (route && !route->Lists(table))) return;
    LogDatabaseProblem(route ? route->Name() : szDbPath,
                       "is read only in part: the read of table " + table + " fails (" + reason + ")" +
                           (again ? "; it is read again from a copy rebuilt from every row that can be read" : ""));
}

void CCommonInterFace::NoteReadFailure() {
    // SQLite's message describes the latest call on the connection, so this has to be called
    // before pDb is used again.
    if (pDb) NoteReadFailure(sqlite3_errmsg(pDb.get()));
}

void CCommonInterFace::NoteReadFailure(const std::string& reason) {
    // The first reason is kept and later ones are dropped until Close clears it.
    if (m_readFailure.empty()) m_readFailure = reason;
}

// Told whatever the carver finds: deleted rows do not stand for the live ones that were lost.
void CCommonInterFace::TellWhenNothingWasRead() {
    if (m_nothingTold || m_readFailure.empty() || IsStopped() || m_liveReads.rows > 0) return;
    LogDatabaseProblem(szDbPath, "yields no rows: " + m_readFailure);
    m_nothingTold = true;
}

void CCommonInterFace::TellReadStopped(sqlite3_stmt* statement, uint64_t rows, const std::string& reason) {
    // The reason is noted even when the line below returns early.
    NoteReadFailure(reason);
    if (IsStopped()) return;
    // Only the first result column is asked for its table, so a join is named by that one table.
    // An expression has no table and is logged as "a query".
    const char* table = sqlite3_column_table_name(statement, 0);
    LogDatabaseProblem(szDbPath, std::string("is read only in part: the read of ") + (table ? "table " + std::string(table) : "a query") +
                                     " stops after " + std::to_string(rows) + " rows (" + reason + "); the " +
                                     std::to_string(rows) + " rows read are kept");
}

// Results are shared by path through the owner's DatabaseChecks: a known path returns at once,
// with file, db and header unused. Without an owner, each call checks afresh and passes an empty
// work folder.
std::shared_ptr<const DatabaseCheckResult> CCommonInterFace::CheckDatabaseOnce(const std::string& path, const RawFile& file,
                                                                           sqlite3* db,
                                                                           const sqlitefmt::DatabaseHeader& header) {
    DatabaseChecks* checks = pOwner ? pOwner->CheckedDatabases() : nullptr;
    if (checks)
        if (auto known = checks->Find(path)) return known;
    auto check = CheckDatabase({file, header, db, std::filesystem::path(path).filename().string(),
                                checks ? checks->WorkFolder() : std::filesystem::path(), m_stop});
    // A check a stop cut short is not kept: the next scan's open checks afresh.
    if (checks && !IsStopped()) checks->Keep(path, check);
    return check;
}

// An empty result means that the path is not inside the backup folder, or that there is none.
// OpenDatabase uses it as a yes or no, OpenChecked as the folder to open under.
std::filesystem::path CCommonInterFace::BackupFolderOf(const std::string& path) const {
    std::filesystem::path folder = pOwner ? pOwner->BackupFolder() : std::filesystem::path();
    return !folder.empty() && WrittenInside(path, folder) ? folder : std::filesystem::path();
}

int32_t CCommonInterFace::ReadColumns(const std::string& table) {
    if (!pDb) return -1;
    lstColumns.clear();
    if (!ReadsAsTable(pDb.get(), table, nullptr)) return 0;  // a view: no records, and its columns are never asked
    auto st = Prepare(pDb.get(), "SELECT name, type, pk FROM pragma_table_info(?1)");
    if (!st) return -1;
    sqlite3_bind_text(st.get(), 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        ColumnInfo c;
        c.szName = ColumnText(st.get(), 0);
        c.szType = ColumnText(st.get(), 1);
        c.bRowidAlias = sqlite3_column_int64(st.get(), 2) == 1 && c.szType.find("INTEGER") != std::string::npos;
        lstColumns.push_back(std::move(c));
    }
    return static_cast<int32_t>(lstColumns.size());
}

// The index refers to lstColumns as the last ReadColumns left it. The comparison is exact,
// including case, and -1 means no such column.
int32_t CCommonInterFace::ColumnIndex(std::string_view name) const {
    for (size_t i = 0; i < lstColumns.size(); ++i) {
        if (lstColumns[i].szName == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CCommonInterFace::ListTables(std::vector<TableInfo>& list) {
    list.clear();
    if (!m_check) return -1;
    for (const SchemaEntry& entry : m_check->schema)
        if (entry.type == "table" && !entry.name.empty()) list.push_back({entry.name, entry.root, {}, 0});
    // The stable sort keeps tables with equal root pages in schema order. Entries with root page
    // 0, such as virtual tables, come first.
    std::stable_sort(list.begin(), list.end(),
                     [](const TableInfo& a, const TableInfo& b) { return a.nRootpage < b.nRootpage; });
    return static_cast<int32_t>(list.size());
}

// Roots are appended without clearing the caller's list, unlike in ListTables. Entries of every
// type count, indexes included; those without a root page are skipped.
bool CCommonInterFace::ListRootpages(std::vector<int32_t>& rootpages) {
    if (!m_check) return false;
    for (const SchemaEntry& entry : m_check->schema)
        if (entry.root > 0) rootpages.push_back(static_cast<int32_t>(entry.root));
    return true;
}

// Gives -1 when no database is open and 0 when no table has the name. If several entries share it,
// the last one wins.
int32_t CCommonInterFace::TableRootpage(const std::string& table) {
    if (!m_check) return -1;
    int32_t root = 0;
    for (const SchemaEntry& entry : m_check->schema)
        if (entry.type == "table" && entry.name == table) root = static_cast<int32_t>(entry.root);
    return root;
}

int32_t CCommonInterFace::CountRows(const std::string& table, const std::string& condition) {
    // The connection chosen may differ from pDb, so the error text below is taken from db. A
    // failed count is noted and returned as 0, the same value as an empty table; the condition is
    // passed on as SQL text.
    sqlite3* db = ReadingConnection(pDb.get(), QuoteIdentifier(table) + " " + condition);
    const auto count = TryCountRows(db, table, condition);
    if (!count) NoteReadFailure(db ? sqlite3_errmsg(db) : "it is read as empty");
    return count.value_or(0);
}

void CCommonInterFace::SetStepCount(int32_t count) {
    if (pOwner) pOwner->SetStepCount(count);
}

void CCommonInterFace::AddFinishedSteps(int32_t count) {
    if (pOwner) pOwner->AddFinishedSteps(count);
}

// The position is reported before it advances: after SetProgress with position 5, the next step
// reports 5 again and leaves 6. It advances without an owner too.
void CCommonInterFace::StepProgress(int32_t phase) {
    if (pOwner) pOwner->ReportProgress(nCategory, phase, nProgressPos, nProgressTotal);
    ++nProgressPos;
}

void CCommonInterFace::SetProgress(int32_t phase, int32_t position) {
    nProgressPos = position;
    if (pOwner) pOwner->ReportProgress(nCategory, phase, position, nProgressTotal);
}
