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

std::string ScanResourceLookup::PathOf(const Table& table, std::string_view devicePath) const {
    const auto it = table.find(std::string(devicePath));
    if (it == table.end() || !m_resolver) return {};
    // The real name in the folder; nothing for a file that is missing or that the resolver
    // refuses (a link out of the folder, a pipe), so that no reader ever opens it.
    return m_resolver->Resolve(it->second).value_or(std::string());
}

std::string ScanResourceLookup::SearchWXResources(std::string_view devicePath) const {
    return PathOf(m_wx, devicePath);
}

std::string ScanResourceLookup::SearchWhatsAppResources(std::string_view devicePath) const {
    return PathOf(m_wa, devicePath);
}
