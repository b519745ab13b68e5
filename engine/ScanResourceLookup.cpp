#include "ScanResourceLookup.h"

#include "BackupFileGroup.h"

ScanResourceLookup::ScanResourceLookup(IFileParser& manifest, int nIosMajor,
                                       std::shared_ptr<BackupFileResolver> resolver)
    : m_wx(MakeTable(manifest, kGroupWeChat, nIosMajor)),
      m_wa(MakeTable(manifest, kGroupWhatsApp, nIosMajor)),
      m_resolver(std::move(resolver)) {}

ScanResourceLookup::Table ScanResourceLookup::MakeTable(IFileParser& manifest, int group, int nIosMajor) {
    Table table;
    const BackupFileList* list = manifest.GetFileList(group);
    if (!list) return table;
    table.reserve(list->size());
    for (const BackupFileRecord* record : *list)
        if (record) table.try_emplace(std::string(record->DevicePath()), record->Location(nIosMajor));
    return table;
}

BackupFilePath ScanResourceLookup::PathOf(const Table& table, std::string_view devicePath) const {
    const auto it = table.find(std::string(devicePath));
    if (it == table.end() || !m_resolver) return {};
    // The real name in the folder; nothing for a file that is missing or that the resolver
    // refuses (a link, a pipe, a file in a folder that is a link), so that no reader ever opens it.
    auto real = m_resolver->Resolve(it->second);
    if (!real) return {};
    return {*real, m_resolver->Folder()};
}

BackupFilePath ScanResourceLookup::SearchWXResources(std::string_view devicePath) const {
    return PathOf(m_wx, devicePath);
}

BackupFilePath ScanResourceLookup::SearchWhatsAppResources(std::string_view devicePath) const {
    return PathOf(m_wa, devicePath);
}
