// CMbdbFileParser: the backup manifest reader. Load reads Manifest.mbdb or Manifest.db into
// owned BackupFileRecords, sorts them into the ten BackupFileGroup lists and the reminder
// store list, and answers the parsers' lookups (IFileParser). The device manager owns one for
// the whole run; Clear and Load run on the analysis worker, the scan worker then only reads.
// Stop() may be called from any thread to end a Manifest.mbdb parse.
#pragma once

#include "BackupFileGroup.h"
#include "BackupFileResolver.h"
#include "BackupFileStore.h"
#include "IFileParser.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Progress of a load: whole percent, called only when it grows.
using AnalyzeProgressFn = std::function<void(int nPercent)>;

struct MbdbSkip;

class CMbdbFileParser : public IFileParser {
public:
    CMbdbFileParser() = default;
    CMbdbFileParser(const CMbdbFileParser&) = delete;
    CMbdbFileParser& operator=(const CMbdbFileParser&) = delete;

    bool FindBackupFile(int nGroup, std::string_view sDevicePath, std::string& sLocation) const override;
    BackupFileList* GetFileList(int nGroup) override;
    WxAccountList& LoadWxAccounts() override { return LoadWxAccounts({}); }
    // The same; `stopRequested` (may be empty) ends the discovery (WxAccountDiscovery).
    WxAccountList& LoadWxAccounts(std::function<bool()> stopRequested);
    WxAccountList& GetWxAccountList() override { return lstWxAccounts; }
    WaStoreList& LoadWaStores() override;
    WaStoreList& GetWaStoreList() override { return lstWaStores; }
    const std::vector<std::string>& GetReminderStoreList() const override { return lstReminderStores; }
    const BackupFileList& GetReminderStoreFiles() const override { return lstReminderStoreFiles; }
    std::optional<std::string> ResolveBackupFile(std::string_view sLocation) const override;

    // Empties every list (deleting the records) and sets the stop flag.
    void Clear();
    // Reads the manifest at the path (its format decided by its first bytes) into the lists.
    // Damaged records, cells and pages are stepped over; every file that can be read is listed.
    // False, with the file and the reason in the log, when it is missing, no regular file, cannot
    // be opened, is empty, has neither signature, its Files table cannot be queried or counts no
    // rows, or it is damaged so that not one record or row can be read.
    bool Load(const std::string& manifestPath, const std::string& backupDir, int iosMajor,
              const AnalyzeProgressFn& progress = {});
    // Ends a Manifest.mbdb parse in progress after the record in hand, or within a search of
    // damaged bytes (for the next record, or for the files they name).
    void Stop() { bStop = true; }
    // At most this many bytes of a Manifest.mbdb are read (the rest is reported as damage);
    // by default kMbdbByteLimit. Before Load.
    static constexpr uint64_t kMbdbByteLimit = uint64_t{512} << 20;
    void SetMbdbByteLimit(uint64_t bytes) { m_mbdbByteLimit = bytes; }

    // Every kept record: from Manifest.mbdb in manifest order, from Manifest.db in the order
    // the table stores them, rows rebuilt from its indexes last (the group lists are in fileID
    // order).
    const BackupFileStore& Files() const { return lstFiles; }
    int IosMajor() const { return nIosMajor; }
    // The last Load read a Manifest.db (not a Manifest.mbdb).
    bool ReadManifestDb() const { return m_readManifestDb; }
    const std::string& BackupDir() const { return sBackupDir; }
    // The backup folder's resolver (shared with every other consumer of the folder).
    std::shared_ptr<BackupFileResolver> Resolver() const { return m_resolver; }

private:
    bool ParseMbdb(const std::string& path, std::span<const uint8_t> image, const AnalyzeProgressFn& progress);
    // The files that the stretches of a Manifest.mbdb passed over still name (MbdbFileRescue) and
    // that lie in the backup, listed as files of unknown size; a stop request ends the search.
    void KeepFilesNamedInDamage(std::span<const uint8_t> image, const std::vector<MbdbSkip>& skipped);
    bool ParseManifestDb(const std::string& path, const AnalyzeProgressFn& progress);
    // Asks the stop flag, for the readers that take a stop request.
    std::function<bool()> StopCheck() const {
        return [this] { return bStop.load(); };
    }
    void Classify(const BackupFileRecord& record);
    // Puts a record into the list that GroupOf chose for it.
    void AddToGroup(const BackupFileRecord& record, int group);

    std::array<BackupFileList, kLastBackupFileGroup> lstGroups;
    std::vector<std::string> lstReminderStores;
    BackupFileList lstReminderStoreFiles;
    WxAccountList lstWxAccounts;
    WaStoreList lstWaStores;
    BackupFileStore lstFiles;  // owns the records
    std::atomic<bool> bStop{false};
    int nIosMajor = 0;
    std::string sBackupDir;
    std::shared_ptr<BackupFileResolver> m_resolver;
    uint64_t m_mbdbByteLimit = kMbdbByteLimit;
    bool m_readManifestDb = false;
};
