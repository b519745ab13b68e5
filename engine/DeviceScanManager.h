// DeviceScanManager: the scan driver and the scan sink. It runs one scan engine at a time
// (StartScan), turns the engine's progress into the text and percentage the results container
// shows, turns each finished kind into record collections and posts them to the container
// (ScanFileDelegate, through the delegate channel to the main thread), and holds the pause and
// stop state that the scan polls. The hand-over owns it. StartScan, the sink calls and the
// deliveries run on the engine worker; the control calls and the head-image lookup on any thread.
#pragma once

#include "CScanManager.h"
#include "DelegateChannel.h"
#include "IFileParser.h"
#include "IScanProgress.h"
#include "ParserRegistry.h"
#include "ProgressThrottle.h"
#include "ScanControl.h"
#include "ScanFileDelegate.h"
#include "ScanFileSuffix.h"
#include "WhatsAppTree.h"
#include "WxChatsTree.h"
#include "WxContactsTree.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class DeviceScanManager : public IScanProgress {
public:
    // suffix: the suffix configuration, owned by the caller and outliving the driver.
    DeviceScanManager(std::shared_ptr<DelegateChannel<ScanFileDelegate>> channel, const ScanFileSuffix& suffix);
    ~DeviceScanManager() override;
    DeviceScanManager(const DeviceScanManager&) = delete;
    DeviceScanManager& operator=(const DeviceScanManager&) = delete;

    // ---- configuration (before a scan starts) ----
    void SetParsers(ParserRegistry parsers);
    // Folder below which each scan makes its private work folder; the work folders that an
    // ended program left there are removed at once.
    void SetWorkParent(std::filesystem::path workParent);

    // ---- control (any thread) ----
    // active = running = v; with v the progress also starts again at 0 of 100.
    void Reset(bool v);
    bool IsActive() const { return m_control.IsActive(); }
    void SetRunning(bool v) { m_control.SetRunning(v); }
    bool IsRunning() const { return m_control.IsRunning(); }
    void WaitWhilePaused() { m_control.WaitWhilePaused(); }
    bool WaitThenIsActive() { return m_control.WaitThenIsActive(); }
    // Clears "active" and stops the running engine, if any.
    void Stop();
    // Blocks until the worker waits at a pause point.
    void WaitUntilPaused() { m_control.WaitUntilPaused(); }
    bool WaitUntilPaused(std::chrono::milliseconds limit) { return m_control.WaitUntilPaused(limit); }

    // ---- the scan (engine worker) ----
    // Makes the account roots, then a new engine over the manifest reader, runs it and returns
    // when it is over. The engine is kept until the next scan (its work folder holds the
    // contact pictures that delivered records name).
    void StartScan(IFileParser& parser, uint32_t mask, const std::string& backupFolder, int iosMajor);
    // The first half of StartScan: the account roots of the manifest reader's WeChat accounts
    // and WhatsApp stores, the backup folder of the file records and the resource lookup that
    // WeChat and WhatsApp records carry.
    void PrepareDelivery(IFileParser& parser, const std::string& backupFolder,
                         std::shared_ptr<const IResourceLookup> resources);
    // Posts the progress (percentage of 100 and text); at most one message per throttle
    // interval unless forced.
    void ReportProgress(bool force = false);
    // 100 % with the "ScanComplete" text, always sent.
    void ReportComplete();

    // IScanProgress
    void OnScanResult(uint32_t nCategory, ScanResultList result) override;
    void OnScanProgress(uint32_t nCategory, int32_t nPhase, int64_t nCurrent, int64_t nTotal,
                        int32_t nFinishedSteps, int32_t nStepCount) override;

    void DeliverWxContacts(ScanNodeList<WxContactNode>* list);
    void DeliverWxChats(ScanNodeList<WxChatNode>* list);
    void DeliverWhatsAppChats(ScanNodeList<WaChatNode>* list);

    // Head-image URL of the first WeChat account of the last scan whose nickname equals the
    // text; empty when none does. Any thread.
    std::string SearchWXAccountHeadImageUrl(std::string_view nickName) const;
    // The work folder of the last scan's engine (kept until the next scan) when it has been
    // made; empty otherwise. Any thread.
    std::filesystem::path WorkFolderOfScan() const;

private:
    void DeliverMedia(uint32_t code, const ScanNodeList<MediaFileNode>* list);
    void DeliverPhoneData(uint32_t code, const ScanResultList& result);
    void PostChatProgress(std::string_view formatKey, int chatNo, int chatCount, int messageNo, int messageCount);
    const std::string& ProgressFormat(uint32_t code);
    PausePoint Pause() {
        return [this] { m_control.WaitWhilePaused(); };
    }

    std::shared_ptr<DelegateChannel<ScanFileDelegate>> m_channel;
    const ScanFileSuffix& m_suffix;
    ScanControl m_control;
    ParserRegistry m_parsers;
    std::filesystem::path m_workParent;

    mutable std::mutex m_engineMutex;  // guards m_engine against Stop and queries from other threads
    std::unique_ptr<CScanManager> m_engine;

    std::mutex m_progressMutex;  // guards the three progress values and m_progressSteps
    float fCurrent = 0;
    float fTotal = 100;
    std::string szScanText;
    struct ProgressSteps {
        uint32_t category = 0;
        int32_t finished = 0;
        int32_t count = 0;
        bool textStale = false;  // szScanText does not show these yet
    };
    ProgressSteps m_progressSteps;  // of the last report
    ProgressThrottle m_throttle;                     // worker only
    std::map<uint32_t, std::string> m_formatCache;   // worker only; kept for the whole run

    std::string sBackupPath;  // worker only
    WxContactsTree m_wxContacts;
    WxChatsTree m_wxChats;
    WhatsAppTree m_whatsApp;

    mutable std::mutex m_accountInfoMutex;
    std::vector<std::pair<std::string, std::string>> WxAccountInfoList;  // (nickname, head-image URL)
};
