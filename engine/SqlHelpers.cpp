#include "SqlHelpers.h"

#include "BackupFileId.h"
#include "BackupFileVfs.h"
#include "CHandles.h"
#include "QueryGuard.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text with the characters that a URI gives meaning to percent-encoded; `extra` lists the
// ones that count besides those everywhere.
std::string PercentEncoded(std::string_view text, std::string_view extra) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F ||
            extra.find(char(c)) != std::string_view::npos) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// file: URI of a path.
std::string FileUri(const std::string& path) { return "file:" + PercentEncoded(path, ""); }

// The URI parameter that tells BackupFileVfs the backup folder of the file it opens.
std::string BackupFolderParameter(const std::filesystem::path& folder) {
    return "&folder=" + PercentEncoded(folder.string(), "&=");
}

// SQLite opens its files itself (databases, journals, logs, its random source); every such open
// goes through here: without blocking, keeping regular files, folders and character devices
// only. A named pipe put where a database should lie would otherwise hold the open for ever,
// whatever was checked before it.
int NonBlockingOpen(const char* path, int flags, int mode) {
    const int fd = ::open(path, flags | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    return fd;
}

// Installed while the program loads, before any thread can be inside SQLite.
[[maybe_unused]] const bool kNonBlockingOpenInstalled = [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall &&
           vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&NonBlockingOpen)) == SQLITE_OK;
}();

// Reads the schema of a freshly opened connection; a definition SQLite cannot parse is passed
// over. Reading only, so the writable-schema mode writes nothing; it is turned on only after
// the plain read failed, which keeps SQLite's reason for the report.
DatabaseOpenReport ReadSchema(sqlite3* db) {
    DatabaseOpenReport report;
    auto schemaReads = [db] { return PrepareStatement(db, "SELECT count(*) FROM sqlite_master") != nullptr; };
    report.tablesReadable = schemaReads();
    if (report.tablesReadable) return report;
    report.problem = sqlite3_errmsg(db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    // SQLite may fail the statement that meets the damage once more before it keeps what parsed.
    for (int attempt = 0; attempt < 2 && !report.tablesReadable; ++attempt)
        report.tablesReadable = schemaReads();
    return report;
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string OwnTreeOf(std::string_view table) { return QuoteIdentifier(table) + " NOT INDEXED"; }

SqliteStmt PrepareStatement(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return SqliteStmt(raw);
}

std::optional<int32_t> TryCountRows(sqlite3* db, const std::string& table, const std::string& condition) {
    if (!db) return std::nullopt;
    // Counted in the table's own b-tree: SQLite would count the smallest index's entries instead.
    const std::string sql = "select count(*) from " + OwnTreeOf(table) + " " + condition;
    const SqliteStmt st = PrepareStatement(db, sql.c_str());
    if (!st) return std::nullopt;
    sqlite3_stmt* raw = st.get();
    if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_count(raw) < 1 ||
        sqlite3_column_type(raw, 0) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return sqlite3_column_int(raw, 0);
}

int32_t CountRowsOnHandle(sqlite3* db, const std::string& table, const std::string& condition) {
    return TryCountRows(db, table, condition).value_or(0);
}

std::optional<std::string_view> ColumnBytesView(sqlite3_stmt* statement, int column) {
    return ColumnBytesView(statement, column, sqlite3_column_type(statement, column));
}

std::optional<std::string_view> ColumnBytesView(sqlite3_stmt* statement, int column, int type) {
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) return std::nullopt;
    const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(statement, column))
                                           : sqlite3_column_blob(statement, column);
    const int n = sqlite3_column_bytes(statement, column);
    if (!data) return std::nullopt;
    return std::string_view(static_cast<const char*>(data), static_cast<size_t>(n));
}

std::string ColumnString(sqlite3_stmt* statement, int column) {
    return std::string(ColumnBytesView(statement, column).value_or(std::string_view()));
}

int32_t CopyColumnBytes(sqlite3_stmt* statement, int column, std::string& out) {
    out.clear();
    const auto bytes = ColumnBytesView(statement, column);
    if (!bytes) return -1;
    out.assign(*bytes);
    return static_cast<int32_t>(bytes->size());
}

SqliteDb OpenReadOnlyDatabase(const std::string& path, WalLog log, const std::filesystem::path& folder,
                              DatabaseOpenReport* report, const std::atomic<bool>* stop,
                              std::shared_ptr<ScanLedger> ledger) {
    // Immutable (no locks, no journal look-up) unless a write-ahead log lies beside the file,
    // which SQLite must then apply to show the committed rows. A file named by a file ID is a
    // file of a backup, which keeps a database's log under the log's own ID: a log beside it is
    // none of the backup's, and applying it would have SQLite write its index file there. So is
    // a file read from a backup folder.
    std::error_code ec;
    const bool backupFile =
        !folder.empty() || BackupFileId::LooksLikeFileId(std::filesystem::path(path).filename().string());
    const bool hasWal = log == WalLog::kApply && !backupFile && std::filesystem::exists(path + "-wal", ec);
    std::string uri = FileUri(path) + (hasWal ? "?mode=ro" : "?mode=ro&immutable=1");
    const char* vfs = nullptr;
    if (!folder.empty()) {
        vfs = BackupFileVfsName();
        if (!vfs) {
            if (report) report->problem = "SQLite did not take the reader of backup files";
            return nullptr;
        }
        uri += BackupFolderParameter(folder);
    }
    // The bounds come before the schema is read, which runs a statement too. The bytes are those
    // of the file SQLite opened, and of the log it applies.
    std::error_code sizeError;
    const uint64_t logBytes = hasWal ? std::filesystem::file_size(path + "-wal", sizeError) : 0;
    QueryBounds bounds;
    DatabaseOpenReport read;
    // A parser's connection is used on the scan worker only, so it needs no mutex of its own.
    SqliteDb db = OpenBoundedDatabase(
        uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, vfs,
        [&](sqlite3* raw) {
            bounds = {stop, OpenedDatabaseBytes(raw) + (sizeError ? 0 : logBytes),
                      std::filesystem::path(path).filename().string(), {}, std::move(ledger)};
            return bounds;
        },
        &read.problem);
    if (db) {
        read = ReadSchema(db.get());
        // A stop of the scan cuts the read, and is no problem of the database's.
        if (stop && stop->load(std::memory_order_relaxed))
            read.problem.clear();
        else if (read.tablesReadable)
            BoundSchemaUse(db.get(), bounds);
    }
    if (report) *report = std::move(read);
    return db;
}

bool ReadsAsTable(sqlite3* db, const std::string& name, const char* schema) {
    return name.find('\0') == std::string::npos &&  // SQLite would read the name up to it
           sqlite3_table_column_metadata(db, schema, name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr) == SQLITE_OK;
}

bool IsSqliteOwnTable(std::string_view name) {
    constexpr std::string_view kPrefix = "sqlite_";
    if (name.size() < kPrefix.size()) return false;
    for (size_t i = 0; i < kPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kPrefix[i]) return false;
    return true;
}
