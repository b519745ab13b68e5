#include "CMbdbFileParser.h"

#include "BackupFileAccess.h"
#include "BackupFileGroup.h"
#include "EngineLog.h"
#include "FileIdOrder.h"
#include "FileIdSet.h"
#include "ManifestDbReader.h"
#include "ManifestFileBlob.h"
#include "MbdbFileRescue.h"
#include "MbdbReader.h"
#include "RawFile.h"
#include "WxAccountDiscovery.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_set>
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
        const int percent = std::min(100, int(done / total * 100.0));
        if (percent <= m_mark) return;
        m_mark = percent;
        m_fn(percent);
    }

private:
    const AnalyzeProgressFn& m_fn;
    int m_mark = 0;
};

// Writes one line per damaged stretch, up to kMaxStretchLines, then one line with how many more.
constexpr size_t kMaxStretchLines = 16;
template <typename Skip, typename Describe>
void LogStretches(const std::vector<Skip>& skipped, std::string_view manifest, const Describe& describe) {
    for (size_t i = 0; i < skipped.size() && i < kMaxStretchLines; ++i) EngineLog(describe(skipped[i]));
    if (skipped.size() > kMaxStretchLines)
        EngineLog(std::string(manifest) + ": " + std::to_string(skipped.size() - kMaxStretchLines) +
                  " more damaged stretches are passed over");
}

std::string DescribeSkip(const MbdbSkip& skip, size_t imageSize) {
    return "Manifest.mbdb is damaged in the record at byte " + std::to_string(skip.from) + "; " +
           (skip.recordKept ? "its properties cannot be read, the record is kept; " : "") +
           (skip.to < imageSize ? "the next whole record starts at byte " + std::to_string(skip.to)
                                : "no whole record follows up to its end (byte " + std::to_string(imageSize) + ")");
}

// What the rows of a Manifest.db read held besides the records kept: counted while reading,
// told at the end in a line for each kind.
class RowTally {
public:
    void Row() { ++m_rows; }
    void WithoutBlob() { ++m_withoutBlob; }
    void FromIndexes() { ++m_fromIndexes; }
    void Repeat() { ++m_repeated; }
    // Rows whose stored fileID is not the one of their domain and path: `rebuilt` of them came
    // back whole from the indexes, the rest are kept as they are.
    void Misnamed(size_t rows, size_t rebuilt) {
        m_misnamed = rows;
        m_misnamedRebuilt = rebuilt;
    }
    // A metadata blob that could not be read: refused by the shape check, or no property list
    // of a file's metadata (damaged).
    void UnreadBlob(const PlistShape& shape) {
        if (m_unreadBlob++ == 0)
            m_firstUnread = shape.Ok() ? "no property list of a file's metadata" : shape.Reason(kManifestBlobLimits);
    }
    // A metadata blob read whole whose size cannot be read (no Size, or one that is no number).
    void UnknownSize(int64_t rowid) {
        if (m_unknownSize++ == 0) m_firstUnknownSize = rowid;
    }
    size_t Rows() const { return m_rows; }
    // A row looks damaged: its stored fileID is no file ID, or not the one of its domain and path.
    void LooksDamaged() { m_looksDamaged = true; }
    // Rows may be missing that the table's indexes still list: the walk showed damage, a row
    // looked damaged, or a blob could not be read.
    bool MayMissRows(const ManifestDbReader& reader) const {
        return reader.WalkShowedDamage() || m_looksDamaged || m_unreadBlob > 0;
    }
    void SetIndexRows(const IndexRowsResult& indexRows) { m_indexRows = indexRows; }
    void Log() const {
        if (m_withoutBlob > 0)
            EngineLog("Manifest.db: " + std::to_string(m_withoutBlob) +
                      " rows have no metadata blob; they are kept as files of unknown size");
        if (m_unreadBlob > 0)
            EngineLog("Manifest.db: the metadata blob of " + std::to_string(m_unreadBlob) +
                      " rows cannot be read (the first: " + m_firstUnread + "); they are kept as files of unknown size");
        if (m_unknownSize > 0)
            EngineLog("Manifest.db: the metadata blob of " + std::to_string(m_unknownSize) +
                      " rows holds no readable size (no Size, or one that is no number; the first: the row of rowid " +
                      std::to_string(m_firstUnknownSize) + "); they are kept as files of unknown size");
        const IndexRowsResult& indexRows = m_indexRows;
        if (indexRows.missing > 0)
            EngineLog("Manifest.db: its indexes list " + std::to_string(indexRows.missing) +
                      " rows that the table cannot give; " + std::to_string(indexRows.rebuilt) +
                      " are rebuilt from them, of which " + std::to_string(m_fromIndexes) +
                      " are kept as files of unknown size" +
                      (indexRows.problem.empty() ? std::string() : " (the indexes: " + indexRows.problem + ")"));
        if (m_misnamed > 0)
            EngineLog("Manifest.db: " + std::to_string(m_misnamed) +
                      " rows name another file than their fileID (damaged); " + std::to_string(m_misnamedRebuilt) +
                      " of them are rebuilt from the indexes, the others are kept as they are");
        if (m_repeated > 0)
            EngineLog("Manifest.db: " + std::to_string(m_repeated) + " rows read again after damage are left out");
    }

private:
    size_t m_rows = 0;
    size_t m_withoutBlob = 0;
    size_t m_unreadBlob = 0;
    size_t m_unknownSize = 0;
    int64_t m_firstUnknownSize = 0;
    size_t m_repeated = 0;
    size_t m_fromIndexes = 0;
    size_t m_misnamed = 0, m_misnamedRebuilt = 0;
    bool m_looksDamaged = false;
    std::string m_firstUnread;
    IndexRowsResult m_indexRows;
};

// Tells a Manifest.db row that repeats a file listed already (a walk that goes on in a rebuilt
// copy gives its rows again): a file is a repeat only when its file ID is listed. An
// undamaged walk gives its rows in ascending rowid order, each with the fileID of its domain and
// path, and never gives a row twice; so the set of listed IDs is built at the first row that is
// out of that order or looks damaged, from every record listed until then, and every record from
// there on is checked against it. One per parse.
class RepeatCheck {
public:
    RepeatCheck(const BackupFileStore& files, size_t first) : m_files(files), m_first(first) {}
    // Notes the rowid of the next row, kept or not.
    void Row(int64_t rowid) {
        m_outOfOrder = m_maxRowid && rowid <= *m_maxRowid;
        if (!m_outOfOrder) m_maxRowid = rowid;
    }
    // Whether the record just listed at the index repeats a file listed before it.
    bool IsRepeat(size_t index, bool looksDamaged) {
        if (!m_listed) {
            if (!m_outOfOrder && !looksDamaged) return false;
            m_listed.emplace(m_files);
            m_listed->Reserve(m_files.size());
            for (size_t i = m_first; i < index; ++i) m_listed->Insert(i);
        }
        return !m_listed->Insert(index);
    }

private:
    const BackupFileStore& m_files;
    size_t m_first;
    std::optional<FileIdSet> m_listed;
    std::optional<int64_t> m_maxRowid;
    bool m_outOfOrder = false;
};

// A copy of a Manifest.db row, held while the walk goes on.
struct HeldRow {
    std::string fileId, domain, path;
    std::vector<uint8_t> file;
    int64_t rowid;
    static HeldRow Of(const ManifestDbRow& row) {
        return {std::string(row.sStoredFileId), std::string(row.sDomain), std::string(row.sRelativePath),
                std::vector<uint8_t>(row.file.begin(), row.file.end()), row.nRowid};
    }
    ManifestDbRow View() const { return {fileId, domain, path, file, rowid, false}; }
};

// Logs why the manifest at the path is not read; false, for the caller to return.
bool Refuse(const std::string& path, std::string_view why) {
    EngineLog(std::filesystem::path(path).filename().string() + " is not read: " + std::string(why));
    return false;
}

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
WxAccountList& CMbdbFileParser::LoadWxAccounts(std::function<bool()> stopRequested) {
    lstWxAccounts =
        DiscoverWxAccounts({lstGroups[kGroupWeChat - 1], nIosMajor, m_resolver.get(), std::move(stopRequested)});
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

    if (const auto refusal = BackupFileRefusal(manifestPath, backupDir))
        return Refuse(manifestPath, "it " + std::string(*refusal));
    RawFile file;  // checked again on the opened descriptor: what lies there may have changed since
    if (const auto refusal = OpenBackupFile(file, manifestPath, backupDir))
        return Refuse(manifestPath, "it " + std::string(*refusal));
    const uint64_t size = file.Size();
    if (size == 0) return Refuse(manifestPath, "it is empty");
    // Only the first bytes decide the format; Manifest.db is then read through SQLite, so
    // its (large) image is never held in memory.
    std::vector<uint8_t> head(size_t(std::min<uint64_t>(size, 16)));
    if (!file.ReadAt(0, head)) return Refuse(manifestPath, "it cannot be read");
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
            return Refuse(manifestPath, "its " + std::to_string(read) + " bytes do not fit in memory");
        }
        if (!file.ReadAt(0, image)) return Refuse(manifestPath, "it cannot be read");
        file.Close();
        return ParseMbdb(manifestPath, image, progress);
    }
    file.Close();
    if (head.size() >= kSqliteSignature.size() &&
        std::string_view(reinterpret_cast<const char*>(head.data()), kSqliteSignature.size()) == kSqliteSignature) {
        m_readManifestDb = true;
        return ParseManifestDb(manifestPath, progress);
    }
    return Refuse(manifestPath, "it begins with neither the Manifest.mbdb nor the SQLite signature");
}

void CMbdbFileParser::KeepFilesNamedInDamage(std::span<const uint8_t> image, const std::vector<MbdbSkip>& skipped) {
    std::unordered_set<std::string_view> domains;
    std::unordered_set<std::string> listed;
    for (const BackupFileRecord& record : lstFiles) {
        domains.insert(record.Domain());
        listed.insert(std::string(record.sFileId.View()));
    }
    const MbdbRescue rescue = FindFilesNamedIn(
        image, skipped, {domains.begin(), domains.end()},
        [&](const std::string& id) { return !listed.count(id) && m_resolver->Resolve(BackupLocation(id, nIosMajor)); },
        StopCheck());
    // The strings are copied first: the records' domains above are views into the list.
    for (const MbdbNamedFile& file : rescue.found) Classify(lstFiles.emplace_back(file.sDomain, file.sRelativePath, 0, 0, 0, 0));
    const bool partly = rescue.budgetSpent || rescue.stopped;
    if (!rescue.found.empty() || partly)
        EngineLog("Manifest.mbdb: " + std::to_string(rescue.found.size()) +
                  " files named in damaged bytes are found by their file IDs; they are kept as files of "
                  "unknown size" +
                  (partly ? " (not every text of those bytes was tried)" : ""));
}

bool CMbdbFileParser::ParseMbdb(const std::string& path, std::span<const uint8_t> image,
                                const AnalyzeProgressFn& progress) {
    ProgressMark mark(progress);
    MbdbReader reader(image, StopCheck());
    size_t records = 0;
    // The bytes of records kept with a name that is no text and names no file of the backup: a
    // damaged name, whose file the rescue may still find by the texts around it.
    std::vector<MbdbSkip> oddNames;
    while (!bStop) {
        auto entry = reader.Next();
        if (!entry) break;
        ++records;
        if ((entry->sDomain.empty() && entry->sRelativePath.empty()) || entry->nSize == 0) continue;
        const BackupFileRecord& record =
            lstFiles.emplace_back(entry->sDomain, entry->sRelativePath, entry->nSize, entry->nMtime, entry->nAtime,
                                  entry->nCtime);
        Classify(record);
        if (entry->bOddName && !m_resolver->Resolve(record.Location(nIosMajor)))
            oddNames.push_back({entry->nStart, entry->nEnd, true});
        mark.Report(double(reader.Position()), double(reader.Size()));
    }
    LogStretches(reader.Skipped(), "Manifest.mbdb",
                 [&](const MbdbSkip& skip) { return DescribeSkip(skip, reader.Size()); });
    std::vector<MbdbSkip> named = reader.Skipped();
    named.insert(named.end(), oddNames.begin(), oddNames.end());
    std::sort(named.begin(), named.end(), [](const MbdbSkip& a, const MbdbSkip& b) { return a.from < b.from; });
    if (!named.empty()) KeepFilesNamedInDamage(image, named);
    // A damaged manifest of which not one record could be read lists no backup.
    if (records == 0 && !reader.Skipped().empty()) return Refuse(path, "not one of its records can be read");
    return true;
}

bool CMbdbFileParser::ParseManifestDb(const std::string& path, const AnalyzeProgressFn& progress) {
    ManifestDbReader reader;
    if (!reader.Open(path, &bStop)) return Refuse(path, "it cannot be opened as a SQLite database");
    // The count is only the progress total: a count of 0 or one that fails decides nothing, and
    // the rows that can be read are read all the same.
    const auto counted = reader.CountRows();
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
    FileIdOrder order;
    order.Reserve(size_t(total));
    RepeatCheck repeats(lstFiles, filesBefore);
    std::string devicePath;  // reused for every row
    RowTally tally;
    // A row whose stored fileID is not the one of its domain and path names a file that damage
    // renamed (or whose fileID damage changed): it is held, and rebuilt from the indexes when
    // they list it whole; else it is kept as it is once they are read.
    std::vector<HeldRow> misnamed;
    bool keepMisnamed = false;
    // Keeps a row as a record: both texts, a place on the phone, and a size unless the row has no
    // metadata blob at all (a backup rebuilt by other tools) or one that cannot be read (damaged,
    // or refused unread), or one whose size cannot be read: a file of unknown size, whose bytes
    // may still be read whole. A blob read with size 0 tells a folder or an empty file, which is
    // left out.
    const ManifestRowFn keep = [&](const ManifestDbRow& row) {
        if (!keepMisnamed) tally.Row();  // a misnamed row kept at the end was counted when read
        repeats.Row(row.nRowid);
        // A row left out looks damaged when its stored fileID is no file ID at all.
        auto leaveOut = [&] {
            if (!BackupFileId::LooksLikeFileId(row.sStoredFileId)) tally.LooksDamaged();
            return true;
        };
        if (row.sDomain.empty() || row.sRelativePath.empty()) return leaveOut();
        ManifestFileInfo info;
        std::optional<PlistShape> unread;  // the shape of a blob that cannot be read
        if (!row.file.empty()) {
            PlistShape shape;
            if (const auto read = ReadManifestFileBlob(row.file, &shape)) {
                if (read->nSize == uint64_t{0}) return leaveOut();
                info = *read;
            } else {
                unread = shape;
            }
        }
        AssignDevicePath(devicePath, row.sDomain, row.sRelativePath);
        if (devicePath.empty()) return leaveOut();
        const BackupFileRecord& record =
            lstFiles.emplace_back(row.sDomain, row.sRelativePath, devicePath, info.nSize.value_or(0),
                                  info.nLastModified, info.nLastStatusChange, info.nBirth);
        const bool looksDamaged = !record.sFileId.Matches(row.sStoredFileId);
        if (looksDamaged) tally.LooksDamaged();
        if (looksDamaged && !keepMisnamed) {
            lstFiles.truncate(lstFiles.size() - 1);
            misnamed.push_back(HeldRow::Of(row));
            return true;
        }
        if (unread) tally.UnreadBlob(*unread);
        else if (!row.file.empty() && !info.nSize) tally.UnknownSize(row.nRowid);
        if (repeats.IsRepeat(lstFiles.size() - 1, looksDamaged)) {
            lstFiles.truncate(lstFiles.size() - 1);
            tally.Repeat();
            return true;
        }
        if (row.bFromIndexes)
            tally.FromIndexes();
        else if (row.file.empty())
            tally.WithoutBlob();
        groups.push_back(int8_t(GroupOf(devicePath)));
        mark.Report(double(lstFiles.size() - filesBefore), double(total));
        return order.Add(row.sStoredFileId);  // false only past four billion records: the walk ends
    };
    const bool walked = reader.ForEachRow(keep);
    // The total may have been an estimate: a walk that ended on its own is all of it.
    if (walked && !bStop) mark.Report(1, 1);
    if (!walked) return Refuse(path, "its Files table cannot be read (" + reader.StepError() + ")");
    // Rows the walk could not read, or read damaged, may still be listed by the table's indexes.
    std::sort(misnamed.begin(), misnamed.end(), [](const HeldRow& a, const HeldRow& b) { return a.rowid < b.rowid; });
    misnamed.erase(std::unique(misnamed.begin(), misnamed.end(),
                               [](const HeldRow& a, const HeldRow& b) { return a.rowid == b.rowid; }),
                   misnamed.end());
    std::vector<int64_t> refused, rebuilt;
    for (const HeldRow& row : misnamed) refused.push_back(row.rowid);
    if (tally.MayMissRows(reader))
        tally.SetIndexRows(reader.ForEachRowFromIndexes(
            [&](const ManifestDbRow& row) {
                rebuilt.push_back(row.nRowid);
                return keep(row);
            },
            refused));
    std::sort(rebuilt.begin(), rebuilt.end());
    keepMisnamed = true;
    size_t misnamedRebuilt = 0;
    for (const HeldRow& row : misnamed) {
        if (std::binary_search(rebuilt.begin(), rebuilt.end(), row.rowid))
            ++misnamedRebuilt;
        else
            keep(row.View());
    }
    tally.Misnamed(misnamed.size(), misnamedRebuilt);
    tally.Log();
    if (tally.Rows() == 0 && counted == 0) return Refuse(path, "its Files table holds no rows");
    if (tally.Rows() == 0)
        return Refuse(path, "not one of its " + (counted ? std::to_string(*counted) + " " : std::string()) +
                                "rows can be read");

    // Each list's final size is known: reserve it once instead of growing it step by step.
    std::array<size_t, kLastBackupFileGroup + 1> counts{};
    for (int8_t g : groups)
        if (g > 0) ++counts[size_t(g)];
    counts[kGroupCalendarReminders] += counts[kGroupCalendar];
    for (int g = kFirstBackupFileGroup; g <= kLastBackupFileGroup; ++g)
        lstGroups[g - 1].reserve(lstGroups[g - 1].size() + counts[size_t(g)]);
    for (uint32_t p : order.SortedPositions()) AddToGroup(lstFiles[filesBefore + p], groups[p]);
    return true;
}
