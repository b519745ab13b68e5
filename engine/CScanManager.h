// CScanManager: the scan engine. One object runs one scan of one backup for one ScanCategory
// mask: the media pass, then the database steps of its ParserRegistry in a fixed order, each
// finished kind handed to the IScanProgress sink. It owns every result list, its own per-account
// WeChat lists and the scan's work folder; the manifest reader and the sink are borrowed.
// Run and everything the parsers call run on the scan worker; Stop may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BackupFileResolver.h"
#include "DatabaseCheck.h"
#include "FirstMatchIndex.h"
#include "IFileParser.h"
#include "IParserOwner.h"
#include "IResourceLookup.h"
#include "IScanProgress.h"
#include "ParserRegistry.h"
#include "ScanLedger.h"
#include "ScanNodes.h"
#include "ScanWorkFolder.h"
#include "SuffixSet.h"

class CScanManager : public IParserOwner {
public:
    // backupFolder: the backup folder (a closing "/" is added when missing). workParent: the
    // cache folder below which the scan makes its own private work folder on first use.
    CScanManager(uint32_t nCategoryMask, std::string backupFolder, std::filesystem::path workParent,
                 int32_t nIosMajor, IScanProgress* pProgress, IFileParser* pFileParser);
    ~CScanManager() override;
    CScanManager(const CScanManager&) = delete;
    CScanManager& operator=(const CScanManager&) = delete;

    // ---- configuration (before Run) ----
    // The four suffix list texts ("*.jpg;*.png;..."), matched without regard to ASCII case.
    void SetSuffixLists(std::string_view photo, std::string_view video, std::string_view audio,
                        std::string_view other);
    void SetParsers(ParserRegistry parsers);
    // Keep the work folder after the engine is destroyed (for inspection); removed by default.
    void SetKeepWorkFolder(bool keep) { m_workFolder.SetKeep(keep); }
    // The scan's ledger of work and time; by default one of ScanLedger's common part (tests give
    // a smaller one).
    void SetLedger(std::shared_ptr<ScanLedger> ledger) { m_ledger = std::move(ledger); }

    // ---- the run ----
    // The whole scan; returns when it is over. Nothing at all is reported without a manifest reader.
    void Run();
    void Stop() { bStop.store(true, std::memory_order_relaxed); }
    bool IsStopped() const { return bStop.load(std::memory_order_relaxed); }

    // ---- services for the parsers (scan worker) ----
    void ReportProgress(uint32_t category, int32_t phase, int32_t current, int32_t total, bool bForce);
    // IParserOwner
    const std::atomic<bool>* StopFlag() const override { return &bStop; }
    void ReportProgress(uint32_t category, int32_t phase, int32_t current, int32_t total) override {
        ReportProgress(category, phase, current, total, false);
    }
    void SetStepCount(int32_t count) override {
        nFinishedSteps = 0;
        nStepCount = count;
    }
    void AddFinishedSteps(int32_t count) override { nFinishedSteps += count; }
    std::filesystem::path BackupFolder() const override { return sBackupRoot; }
    DatabaseChecks* CheckedDatabases() override { return &m_checkedDatabases; }
    std::shared_ptr<ScanLedger> Ledger() const override { return m_ledger; }

    uint32_t CategoryMask() const { return nCategoryMask; }
    const std::string& BackupRoot() const { return sBackupRoot; }  // ends with "/"
    int32_t IosMajor() const { return nIosMajor; }
    IFileParser* FileParser() const { return pFileParser; }

    // Real path of a backup location (matched without regard to case); empty when missing.
    std::string BackupFilePath(std::string_view location) const;
    // The path a parser opens for the database at this device path of the group: the backed-up
    // file itself, or, when the manifest also holds its "-wal" companion, a private copy of the
    // database with its WAL (and -shm) in the work folder with the log folded in, so that the
    // live read and the carver see the same database, and the table pages the log superseded
    // kept beside it for the carver.
    // Empty when the database is not in the backup or the copy could not be made.
    std::string OpenDatabasePath(int nGroup, std::string_view devicePath);
    // The same for a database known by its backup locations (the reminder stores): the file at
    // `location`, or a private copy with the log at `walLocation` (and `shmLocation`, may be
    // empty) when that is given and present. `key` names the database among the scan's copies.
    std::string OpenDatabasePathAt(std::string_view key, std::string_view location, std::string_view walLocation,
                                   std::string_view shmLocation);
    // The scan's private work folder (mode 0700), made on first call; empty when it cannot be made.
    std::filesystem::path WorkFolder() { return m_workFolder.Path(); }
    // The same when it has been made, without making it; any thread.
    std::filesystem::path MadeWorkFolder() const { return m_workFolder.MadePath(); }

    // Name of the first contact of ContactList whose sPhone equals the address byte for byte;
    // nullopt for an empty address or when none does.
    std::optional<std::string> FindContactName(std::string_view address);
    // First contact of the account's list with that user name; null for an empty name, an
    // account without a list, or no match.
    WxContactNode* FindWxContact(std::string_view userName, int32_t nAccountIndex);
    // A new deleted contact of the given kind: names with "@openim" go to the tail of the
    // account's list, others to its head. Null for an empty name or an unknown account.
    WxContactNode* AddWxContact(int32_t eType, std::string_view userName, int32_t nAccountIndex);
    // A placeholder contact "未知<n>" (n counts the placeholders of the scan from 0).
    WxContactNode* AddUnknownContact(int32_t nAccountIndex);
    const WxAccountRecord* FindWxAccount(int32_t nIndex) const;
    const WaStoreRecord* FindWaStore(int32_t nIndex) const;

    // The WeChat and WhatsApp resource lookups bound to this scan's manifest and backup folder.
    std::shared_ptr<const IResourceLookup> MakeResourceLookup() const;

    // ---- results (filled by the media pass and the parsers) ----
    ScanNodeList<MediaFileNode> PhotoList, VideoList, VoiceMemoList, SmsAttachList, MemoAttachList,
        WxAttachList, WaAttachList;
    ScanNodeList<ContactNode> ContactList;
    ScanNodeList<CallRecordNode> CallHistoryList;
    ScanNodeList<SmsThreadNode> SmsList;
    ScanNodeList<BookmarkNode> BookMarkList;
    ScanNodeList<ReminderNode> ReminderList;
    ScanNodeList<NoteNode> MemoList;
    ScanNodeList<CalendarEventNode> CalendarList;
    // One entry per WeChat account, by account index; sized at the WeChat step, empty before.
    std::vector<ScanNodeList<WxContactNode>> WxContactLists;
    std::vector<ScanNodeList<WxChatNode>> WxChatLists;
    ScanNodeList<WaChatNode> WaChatList;
    ScanNodeList<WxContactNode> UnknownWxContactList;
    // Group members that a contact reader made outside the account's contact list; emptied with
    // the account's lists after they were reported.
    ScanNodeList<WxContactNode> WxMemberContactList;
    // The account lists of the manifest reader, borrowed at their steps (null before).
    const WxAccountList* pWxAccountList = nullptr;
    const WaStoreList* pWaStoreList = nullptr;
    // The current WeChat account's owner: set by its contact reader, read by its chat reader;
    // reset before each account.
    WxContactNode* pSelfContact = nullptr;

    // ---- the passes (public for the driver's tests; Run calls them) ----
    void ScanMedia();
    void ScanDatabases();

private:
    void Report(uint32_t category, ScanResultList list);
    bool Asked(uint32_t bits) const { return (nCategoryMask & bits) != 0; }
    void RunStep(std::string_view name, const ParserRegistry::Step& step);
    // Runs one parser step. A step that runs out of memory ends there with a log line naming it;
    // what it had found stays and the scan goes on with the next step.
    void RunGuarded(std::string_view name, const std::function<void()>& run);
    void ScanWeChat();
    void ScanWxAccount(const WxAccountRecord& account);
    ScanNodeList<WxContactNode>* WxContactsOf(int32_t nAccountIndex);
    // Backup location of the file at devicePath + suffix in the group, or empty.
    std::string Companion(int nGroup, std::string_view devicePath, std::string_view suffix) const;
    // The media pass (CScanManagerMedia.cpp).
    struct MediaStep;
    void ScanMediaStep(const MediaStep& step, int32_t& done, int32_t total);

    uint32_t nCategoryMask;
    std::atomic<bool> bStop{false};
    std::string sBackupRoot;
    int32_t nIosMajor;
    IFileParser* pFileParser;
    IScanProgress* pProgress;
    SuffixSet m_photoSuffix, m_videoSuffix, m_audioSuffix, m_otherSuffix;
    ParserRegistry m_parsers;
    int32_t nFinishedSteps = 0;
    int32_t nStepCount = 1;
    // The scan's one budget of work and time, shared by its connections and text readers.
    std::shared_ptr<ScanLedger> m_ledger = std::make_shared<ScanLedger>();
    std::shared_ptr<BackupFileResolver> m_resolver;
    ScanWorkFolder m_workFolder;
    // Each database's check, with the copy SQL reads of a damaged one (in the work folder).
    DatabaseChecks m_checkedDatabases{[this] { return WorkFolder(); }};
    FirstMatchIndex<ContactNode> m_contactNames;
    std::vector<FirstMatchIndex<WxContactNode>> m_wxContactIndexes;  // one per account, beside WxContactLists
    std::vector<std::pair<std::string, std::string>> m_databaseCopies;  // "<group>:<device path>" -> path
};
