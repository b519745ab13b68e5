#include "WalDatabaseCopy.h"

#include "BackupFileAccess.h"
#include "CHandles.h"
#include "EngineLog.h"
#include "HoleKeepingCopy.h"
#include "OlderPageHistory.h"
#include "OlderPageVersions.h"
#include "QueryGuard.h"
#include "WalLog.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

namespace {

constexpr size_t kCopyChunkBytes = 1 << 20;
constexpr uint64_t kIndexBlockBytes = 32768;
constexpr uint64_t kIndexBlockFrames = 4096;
constexpr uint64_t kIndexHeaderFrames = 34;  // the index's header takes the room of 34 frames in its first block

// The room SQLite's index of a log takes for that many frames (the file SQLite makes anew when
// it opens the copy; a copy of more would be read by nothing): blocks of 32 KiB for 4,096 frames
// each, the first for 4,062.
uint64_t IndexBytes(uint64_t frames) {
    return kIndexBlockBytes * (1 + (frames + kIndexHeaderFrames) / kIndexBlockFrames);
}

// Appends bytes [from, to) of the open file to out; false when they cannot be read.
bool CopyRange(const RawFile& in, uint64_t from, uint64_t to, std::ofstream& out) {
    std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(kCopyChunkBytes, to - std::min(from, to))));
    for (uint64_t at = from; at < to && out; at += chunk.size()) {
        const size_t n = size_t(std::min<uint64_t>(chunk.size(), to - at));
        if (!in.ReadAt(at, std::span<uint8_t>(chunk.data(), n))) return false;
        out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(n));
    }
    return true;
}

// Copies the open file into out (empty) as it lies (HoleKeepingCopy): the holes of a sparse file
// stay holes and the copy takes the room of what the file holds, whatever its length. False when
// a stretch cannot be read or written.
bool CopyKeepingHoles(const RawFile& in, std::ofstream& out) {
    const CopyTarget target{
        [&out](uint64_t at, std::span<const uint8_t> bytes) {
            out.seekp(std::streamoff(at));
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return bool(out);
        },
        // A hole at the end: its last byte (a zero) sets the length.
        [&out](uint64_t length) {
            out.seekp(std::streamoff(length - 1));
            out.put('\0');
            return bool(out);
        }};
    return HoleKeepingCopy(in).Run(target) == CopyEnd::kCopied;
}

// Opens the file by OpenBackupFile and copies it into target (replaced) by `copy`; false when
// it cannot be opened, read or written.
bool CopyCheckedFile(const std::filesystem::path& source, const std::filesystem::path& target,
                     const std::filesystem::path& backupFolder,
                     const std::function<bool(const RawFile&, std::ofstream&)>& copy) {
    RawFile in;
    if (OpenBackupFile(in, source.string(), backupFolder)) return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    const bool copied = copy(in, out);
    out.close();
    return copied && !out.fail();
}

// Copies of a log the bytes that its frames lie in (WalLog::ReadBytes: SQLite reads no frame
// after them, nor does the history of older page versions), written as the frames are read, and
// says so in the log when the file holds more; `read` receives the log as read.
bool CopyLogFrames(const RawFile& log, std::ofstream& out, const std::string& name, WalLog& read) {
    uint64_t written = 0;
    bool readable = true;
    read = ReadWalLog(log, 0, kMaxWalLogBytes, [&](uint64_t at, std::span<const uint8_t> bytes, uint64_t readBytes) {
        if (!readable || readBytes <= written) return;
        // Frames passed over in bytes handed over before, and frames read again after them.
        if (written < at) readable = CopyRange(log, written, at, out);
        const uint64_t from = std::max(written, at);
        const auto part = bytes.subspan(size_t(from - at), size_t(readBytes - from));
        out.write(reinterpret_cast<const char*>(part.data()), std::streamsize(part.size()));
        written = readBytes;
    });
    const uint64_t length = read.ReadBytes();
    if (length < log.Size()) {
        const bool pastLimit = !read.problems.empty() && read.problems.front().code == WalProblemCode::PastLimit;
        EngineLog(name + ": the log is copied up to the end of its frames, " + std::to_string(length) + " of its " +
                  std::to_string(log.Size()) + " bytes" +
                  (pastLimit ? " (no more than " + std::to_string(kMaxWalLogBytes) + " bytes of a log are read)"
                             : " (what follows holds no frame of a valid log)"));
    }
    return readable && written == length;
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

// The checkpoint itself; false when SQLite could not complete it, or the scan was stopped (a
// stop during the checkpoint interrupts it: QueryGuard), in which case closing the connection
// folds nothing either.
bool Fold(sqlite3* db, const std::atomic<bool>* stop) {
    if (stop && stop->load(std::memory_order_relaxed)) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return false;
    }
    int logFrames = -1, copiedFrames = -1;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames) != SQLITE_OK)
        return false;
    // Leaving WAL mode removes the (now empty) log and its index, so that later readers open
    // the copy as a plain database and the carver reads the pages the live read sees.
    return sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// CheckpointDatabaseCopy, with the copy's log as it was read while copied when given.
bool FoldCopy(const std::filesystem::path& database, OlderPages older, const WalLog* read,
              const std::atomic<bool>* stop) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A backed-up file may be read-only; the private copy must take the checkpoint.
    fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    const fs::path wal(database.string() + "-wal");
    const uint64_t logBytes = fs::file_size(wal, ec);
    // Its statements are bounded as every statement on a backup's database is.
    SqliteDb db = OpenBoundedDatabase(
        database.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr,
        [&](sqlite3* raw) {
            return QueryBounds{stop, OpenedDatabaseBytes(raw) + (ec ? 0 : logBytes), database.filename().string()};
        },
        nullptr);
    const int rc = db ? SQLITE_OK : SQLITE_ERROR;
    // Kept even when SQLite cannot open the copy: the versions are then owned by no known table.
    const bool keep = older == OlderPages::Keep &&
                      KeepOlderPageVersions(database, wal, rc == SQLITE_OK ? TableRoots(db.get()) : std::vector<uint32_t>{},
                                            read) > 0;
    const bool folded = rc == SQLITE_OK && Fold(db.get(), stop);
    db.reset();
    // Bound to the copy as the carver will read it: folded, or as it is when the fold failed.
    if (keep && !BindOlderPageVersions(OlderPagesPath(database), database)) fs::remove(OlderPagesPath(database), ec);
    return folded && !fs::exists(wal, ec);
}

}  // namespace

bool CheckpointDatabaseCopy(const std::filesystem::path& database, OlderPages older, const std::atomic<bool>* stop) {
    return FoldCopy(database, older, nullptr, stop);
}

std::optional<std::string> CopyDatabaseWithWal(const WalDatabaseFiles& files, const std::filesystem::path& folder,
                                               const std::string& name, OlderPages older) {
    namespace fs = std::filesystem;
    const fs::path target = folder / name;
    const fs::path targets[] = {target, fs::path(target.string() + "-wal"), fs::path(target.string() + "-shm")};
    const fs::path* sources[] = {&files.database, &files.wal, &files.shm};
    // The database as it lies (its holes kept), the log's frames, and of its index only the room
    // they take (SQLite makes the index anew when it opens the copy).
    WalLog read;
    const std::function<bool(const RawFile&, std::ofstream&)> copies[] = {
        CopyKeepingHoles,
        [&](const RawFile& in, std::ofstream& out) { return CopyLogFrames(in, out, files.wal.filename().string(), read); },
        [&](const RawFile& in, std::ofstream& out) {
            return CopyRange(in, 0, std::min(in.Size(), IndexBytes(read.frames.size())), out);
        }};
    for (size_t i = 0; i < 3; ++i) {
        if (sources[i]->empty()) continue;
        std::error_code ec;
        if (!CopyCheckedFile(*sources[i], targets[i], files.backupFolder, copies[i])) {
            for (const auto& t : targets) fs::remove(t, ec);
            return std::nullopt;
        }
        fs::permissions(targets[i], fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    if (!files.wal.empty() && !FoldCopy(target, older, &read, files.stop)) {
        EngineLog("a database's log could not be folded into its private copy; the copy is read with its log");
    }
    return target.string();
}
