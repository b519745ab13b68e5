#include "CMbdbFileParser.h"

#include "BackupFileAccess.h"
#include "BackupFileGroup.h"
#include "EngineLog.h"
#include "FileIdOrder.h"
#include "ManifestDbReader.h"
#include "ManifestFileBlob.h"
#include "MbdbReader.h"
#include "RawFile.h"
#include "WxAccountDiscovery.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSqliteSignature = "SQLite format 3";

constexpr int kNoGroup = -1;
constexpr int kReminderStore = 0;

struct ClassifyRule {
    std::string_view prefix;
    int group;  // kReminderStore: the reminder stores list
};

// The device path prefixes of the groups, tested in this order; the first match decides.
// Calendar files are listed for the calendar and for the reminders. Most prefixes share
// "/var/mobile/", which is tested once (the prefixes do not overlap, so the order is kept).
constexpr std::string_view kMobileRoot = "/var/mobile/";
constexpr ClassifyRule kMobileRules[] = {
    {"Library/SMS/", kGroupMessages},
    {"Library/AddressBook/", kGroupAddressBook},
    {"Library/CallHistoryDB/", kGroupCallHistory},
    {"Library/Notes/", kGroupNotes},
    {"Applications/group.com.apple.notes/", kGroupNotes},
    {"Library/Safari/", kGroupSafari},
    {"Library/Calendar/", kGroupCalendar},
    {"Media/", kGroupMedia},
    {"Library/Recordings/", kGroupMedia},
    {"Applications/com.tencent.xin/", kGroupWeChat},
    {"Applications/group.net.whatsapp.WhatsApp.shared/", kGroupWhatsApp},
    {"Library/Reminders/Container_v1/Stores", kReminderStore},
};
constexpr ClassifyRule kWirelessCallHistory = {"/var/wireless/Library/CallHistory/", kGroupCallHistory};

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

// What the rows of a Manifest.db read held besides the records kept: counted while reading,
// told at the end in a line for each kind.
class RowTally {
public:
    void Row() { ++m_rows; }
    void WithoutBlob() { ++m_withoutBlob; }
    void Blob(const PlistShape& shape) {
        if (shape.Ok()) return;
        if (m_refused++ == 0) m_firstRefusal = shape.Reason(kManifestBlobLimits);
    }
    size_t Rows() const { return m_rows; }
    void Log(const ManifestDbReader& reader) const {
        if (m_withoutBlob > 0)
            EngineLog("Manifest.db: " + std::to_string(m_withoutBlob) +
                      " rows have no metadata blob; they are kept as files of unknown size");
        if (m_refused > 0)
            EngineLog("Manifest.db: the metadata blob of " + std::to_string(m_refused) +
                      " rows is refused (the first: " + m_firstRefusal + "); those rows are left out");
        if (reader.RepeatedRows() > 0)
            EngineLog("Manifest.db: a damaged page leads over rows already read; " +
                      std::to_string(reader.RepeatedRows()) + " repeated rows are left out");
        if (!reader.StepError().empty())
            EngineLog("Manifest.db could not be read to its end: " + reader.StepError());
    }

private:
    size_t m_rows = 0;
    size_t m_withoutBlob = 0;
    size_t m_refused = 0;
    std::string m_firstRefusal;
};

// The group of a device path: 1..10, kReminderStore for the reminder stores list, kNoGroup.
int GroupOf(std::string_view path) {
    const ClassifyRule* match = nullptr;
    if (path.starts_with(kMobileRoot)) {
        path.remove_prefix(kMobileRoot.size());
        for (const auto& rule : kMobileRules) {
            if (path.starts_with(rule.prefix)) {
                match = &rule;
                break;
            }
        }
    } else if (path.starts_with(kWirelessCallHistory.prefix)) {
        match = &kWirelessCallHistory;
    }
    return match ? match->group : kNoGroup;
}

}  // namespace

void CMbdbFileParser::AddToGroup(const BackupFileRecord& record, int group) {
    if (group == kNoGroup) return;
    if (group == kReminderStore) {
        lstReminderStores.push_back(record.Location(nIosMajor));
        lstReminderStoreFiles.push_back(&record);
        return;
    }
    lstGroups[group - 1].push_back(&record);
    if (group == kGroupCalendar) lstGroups[kGroupCalendarReminders - 1].push_back(&record);
}

void CMbdbFileParser::Classify(const BackupFileRecord& record) { AddToGroup(record, GroupOf(record.DevicePath())); }

bool CMbdbFileParser::FindBackupFile(int nGroup, std::string_view sDevicePath, std::string& sLocation) const {
    if (nGroup < kFirstBackupFileGroup || nGroup > kLastBackupFileGroup) return false;
    for (const BackupFileRecord* record : lstGroups[nGroup - 1]) {
        if (record->DevicePath() == sDevicePath) {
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
    BackupFileList().swap(lstReminderStoreFiles);
    lstWxAccounts.clear();
    lstWaStores.clear();
    lstFiles.clear();
    bStop = true;
}

bool CMbdbFileParser::Load(const std::string& manifestPath, const std::string& backupDir, int iosMajor,
                           const AnalyzeProgressFn& progress) {
    bStop = false;
    m_readManifestDb = false;
    sBackupDir = backupDir;
    nIosMajor = iosMajor;
    m_resolver = BackupFileResolver::ForFolder(backupDir);

    if (!MayReadBackupFile(manifestPath, backupDir)) return false;
    RawFile file;  // checks again on the open file: what lies there may have changed since
    if (!file.Open(manifestPath)) return false;
    const uint64_t size = file.Size();
    if (size == 0) return false;
    // Only the first bytes decide the format; Manifest.db is then read through SQLite, so
    // its (large) image is never held in memory.
    std::vector<uint8_t> head(size_t(std::min<uint64_t>(size, 16)));
    if (!file.ReadAt(0, head)) return false;
    if (MbdbReader::HasSignature(head)) {
        // The whole image is read at once, up to a limit far above any real manifest's size, so
        // that a damaged or foreign file cannot ask for more memory than that.
        const uint64_t read = std::min<uint64_t>(size, m_mbdbByteLimit);
        if (read < size) {
            EngineLog("Manifest.mbdb is larger than " + std::to_string(m_mbdbByteLimit) + " bytes; only the first " +
                      std::to_string(read) + " are read");
        }
        std::vector<uint8_t> image;
        try {
            image.resize(size_t(read));
        } catch (const std::bad_alloc&) {
            EngineLog("Manifest.mbdb (" + std::to_string(read) + " bytes) does not fit in memory");
            return false;
        }
        if (!file.ReadAt(0, image)) return false;
        file.Close();
        ParseMbdb(image, progress);
        return true;
    }
    file.Close();
    if (head.size() >= kSqliteSignature.size() &&
        std::string_view(reinterpret_cast<const char*>(head.data()), kSqliteSignature.size()) == kSqliteSignature) {
        m_readManifestDb = true;
        return ParseManifestDb(manifestPath, progress);
    }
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
            lstFiles.emplace_back(entry->sDomain, entry->sRelativePath, entry->nSize, entry->nMtime, entry->nAtime,
                                  entry->nCtime);
        Classify(record);
        mark.Report(double(reader.Position()), double(reader.Size()));
    }
    if (const auto at = reader.DamageAt()) {
        EngineLog("Manifest.mbdb is damaged in the record at byte " + std::to_string(*at) +
                  "; the records before it are kept");
    }
    return true;
}

bool CMbdbFileParser::ParseManifestDb(const std::string& path, const AnalyzeProgressFn& progress) {
    ManifestDbReader reader;
    if (!reader.Open(path)) return false;
    // The count is only the progress total: a damaged page fails it, and the rows that can be
    // read are read all the same.
    const auto counted = reader.CountRows();
    if (counted && *counted <= 0) return false;
    if (!counted)
        EngineLog("Manifest.db: its rows cannot be counted (" + reader.StepError() +
                  "); they are read as far as they can be");
    const int64_t total = counted.value_or(0);
    ProgressMark mark(progress);
    const size_t filesBefore = lstFiles.size();

    // Group of each kept record, decided while its strings are at hand; the lists are filled
    // in fileID order once that is known. The records themselves stay in table order.
    std::vector<int8_t, HugePageAllocator<int8_t>> groups;
    groups.reserve(size_t(total));
    std::string devicePath;  // reused for every row
    RowTally tally;
    // Keeps a row as a record: both texts, a place on the phone, and a size unless the row has no
    // metadata blob at all (a backup rebuilt by other tools: a file of unknown size).
    auto keep = [&](const ManifestDbRow& row) -> bool {
        tally.Row();
        if (row.sDomain.empty() || row.sRelativePath.empty()) return false;
        ManifestFileInfo info;
        if (!row.file.empty()) {
            PlistShape shape;
            const auto read = ReadManifestFileBlob(row.file, &shape);
            tally.Blob(shape);
            if (!read || read->nSize == 0) return false;
            info = *read;
        }
        AssignDevicePath(devicePath, row.sDomain, row.sRelativePath);
        if (devicePath.empty()) return false;
        if (row.file.empty()) tally.WithoutBlob();
        groups.push_back(int8_t(GroupOf(devicePath)));
        lstFiles.emplace_back(row.sDomain, row.sRelativePath, devicePath, info.nSize, info.nLastModified,
                              info.nLastStatusChange, info.nBirth);
        mark.Report(double(lstFiles.size() - filesBefore), double(total));
        return true;
    };

    // Fast path: storage order, sorted by fileID in memory afterwards.
    FileIdOrder order;
    order.Reserve(size_t(total));
    bool sortable = true;
    bool ran = reader.ForEachRow(ManifestDbReader::Order::kStorage, [&](const ManifestDbRow& row) {
        if (!keep(row)) return true;
        if (order.Add(row.sStoredFileId)) return true;
        sortable = false;  // a fileID of another form: let SQLite order the rows instead
        return false;
    });
    // Each list's final size is known: reserve it once instead of growing it step by step.
    auto reserveGroups = [&] {
        std::array<size_t, kLastBackupFileGroup + 1> counts{};
        for (int8_t g : groups)
            if (g > 0) ++counts[size_t(g)];
        counts[kGroupCalendarReminders] += counts[kGroupCalendar];
        for (int g = kFirstBackupFileGroup; g <= kLastBackupFileGroup; ++g)
            lstGroups[g - 1].reserve(lstGroups[g - 1].size() + counts[size_t(g)]);
    };
    if (ran && sortable) {
        reserveGroups();
        for (uint32_t p : order.SortedPositions()) AddToGroup(lstFiles[filesBefore + p], groups[p]);
    } else {
        lstFiles.truncate(filesBefore);
        groups.clear();
        tally = RowTally();
        ran = reader.ForEachRow(ManifestDbReader::Order::kFileId, [&](const ManifestDbRow& row) {
            keep(row);
            return true;
        });
        if (!ran) return false;
        reserveGroups();
        for (size_t i = 0; i < groups.size(); ++i) AddToGroup(lstFiles[filesBefore + i], groups[i]);
    }
    tally.Log(reader);
    // Without a count, a table of which not one row could be read is no manifest.
    return counted || tally.Rows() > 0;
}
