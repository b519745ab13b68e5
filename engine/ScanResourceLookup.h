// ScanResourceLookup: the WeChat and WhatsApp resource lookups of one scan. Made from the
// manifest reader's WeChat and WhatsApp groups and the scan's backup folder, it keeps its own
// copy of their device path -> backup location tables (first record in manifest order wins),
// so a record resolves against the backup that produced it even after a later analysis.
// Immutable once made; any thread may call it.
#pragma once

#include "BackupFileResolver.h"
#include "IFileParser.h"
#include "IResourceLookup.h"

#include <memory>
#include <string>
#include <unordered_map>

class ScanResourceLookup : public IResourceLookup {
public:
    ScanResourceLookup(IFileParser& manifest, int nIosMajor, std::shared_ptr<BackupFileResolver> resolver);

    BackupFilePath SearchWXResources(std::string_view devicePath) const override;
    BackupFilePath SearchWhatsAppResources(std::string_view devicePath) const override;

private:
    using Table = std::unordered_map<std::string, std::string>;  // device path -> location
    static Table MakeTable(IFileParser& manifest, int group, int nIosMajor);
    BackupFilePath PathOf(const Table& table, std::string_view devicePath) const;

    Table m_wx;
    Table m_wa;
    std::shared_ptr<BackupFileResolver> m_resolver;
};
