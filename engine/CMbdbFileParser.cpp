#include "CMbdbFileParser.h"

#include "BackupFileGroup.h"
#include "EngineLog.h"
#include "ManifestDbReader.h"
#include "ManifestFileBlob.h"
#include "MbdbReader.h"
#include "WxAccountDiscovery.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSqliteSignature = "SQLite format 3";

struct ClassifyRule {
    std::string_view prefix;
    int group;  // 0: the reminder stores list
};

// First matching prefix decides; Calendar files are listed for the calendar and the reminders.
constexpr ClassifyRule kClassifyRules[] = {
    {"/var/mobile/Library/SMS/", kGroupMessages},
    {"/var/mobile/Library/AddressBook/", kGroupAddressBook},
    {"/var/mobile/Library/CallHistoryDB/", kGroupCallHistory},
    {"/var/wireless/Library/CallHistory/", kGroupCallHistory},
    {"/var/mobile/Library/Notes/", kGroupNotes},
    {"/var/mobile/Applications/group.com.apple.notes/", kGroupNotes},
    {"/var/mobile/Library/Safari/", kGroupSafari},
    {"/var/mobile/Library/Calendar/", kGroupCalendar},
    {"/var/mobile/Media/", kGroupMedia},
    {"/var/mobile/Library/Recordings/", kGroupMedia},
    {"/var/mobile/Applications/com.tencent.xin/", kGroupWeChat},
    {"/var/mobile/Applications/group.net.whatsapp.WhatsApp.shared/", kGroupWhatsApp},
    {"/var/mobile/Library/Reminders/Container_v1/Stores", 0},
};

// Reports whole percentages through the callback only when they grow.
class ProgressMark {
public:
    explicit ProgressMark(const AnalyzeProgressFn& fn) : m_fn(fn) {}
    void Report(double done, double total) {
        if (!m_fn || total <= 0) return;
        const int percent = int(done / total * 100.0);
        if (percent <= m_mark) return;
        m_mark = percent;
        m_fn(percent);
    }

private:
    const AnalyzeProgressFn& m_fn;
    int m_mark = 0;
};

}  // namespace

void CMbdbFileParser::Classify(const BackupFileRecord& record) {
    const std::string_view path = record.sDevicePath;
    for (const auto& rule : kClassifyRules) {
        if (!path.starts_with(rule.prefix)) continue;
        if (rule.group == 0) {
            lstReminderStores.push_back(record.Location(nIosMajor));
        } else {
            lstGroups[rule.group - 1].push_back(&record);
            if (rule.group == kGroupCalendar) lstGroups[kGroupCalendarReminders - 1].push_back(&record);
        }
        return;
    }
}

bool CMbdbFileParser::FindBackupFile(int nGroup, std::string_view sDevicePath, std::string& sLocation) const {
    if (nGroup < kFirstBackupFileGroup || nGroup > kLastBackupFileGroup) return false;
    for (const BackupFileRecord* record : lstGroups[nGroup - 1]) {
        if (record->sDevicePath == sDevicePath) {
            sLocation = record->Location(nIosMajor);
            return true;
        }
    }
    return false;
}

BackupFileList* CMbdbFileParser::GetFileList(int nGroup) {
    if (nGroup < kFirstBackupFileGroup || nGroup > kLastBackupFileGroup) return nullptr;
    return &lstGroups[nGroup - 1];
}

// Each call discovers the accounts afresh, so a second call does not list them twice.
WxAccountList& CMbdbFileParser::LoadWxAccounts() {
    lstWxAccounts = DiscoverWxAccounts({lstGroups[kGroupWeChat - 1], nIosMajor, m_resolver.get()});
    return lstWxAccounts;
}

WaStoreList& CMbdbFileParser::LoadWaStores() {
    lstWaStores = DiscoverWaStores({lstGroups[kGroupWhatsApp - 1], nIosMajor, m_resolver.get()});
    return lstWaStores;
}

std::optional<std::string> CMbdbFileParser::ResolveBackupFile(std::string_view sLocation) const {
    if (!m_resolver) return std::nullopt;
    return m_resolver->Resolve(sLocation);
}

void CMbdbFileParser::Clear() {
    for (auto& group : lstGroups) BackupFileList().swap(group);
    std::vector<std::string>().swap(lstReminderStores);
    lstWxAccounts.clear();
    lstWaStores.clear();
    std::deque<BackupFileRecord>().swap(lstFiles);
    bStop = true;
}

bool CMbdbFileParser::Load(const std::string& manifestPath, const std::string& backupDir, int iosMajor,
                           const AnalyzeProgressFn& progress) {
    bStop = false;
    sBackupDir = backupDir;
    nIosMajor = iosMajor;
    m_resolver = BackupFileResolver::ForFolder(backupDir);

    std::ifstream file(manifestPath, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff size = file.tellg();
    if (size <= 0) return false;
    file.seekg(0);
    // Only the first bytes decide the format; Manifest.db is then read through SQLite, so
    // its (large) image is never held in memory.
    std::vector<uint8_t> head(size_t(std::min<std::streamoff>(size, 16)));
    if (!file.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()))) return false;
    if (MbdbReader::HasSignature(head)) {
        std::vector<uint8_t> image(size_t(size), 0);
        file.seekg(0);
        if (!file.read(reinterpret_cast<char*>(image.data()), size)) return false;
        ParseMbdb(image, progress);
        return true;
    }
    file.close();
    if (head.size() >= kSqliteSignature.size() &&
        std::string_view(reinterpret_cast<const char*>(head.data()), kSqliteSignature.size()) == kSqliteSignature)
        return ParseManifestDb(manifestPath, progress);
    return false;
}

bool CMbdbFileParser::ParseMbdb(std::span<const uint8_t> image, const AnalyzeProgressFn& progress) {
    ProgressMark mark(progress);
    MbdbReader reader(image);
    while (!bStop) {
        auto entry = reader.Next();
        if (!entry) break;
        if ((entry->sDomain.empty() && entry->sRelativePath.empty()) || entry->nSize == 0) continue;
        const BackupFileRecord& record =
            lstFiles.emplace_back(std::move(entry->sDomain), std::move(entry->sRelativePath), entry->nSize,
                                  entry->nMtime, entry->nAtime, entry->nCtime);
        Classify(record);
        mark.Report(double(reader.Position()), double(reader.Size()));
    }
    return true;
}

bool CMbdbFileParser::ParseManifestDb(const std::string& path, const AnalyzeProgressFn& progress) {
    ManifestDbReader reader;
    if (!reader.Open(path)) return false;
    const auto total = reader.CountRows();
    if (!total || *total <= 0) return false;
    ProgressMark mark(progress);
    const size_t filesBefore = lstFiles.size();
    const bool ran = reader.ForEachRow([&](const ManifestDbRow& row) {
        if (row.sDomain.empty() || row.sRelativePath.empty() || row.file.empty()) return;
        const auto info = ReadManifestFileBlob(row.file);
        if (!info || info->nSize == 0) return;
        std::string devicePath = DomainToDevicePath(row.sDomain, row.sRelativePath);
        if (devicePath.empty()) return;
        const BackupFileRecord& record =
            lstFiles.emplace_back(std::string(row.sDomain), std::string(row.sRelativePath), std::move(devicePath),
                                  info->nSize, info->nLastModified, info->nLastStatusChange, info->nBirth);
        Classify(record);
        mark.Report(double(lstFiles.size() - filesBefore), double(*total));
    });
    if (!ran) return false;
    if (!reader.StepError().empty())
        EngineLog("Manifest.db could not be read to its end: " + reader.StepError());
    return true;
}
