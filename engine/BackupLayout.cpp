#include "BackupLayout.h"

#include "BackupFileGroup.h"
#include "BackupFileId.h"
#include "EngineLog.h"
#include "SqlHelpers.h"
#include "TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr int kMaxEntriesLooked = 4096;

constexpr int kFirstManifestDbIos = 10;
constexpr int kNineLayoutIos = 9;
constexpr int kHandleLayoutIos = 5;
constexpr int kOldestLayoutIos = 4;

// Whether the database at the device path of the group holds a table of that name.
bool HasTable(const IFileParser& manifest, int group, std::string_view devicePath, const char* table) {
    std::string location;
    if (!manifest.FindBackupFile(group, devicePath, location)) return false;
    const auto path = manifest.ResolveBackupFile(location);
    if (!path) return false;
    const SqliteDb db = OpenReadOnlyDatabase(*path, WalLog::kIgnore);
    if (!db) return false;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const SqliteStmt statement(raw);
    sqlite3_bind_text(raw, 1, table, -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW;
}

bool Lists(const IFileParser& manifest, int group, std::string_view devicePath) {
    std::string location;
    return manifest.FindBackupFile(group, devicePath, location);
}

bool AllHex(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

BackupLayout DetectBackupLayout(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return BackupLayout::Unknown;
    int looked = 0;
    bool flat = false;
    for (; it != std::filesystem::directory_iterator() && looked < kMaxEntriesLooked; it.increment(ec), ++looked) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.size() == 2 && AllHex(name) && it->is_directory(ec)) return BackupLayout::TwoCharFolders;
        if (BackupFileId::LooksLikeFileId(name) && it->is_regular_file(ec)) flat = true;
    }
    return flat ? BackupLayout::Flat : BackupLayout::Unknown;
}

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
    return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

int InferIosMajor(const IFileParser& manifest, bool manifestDb) {
    int major = kOldestLayoutIos;
    std::string_view why = "no file of a later layout";
    if (manifestDb) {  // rule V1
        major = kFirstManifestDbIos;
        why = "its manifest is a Manifest.db";
    } else if (Lists(manifest, kGroupNotes, "/var/mobile/Applications/group.com.apple.notes/NoteStore.sqlite") ||
               Lists(manifest, kGroupCallHistory, "/var/mobile/Library/CallHistoryDB/CallHistory.storedata")) {
        major = kNineLayoutIos;  // rule V2
        why = "it holds the notes store or call database of iOS 9";
    } else if (HasTable(manifest, kGroupMessages, "/var/mobile/Library/SMS/sms.db", "handle") ||
               HasTable(manifest, kGroupCalendar, "/var/mobile/Library/Calendar/Calendar.sqlitedb", "CalendarItem")) {
        major = kHandleLayoutIos;  // rule V3
        why = "its message or calendar database has the tables of iOS 5";
    }
    EngineLog("the backup's version cannot be read; it is read in the layout of iOS " + std::to_string(major) + " (" +
              std::string(why) + ")");
    return major;
}
