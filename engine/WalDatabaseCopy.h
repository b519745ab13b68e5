// WalDatabaseCopy: places a backed-up database together with its write-ahead log (and the log's
// index, when there is one) into a private folder under the names SQLite expects ("<name>",
// "<name>-wal", "<name>-shm"), the database with the holes of a sparse file kept (only what it
// holds is written), of the log only as far as the frames the log reader reads (WalLog) and of
// the index only the room those need, and folds the log into the copy (a checkpoint), so
// that the live read and the carver see one database: rows deleted in the log lie in the copy's
// free space, rows inserted in it are live cells. Before the fold it can keep the table-leaf page
// versions that the fold overwrites (OlderPageHistory), for the carver: rows that a deletion's
// rebalance or secure delete left only there. The backup itself is only read. Free functions;
// any thread, one folder per caller.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

struct WalDatabaseFiles {
    std::filesystem::path database;
    std::filesystem::path wal;
    std::filesystem::path shm;  // empty: none
    // The backup folder the three lie in: each is checked once open (BackupFileAccess) and
    // copied from that descriptor. Empty: files read as they are named.
    std::filesystem::path backupFolder{};
    // The scan's stop flag: once it is set the log is not folded in (a fold under way is
    // interrupted). Null: none.
    const std::atomic<bool>* stop = nullptr;
};

// Whether the page versions that the fold overwrites are kept beside the copy.
enum class OlderPages { Drop, Keep };

// The path of the copied database, or nullopt (and nothing left behind) when a copy failed.
// When the log cannot be folded in (a damaged log SQLite refuses), the copy keeps its log beside
// it, so that a read still applies what SQLite accepts of it.
std::optional<std::string> CopyDatabaseWithWal(const WalDatabaseFiles& files, const std::filesystem::path& folder,
                                               const std::string& name, OlderPages older = OlderPages::Drop);

// Folds the write-ahead log beside a private database copy into it and leaves the copy in
// rollback-journal mode without a log; with OlderPages::Keep it first keeps the page versions
// the fold overwrites ("<database>-older-pages", bound to the copy as the fold leaves it). Never
// call it on a file of the backup. False when SQLite could not complete the fold, or `stop` was
// set (the files are left as they are).
bool CheckpointDatabaseCopy(const std::filesystem::path& database, OlderPages older = OlderPages::Drop,
                            const std::atomic<bool>* stop = nullptr);
