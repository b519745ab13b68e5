// ScanHandOver: the engine half of the device manager. It owns the one manifest reader, the
// suffix configuration, the scan driver and the one engine worker on which the analysis of a
// backup and its scans run, one job at a time (an analysis never clears the manifest under a
// running scan). Results and progress reach the two delegates on the main thread through the
// installed dispatcher. Requests and controls come from the main thread; the queries may be
// called from any thread. The destructor stops the running job and joins the worker.
#pragma once

#include "BackUpDelegate.h"
#include "CMbdbFileParser.h"
#include "DelegateChannel.h"
#include "DeviceInfo.h"
#include "DeviceScanManager.h"
#include "EngineWorker.h"
#include "MainThreadDispatcher.h"
#include "ParserRegistry.h"
#include "ScanCategory.h"
#include "ScanFileDelegate.h"
#include "ScanFileSuffix.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class ScanHandOver {
public:
    ScanHandOver();
    ~ScanHandOver();
    ScanHandOver(const ScanHandOver&) = delete;
    ScanHandOver& operator=(const ScanHandOver&) = delete;

    // ---- set-up (main thread, before the first request) ----
    // Reads the suffix classes and the WeChat filter (see ScanFileSuffix).
    bool InitScanFileSuffix(const std::filesystem::path& confPath, const std::filesystem::path& optionPath);
    const ScanFileSuffix& Suffixes() const { return m_suffix; }
    // Where delegate messages are handed to the main thread (none: called on the worker).
    void SetDispatcher(MainThreadDispatcher dispatcher);
    void SetParsers(ParserRegistry parsers) { m_driver.SetParsers(std::move(parsers)); }
    void SetWorkParent(std::filesystem::path workParent) { m_driver.SetWorkParent(std::move(workParent)); }
    // Reads the WeChat account a scan is limited to (empty: every account); asked on the
    // requesting thread when a scan is accepted.
    void SetScanWXidSource(std::function<std::string()> source);

    // ---- delegates (main thread; each cleared when its object goes away) ----
    void setBackUpdelegate(BackUpDelegate* delegate) { m_backUpChannel->SetDelegate(delegate); }
    BackUpDelegate* backUpdelegate() const { return m_backUpChannel->Delegate(); }
    void setScanFileDelegate(ScanFileDelegate* delegate) { m_scanChannel->SetDelegate(delegate); }
    ScanFileDelegate* scanFileDelegate() const { return m_scanChannel->Delegate(); }

    // ---- requests (main thread; each returns at once) ----
    // Reads the backup's manifest on the worker: Analyze(percent) while it reads, then one
    // AnalyzeFinish (empty on success, else the localised "数据解析失败"). Manifest.db, then
    // Manifest.mbdb, whichever lie in the folder (in any form: the reader logs why it refuses one).
    void StartAnalyze(std::shared_ptr<const DeviceInfo> info);
    // Starts a scan of the analysed backup with the selection (17 "1"/"0" texts). False, with a
    // log line, when a scan is in progress or the selection holds fewer than 17 entries; an
    // accepted scan ends with ScanEnd.
    bool StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection);

    // ---- controls and queries ----
    bool isScan() const { return m_isScanThread.load(); }
    // True from the start of a scan until a stop (and after a scan that was not stopped).
    bool isScanStop() const { return m_driver.IsActive(); }
    void SetPauseScan(bool run) { m_driver.SetRunning(run); }
    bool isPause() const { return m_driver.IsRunning(); }
    void StopScan() { m_driver.Stop(); }
    // Blocks until the worker waits at a pause point.
    void WaitUntilPaused() { m_driver.WaitUntilPaused(); }
    // The same, for at most `limit`; true when the worker waits at a pause point.
    bool WaitUntilPaused(std::chrono::milliseconds limit) { return m_driver.WaitUntilPaused(limit); }

    std::shared_ptr<const DeviceInfo> ScanDeviceInfo() const;
    std::string SearchWXAccountHeadImageUrl(std::string_view nickName) const {
        return m_driver.SearchWXAccountHeadImageUrl(nickName);
    }
    // The last scan's work folder, when made (a save is never written into it).
    std::filesystem::path WorkFolderOfScan() const { return m_driver.WorkFolderOfScan(); }

    // True when version a is higher than version b, compared number by number.
    static bool isVersionBiggerThanVersion(std::string_view a, std::string_view b);

private:
    struct ScanRequest {
        std::shared_ptr<const DeviceInfo> info;
        ScanSelection selection;
        std::string scanWxId;
    };
    void AnalyzeTask(const DeviceInfo& info);
    void ScanTask(const ScanRequest& request);

    ScanFileSuffix m_suffix;
    CMbdbFileParser m_parser;
    std::shared_ptr<DelegateChannel<BackUpDelegate>> m_backUpChannel;
    std::shared_ptr<DelegateChannel<ScanFileDelegate>> m_scanChannel;
    DeviceScanManager m_driver;
    std::atomic<bool> m_isScanThread{false};
    std::atomic<bool> m_closing{false};  // set first by the destructor; jobs end early
    mutable std::mutex m_mutex;  // guards the two members below
    std::shared_ptr<const DeviceInfo> m_scanDeviceInfo;
    std::function<std::string()> m_scanWxIdSource;
    EngineWorker m_worker;  // last: its thread ends before the members it uses go
};

// Keeps the WeChat accounts whose nickname, or else WeChat ID, equals scanWxId, and those
// with neither, numbering the kept ones 0, 1, ... in list order; removes every other account.
void FilterWxAccounts(WxAccountList& accounts, std::string_view scanWxId);
