// BackupListReader: what the backup list reads from a backup folder: the system's folder of
// backups (<data location>/MobileSync/Backup) and a backup's identity from its Info.plist, or
// else from the "Lockdown" dictionary of its Manifest.plist. Reads files only; never writes. A
// cancel request (may be empty) ends the walk of a list under way: the folder then gives nothing.
// Stateless; any thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "DeviceInfo.h"

struct BackupIdentity {
    QString name;
    QString identifier;  // the phone's unique device ID as the backup records it
    QString serial;
    QString product;
    QString version;
};

namespace BackupListReader {

// "<generic data location>/MobileSync/Backup"; empty when the system names no data location.
QString SystemBackupFolder();
// The identity of the backup in the folder; nothing when neither list gives one.
std::optional<BackupIdentity> ReadIdentity(const QString& folder, const std::function<bool()>& cancelled = {});
// A record of the backup in the folder, analysed; null when the folder holds no usable backup.
// The identifier is the one given (the folder's name for a listed backup), or the backup's own.
std::shared_ptr<DeviceInfo> ReadBackup(const QString& folder, const std::optional<QString>& identifier,
                                       const std::function<bool()>& cancelled = {});

}  // namespace BackupListReader
