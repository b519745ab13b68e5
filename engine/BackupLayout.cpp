/*
 * Decides in which layout a backup is read, first from the names in its folder, then from what its
 * manifest lists. DetectBackupLayout goes by the folder listing alone, and MajorForLayout bends a
 * version number to fit its answer. InferIosMajor works from the manifest reader instead: it tries
 * the newest layout first and the first rule that holds wins, so databases are opened only when
 * the cheaper lookups have settled nothing.
 */
#include "BackupLayout.h"

#include "BackupFileGroup.h"
#include "BackupFileId.h"
#include "BackupFolderHandle.h"
#include "EngineLog.h"
#include "SqlHelpers.h"
#include "TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

namespace {

// A larger folder is judged by the first 4096 entries, in whatever order the file system lists
// them.
constexpr int kMaxEntriesLooked = 4096;

constexpr int kFirstManifestDbIos = 10;
constexpr int kNineLayoutIos = 9;
constexpr int kHandleLayoutIos = 5;
constexpr int kOldestLayoutIos = 4;

// Whether the database at the device path of the group holds a table of that name; the
// database is opened beneath the backup folder (rule A1 of BackupFileAccess).
bool HasTable(const IFileParser& manifest, const std::filesystem::path& folder, int group, std::string_view devicePath,
              const char* table) {
    std::string location;
    // Each failure on the way, from an unlisted file to a query that cannot be prepared, counts as
    // "no such table", so the caller simply goes on to its next rule.
    if (!manifest.FindBackupFile(group, devicePath, location)) return false;
    const auto path = manifest.ResolveBackupFile(location);
    if (!path) return false;
    const SqliteDb db = OpenReadOnlyDatabase(*path, WalLog::kIgnore, folder);
    if (!db) return false;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const SqliteStmt statement(raw);
    // SQLITE_STATIC makes no copy, so the name must stay alive until the step is done.
    sqlite3_bind_text(raw, 1, table, -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW;
}

// The location found is dropped: being listed is enough, and nothing here resolves or opens the
// file.
bool Lists(const IFileParser& manifest, int group, std::string_view devicePath) {
    std::string location;
    return manifest.FindBackupFile(group, devicePath, location);
}

// Takes either letter case, and is true for an empty name, so the caller checks the length as
// well.
bool AllHex(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

BackupLayout DetectBackupLayout(const std::filesystem::path& folder) {
    // The entries are listed beneath the folder held open, and an entry that is a link counts as
    // neither kind (rule A4 of BackupFileAccess): nothing it leads to is looked at.
    const BackupFolderHandle handle(folder);
    auto is = [&](std::string_view name, FolderEntryKind kind, FolderEntryKind wanted) {
        if (kind != FolderEntryKind::kUnknown) return kind == wanted;
        const auto looked = handle.Look(name);  // a file system that does not tell in its listing
        return looked && (wanted == FolderEntryKind::kFolder ? S_ISDIR(looked->st_mode) : S_ISREG(looked->st_mode));
    };
    int looked = 0;
    bool flat = false, twoChar = false;
    const auto listed = handle.List("", [&](std::string_view name, FolderEntryKind kind) {
        if (name.size() == 2 && AllHex(name) && is(name, kind, FolderEntryKind::kFolder)) {
            // One such folder settles the answer, even after files that looked flat, so the
            // listing stops here. A flat file does not stop it, since a two-character folder may
            // still follow.
            twoChar = true;
            return false;
        }
        if (BackupFileId::LooksLikeFileId(name) && is(name, kind, FolderEntryKind::kFile)) flat = true;
        return ++looked < kMaxEntriesLooked;
    });
    if (!listed) return BackupLayout::Unknown;
    return twoChar ? BackupLayout::TwoCharFolders : flat ? BackupLayout::Flat : BackupLayout::Unknown;
}

// A flat folder turns 12 into 9 but leaves 7 alone; two-character folders turn 9 into 10 but leave
// 12 alone.
int MajorForLayout(BackupLayout layout, int versionMajor) {
    switch (layout) {
    case BackupLayout::Flat: return versionMajor >= 10 ? 9 : versionMajor;
    case BackupLayout::TwoCharFolders: return versionMajor < 10 ? 10 : versionMajor;
    case BackupLayout::Unknown: break;
    }
    return versionMajor;
}

int VersionMajor(std::string_view version) {
    const int64_t v = LeadingIntegerValue(version);
    // Clamped before the cast: a negative number gives 0, and one too large for int gives the
    // largest int instead of a wrapped value.
    return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

int InferIosMajor(const IFileParser& manifest, bool manifestDb, const std::filesystem::path& folder) {
    // Rule V4 is this starting value, kept when no branch below is taken.
    int major = kOldestLayoutIos;
    std::string_view why = "no file of a later layout";
    if (manifestDb) {  // rule V1
        major = kFirstManifestDbIos;
        why = "its manifest is a Manifest.db";
    } else if (Lists(manifest, kGroupNotes, "/var/mobile/Applications/group.com.apple.notes/NoteStore.sqlite") ||
               Lists(manifest, kGroupCallHistory, "/var/mobile/Library/CallHistoryDB/CallHistory.storedata")) {
        major = kNineLayoutIos;  // rule V2
        why = "it holds the notes store or call database of iOS 9";
    } else if (HasTable(manifest, folder, kGroupMessages, "/var/mobile/Library/SMS/sms.db", "handle") ||
               HasTable(manifest, folder, kGroupCalendar, "/var/mobile/Library/Calendar/Calendar.sqlitedb",
                        "CalendarItem")) {
        major = kHandleLayoutIos;  // rule V3
        why = "its message or calendar database has the tables of iOS 5";
    }
    EngineLog("the backup's version cannot be read; it is read in the layout of iOS " + std::to_string(major) + " (" +
              std::string(why) + ")");
    return major;
}
