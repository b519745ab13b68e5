/*
 * Resolves a location in two tries: first the database path the engine gives for the matching
 * record's device path, then the plain backup file path.
 */
#include "WxDatabasePath.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"

std::string WxDatabasePath(CScanManager& engine, const std::string& location) {
    if (location.empty()) return {};
    // The account record names its databases by location; the log is found by device path.
    if (IFileParser* manifest = engine.FileParser()) {
        if (const BackupFileList* group = manifest->GetFileList(kGroupWeChat)) {
            for (const BackupFileRecord* record : *group) {
                if (!record || record->Location(engine.IosMajor()) != location || record->DevicePath().empty()) continue;
                const std::string path = engine.OpenDatabasePath(kGroupWeChat, record->DevicePath());
                if (!path.empty()) return path;
                // Only the first match with a device path is tried; if it yields nothing, the
                // fallback below applies.
                break;
            }
        }
    }
    return engine.BackupFilePath(location);
}
