#include "WalDatabaseCopy.h"

#include "CHandles.h"
#include "EngineLog.h"

#include <sqlite3.h>

bool CheckpointDatabaseCopy(const std::filesystem::path& database) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A backed-up file may be read-only; the private copy must take the checkpoint.
    fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteDb db(raw);
    if (rc != SQLITE_OK) return false;
    int logFrames = -1, copiedFrames = -1;
    if (sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames) !=
        SQLITE_OK) {
        return false;
    }
    // Leaving WAL mode removes the (now empty) log and its index, so that later readers open
    // the copy as a plain database and the carver reads the pages the live read sees.
    if (sqlite3_exec(db.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    db.reset();
    return !fs::exists(fs::path(database.string() + "-wal"), ec);
}

std::optional<std::string> CopyDatabaseWithWal(const WalDatabaseFiles& files, const std::filesystem::path& folder,
                                               const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path target = folder / name;
    const fs::path targets[] = {target, fs::path(target.string() + "-wal"), fs::path(target.string() + "-shm")};
    const fs::path* sources[] = {&files.database, &files.wal, &files.shm};
    for (size_t i = 0; i < 3; ++i) {
        if (sources[i]->empty()) continue;
        std::error_code ec;
        if (!fs::copy_file(*sources[i], targets[i], fs::copy_options::overwrite_existing, ec) || ec) {
            for (const auto& t : targets) fs::remove(t, ec);
            return std::nullopt;
        }
        fs::permissions(targets[i], fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    if (!files.wal.empty() && !CheckpointDatabaseCopy(target)) {
        EngineLog("a database's log could not be folded into its private copy; the copy is read with its log");
    }
    return target.string();
}
