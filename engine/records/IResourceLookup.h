// IResourceLookup: finds the backed-up file of a phone (device) path in the manifest of the
// scan that produced a record. The device manager makes one per scan; the WeChat and WhatsApp
// records share it, so their media resolve against their own backup even after a later scan
// was analysed. Implementations are immutable once made and may be called from any thread.
#pragma once

#include "BackupFilePath.h"

#include <string_view>

class IResourceLookup {
public:
    virtual ~IResourceLookup() = default;

    // The backed-up WeChat file whose device path equals devicePath exactly, with the backup
    // folder it is to be read inside; empty when the backup holds no such file or its file is
    // not to be read (BackupFileAccess).
    virtual BackupFilePath SearchWXResources(std::string_view devicePath) const = 0;
    // The same over the WhatsApp files.
    virtual BackupFilePath SearchWhatsAppResources(std::string_view devicePath) const = 0;
};
