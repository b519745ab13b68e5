#include "ScanHandOver.h"

#include "BackupFolderHandle.h"
#include "BackupLayout.h"
#include "EngineLog.h"
#include "LocalizedText.h"
#include "TextHelpers.h"

#include <algorithm>
#include <filesystem>
#include <vector>

ScanHandOver::ScanHandOver()
    : m_backUpChannel(std::make_shared<DelegateChannel<BackUpDelegate>>()),
      m_scanChannel(std::make_shared<DelegateChannel<ScanFileDelegate>>()),
      m_driver(m_scanChannel, m_suffix) {}

ScanHandOver::~ScanHandOver() {
    m_closing = true;
    // The running job ends early; queued ones are dropped when the worker goes.
    m_driver.Stop();
    m_parser.Stop();
}

bool ScanHandOver::InitScanFileSuffix(const std::filesystem::path& confPath, const std::filesystem::path& optionPath) {
    return m_suffix.InitScanFileSuffix(confPath, optionPath);
}

void ScanHandOver::SetDispatcher(MainThreadDispatcher dispatcher) {
    m_backUpChannel->SetDispatcher(dispatcher);
    m_scanChannel->SetDispatcher(std::move(dispatcher));
}

void ScanHandOver::SetScanWXidSource(std::function<std::string()> source) {
    std::lock_guard lock(m_mutex);
    m_scanWxIdSource = std::move(source);
}

std::shared_ptr<const DeviceInfo> ScanHandOver::ScanDeviceInfo() const {
    std::lock_guard lock(m_mutex);
    return m_scanDeviceInfo;
}

void ScanHandOver::StartAnalyze(std::shared_ptr<const DeviceInfo> info) {
    if (!info) return;
    m_worker.Post([this, info] { AnalyzeTask(*info); });
}

namespace {

// The manifests the backup folder holds, in the order they are tried. Whatever lies under a name
// counts (a pipe, a link): the reader then logs why it is not read. Looked at beneath the folder,
// no link followed (rule A4 of BackupFileAccess).
std::vector<std::string> ManifestsPresent(const DeviceInfo& info) {
    const BackupFolderHandle folder(info.BackUpPath);
    std::vector<std::string> present;
    for (std::string path : {info.ManifestDBPath(), info.ManifestMBDBPath()})
        if (folder.Look(std::filesystem::path(path).filename().string())) present.push_back(std::move(path));
    return present;
}

}  // namespace

void ScanHandOver::AnalyzeTask(const DeviceInfo& info) {
    m_parser.Clear();
    if (m_closing) return;
    // The files present choose the format; the folder shows how the files are stored.
    const int iosMajor = MajorForLayout(DetectBackupLayout(info.BackUpPath), VersionMajor(info.BackUpVersion));
    auto channel = m_backUpChannel;
    const AnalyzeProgressFn progress = [channel](int percent) {
        channel->Post([percent](BackUpDelegate& d) { d.Analyze(percent); });
    };
    const std::vector<std::string> manifests = ManifestsPresent(info);
    if (manifests.empty()) EngineLog("the backup folder holds neither Manifest.db nor Manifest.mbdb: " + info.BackUpPath);
    bool loaded = false;
    for (const std::string& manifest : manifests) {
        loaded = m_parser.Load(manifest, info.BackUpPath, iosMajor, progress);
        if (loaded) break;
        EngineLog("manifest could not be read: " + manifest);
        m_parser.Clear();
    }
    std::string error = loaded ? std::string() : LocalizedText("数据解析失败");
    channel->Post([error = std::move(error)](BackUpDelegate& d) { d.AnalyzeFinish(error); });
}

bool ScanHandOver::StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) {
    const auto scanSelection = SelectionToScanMask(selection);
    if (!info || !scanSelection) {
        EngineLog("扫描请求无效: the selection holds " + std::to_string(selection.size()) + " entries, " +
                  std::to_string(kDataKindCount) + " needed");
        return false;
    }
    bool expected = false;
    if (!m_isScanThread.compare_exchange_strong(expected, true)) {
        EngineLog("扫描中...");
        return false;
    }
    EngineLog("开始扫描...");
    // The control state starts here, on the requesting thread, so that a pause or stop made
    // before the worker reaches the scan is kept.
    m_driver.Reset(true);
    ScanRequest request{info, *scanSelection, {}};
    {
        std::lock_guard lock(m_mutex);
        m_scanDeviceInfo = info;
        if (m_scanWxIdSource) request.scanWxId = m_scanWxIdSource();
    }
    m_worker.Post([this, request = std::move(request)] { ScanTask(request); });
    return true;
}

void ScanHandOver::ScanTask(const ScanRequest& request) {
    const DeviceInfo& info = *request.info;
    if (request.selection.needWx) {
        // Each scan discovers the accounts afresh; nothing of an earlier scan stays in the list.
        m_parser.GetWxAccountList().clear();
        WxAccountList& accounts = m_parser.LoadWxAccounts([this] { return !m_driver.IsActive(); });
        if (!request.scanWxId.empty()) FilterWxAccounts(accounts, request.scanWxId);
    }
    if (request.selection.needWa) {
        m_parser.GetWaStoreList().clear();
        m_parser.LoadWaStores();
    }
    const std::string folder = info.BackUpPath + "/";
    const BackupLayout layout = DetectBackupLayout(info.BackUpPath);
    const int version = VersionMajor(info.BackUpVersion);
    // Without a readable version the parsers read the databases of the layout the files show.
    const int iosMajor =
        MajorForLayout(layout,
                       version > 0 ? version : InferIosMajor(m_parser, m_parser.ReadManifestDb(), info.BackUpPath));
    if (m_driver.WaitThenIsActive() && !m_closing) {
        EngineLog("cDeviceScanManager.StartScan strat...");
        m_driver.StartScan(m_parser, request.selection.mask, folder, iosMajor);
        EngineLog("cDeviceScanManager.StartScan end...");
    }
    m_driver.ReportComplete();
    m_isScanThread = false;
    EngineLog("扫描结束...");
    m_scanChannel->Post([](ScanFileDelegate& d) { d.ScanEnd(); });
}

bool ScanHandOver::isVersionBiggerThanVersion(std::string_view a, std::string_view b) {
    if (a.empty()) return false;
    const auto pa = SplitByDelimiters(a, ".");
    const auto pb = SplitByDelimiters(b, ".");
    const size_t n = std::min(pa.size(), pb.size());
    for (size_t i = 0; i < n; ++i) {
        const int64_t x = LeadingIntegerValue(pa[i]);
        const int64_t y = LeadingIntegerValue(pb[i]);
        if (x != y) return x > y;
    }
    if (pa.size() <= pb.size()) return false;
    long double rest = 0;  // wide enough that no sum of parts overflows
    for (size_t i = n; i < pa.size(); ++i) rest += static_cast<long double>(LeadingIntegerValue(pa[i]));
    return rest > 0;
}

void FilterWxAccounts(WxAccountList& accounts, std::string_view scanWxId) {
    int32_t index = 0;
    std::erase_if(accounts, [&](const std::shared_ptr<WxAccountRecord>& account) {
        const bool keep = account->sNickName == scanWxId || account->sWxId == scanWxId ||
                          (account->sNickName.empty() && account->sWxId.empty());
        if (keep) account->nIndex = index++;
        return !keep;
    });
}
