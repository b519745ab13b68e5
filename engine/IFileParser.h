// IFileParser: the backup manifest reader's interface, the only way the parsers find the
// backup's files: by group and device path, by walking a group, and through the WeChat
// accounts, WhatsApp stores and reminder stores found in the manifest. Implemented by
// CMbdbFileParser. Filled on the analysis worker; the scan worker then only reads it.
#pragma once

#include "BackupFileRecord.h"
#include "WaStoreRecord.h"
#include "WxAccountRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A group's records in manifest order; the list does not own them. The media pass may
// reorder a group's list in place.
using BackupFileList = std::vector<const BackupFileRecord*>;

class IFileParser {
public:
    virtual ~IFileParser() = default;

    // The backup location of the first record of the group (1..10), in list order, whose
    // device path equals the given one exactly. False (location unchanged) for another group
    // number or when nothing matches.
    virtual bool FindBackupFile(int nGroup, std::string_view sDevicePath, std::string& sLocation) const = 0;
    // The group's list (an empty list is still a list); nullptr for a number outside 1..10.
    virtual BackupFileList* GetFileList(int nGroup) = 0;
    // Discovers the WeChat accounts of the backup into the account list (afresh: a second call
    // lists no account twice), returns it.
    virtual WxAccountList& LoadWxAccounts() = 0;
    virtual WxAccountList& GetWxAccountList() = 0;
    // Discovers the WhatsApp stores of the backup into the store list (afresh), returns it.
    virtual WaStoreList& LoadWaStores() = 0;
    virtual WaStoreList& GetWaStoreList() = 0;
    // Backup locations of the files below the reminder stores folder, in manifest order.
    virtual const std::vector<std::string>& GetReminderStoreList() const = 0;
    // The same files as manifest records (device path and location), in the same order.
    virtual const BackupFileList& GetReminderStoreFiles() const = 0;

    // The real path of a backup location in this backup's folder, matched without regard to
    // case (backups name their files in lower case, file IDs are upper case); nullopt when
    // no such file exists.
    virtual std::optional<std::string> ResolveBackupFile(std::string_view sLocation) const = 0;
};
