#include "WalDatabaseCopy.h"

#include "BackupFileAccess.h"
#include "CHandles.h"
#include "EngineLog.h"
#include "OlderPageHistory.h"
#include "OlderPageVersions.h"
#include "QueryGuard.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kCopyChunkBytes = 1 << 20;

// Copies the file, opened by OpenBackupFile, into target (replaced); false when it cannot be
// opened, read or written whole.
bool CopyCheckedFile(const std::filesystem::path& source, const std::filesystem::path& target,
                     const std::filesystem::path& backupFolder) {
    RawFile in;
    if (OpenBackupFile(in, source.string(), backupFolder)) return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::vector<uint8_t> chunk(kCopyChunkBytes);
    const uint64_t size = in.Size();
    for (uint64_t at = 0; at < size && out; at += chunk.size()) {
        const size_t n = size_t(std::min<uint64_t>(chunk.size(), size - at));
        if (!in.ReadAt(at, std::span<uint8_t>(chunk.data(), n))) return false;
        out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(n));
    }
    out.close();
    return !out.fail();
}

// The root pages of the database's tables, as its schema names them with the log applied.
std::vector<uint32_t> TableRoots(sqlite3* db) {
    std::vector<uint32_t> roots;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type='table'", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return roots;
    }
    SqliteStmt st(raw);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const int64_t root = sqlite3_column_int64(raw, 0);
        if (root > 0 && root <= UINT32_MAX) roots.push_back(static_cast<uint32_t>(root));
    }
    return roots;
}

// The checkpoint itself; false when SQLite could not complete it.
bool Fold(sqlite3* db) {
    int logFrames = -1, copiedFrames = -1;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames) != SQLITE_OK)
        return false;
    // Leaving WAL mode removes the (now empty) log and its index, so that later readers open
    // the copy as a plain database and the carver reads the pages the live read sees.
    return sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

bool CheckpointDatabaseCopy(const std::filesystem::path& database, OlderPages older) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A backed-up file may be read-only; the private copy must take the checkpoint.
    fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    sqlite3* raw = nullptr;
    const fs::path wal(database.string() + "-wal");
    int rc = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteDb db(raw);
    // Its statements are bounded as every statement on a backup's database is.
    const uint64_t logBytes = fs::file_size(wal, ec);
    if (rc == SQLITE_OK &&
        !GuardQueries(raw, {nullptr, OpenedDatabaseBytes(raw) + (ec ? 0 : logBytes), database.filename().string()}))
        rc = SQLITE_ERROR;
    // Kept even when SQLite cannot open the copy: the versions are then owned by no known table.
    const bool keep = older == OlderPages::Keep &&
                      KeepOlderPageVersions(database, wal, rc == SQLITE_OK ? TableRoots(db.get()) : std::vector<uint32_t>{}) > 0;
    const bool folded = rc == SQLITE_OK && Fold(db.get());
    db.reset();
    // Bound to the copy as the carver will read it: folded, or as it is when the fold failed.
    if (keep && !BindOlderPageVersions(OlderPagesPath(database), database)) fs::remove(OlderPagesPath(database), ec);
    return folded && !fs::exists(wal, ec);
}

std::optional<std::string> CopyDatabaseWithWal(const WalDatabaseFiles& files, const std::filesystem::path& folder,
                                               const std::string& name, OlderPages older) {
    namespace fs = std::filesystem;
    const fs::path target = folder / name;
    const fs::path targets[] = {target, fs::path(target.string() + "-wal"), fs::path(target.string() + "-shm")};
    const fs::path* sources[] = {&files.database, &files.wal, &files.shm};
    for (size_t i = 0; i < 3; ++i) {
        if (sources[i]->empty()) continue;
        std::error_code ec;
        if (!CopyCheckedFile(*sources[i], targets[i], files.backupFolder)) {
            for (const auto& t : targets) fs::remove(t, ec);
            return std::nullopt;
        }
        fs::permissions(targets[i], fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    if (!files.wal.empty() && !CheckpointDatabaseCopy(target, older)) {
        EngineLog("a database's log could not be folded into its private copy; the copy is read with its log");
    }
    return target.string();
}
