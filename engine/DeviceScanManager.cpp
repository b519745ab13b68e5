#include "DeviceScanManager.h"

#include "LocalizedText.h"
#include "ScanCategory.h"
#include "ScanWorkFolder.h"
#include "TextHelpers.h"

#include <cmath>

namespace {

// Longest progress text kept, in bytes; a cut never splits a UTF-8 character.
constexpr size_t kMaxScanText = 511;
// Longest suffix list handed to the engine, in bytes.
constexpr size_t kMaxSuffixList = 1023;

void CutUtf8(std::string& text, size_t max) { text.resize(Utf8CutLength(text, max)); }

std::string EngineSuffixList(std::string list) {
    if (list.size() > kMaxSuffixList) list.resize(kMaxSuffixList);
    return AsciiToLower(list);
}

// current / total as a whole percentage, truncated toward zero; 0 when it is not a finite number.
int Percentage(float current, float total) {
    const float p = current / total * 100.0f;
    if (!std::isfinite(p) || std::fabs(p) > 1e9f) return 0;
    return static_cast<int>(p);
}

// The system's temporary folder, or an empty path (the work folder falls back to it again, or
// fails and says so) when it cannot be told: the constructor must not throw.
std::filesystem::path TempFolder() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path() : folder;
}

}  // namespace

DeviceScanManager::DeviceScanManager(std::shared_ptr<DelegateChannel<ScanFileDelegate>> channel,
                                     const ScanFileSuffix& suffix)
    : m_channel(std::move(channel)), m_suffix(suffix), m_workParent(TempFolder()) {}

DeviceScanManager::~DeviceScanManager() = default;

void DeviceScanManager::SetParsers(ParserRegistry parsers) { m_parsers = std::move(parsers); }

void DeviceScanManager::SetWorkParent(std::filesystem::path workParent) {
    m_workParent = std::move(workParent);
    // At start: what a program that was ended left there (a copy of a damaged database holds
    // the user's data) goes now, not when the next scan makes its folder.
    ScanWorkFolder::RemoveEnded(m_workParent);
}

void DeviceScanManager::Reset(bool v) {
    m_control.Reset(v);
    if (!v) return;
    std::lock_guard lock(m_progressMutex);
    fCurrent = 0;
    fTotal = 100;
}

void DeviceScanManager::Stop() {
    m_control.RequestStop();
    std::lock_guard lock(m_engineMutex);
    if (m_engine) m_engine->Stop();
}

void DeviceScanManager::PrepareDelivery(IFileParser& parser, const std::string& backupFolder,
                                        std::shared_ptr<const IResourceLookup> resources) {
    const WxAccountList& accounts = parser.GetWxAccountList();
    {
        std::lock_guard lock(m_accountInfoMutex);
        WxAccountInfoList.clear();
        for (const auto& account : accounts) WxAccountInfoList.emplace_back(account->sNickName, account->sHeadUrl);
    }
    m_wxContacts.Reset(accounts);
    m_wxChats.Reset(accounts, resources);
    m_whatsApp.Reset(parser.GetWaStoreList(), resources);
    sBackupPath = backupFolder;
    if (!sBackupPath.empty() && sBackupPath.back() != '/') sBackupPath.push_back('/');
}

void DeviceScanManager::StartScan(IFileParser& parser, uint32_t mask, const std::string& backupFolder,
                                  int iosMajor) {
    auto engine = std::make_unique<CScanManager>(mask, backupFolder, m_workParent, iosMajor, this, &parser);
    engine->SetSuffixLists(EngineSuffixList(m_suffix.csPhotoSuffix()), EngineSuffixList(m_suffix.csVideoSuffix()),
                           EngineSuffixList(m_suffix.csAudioSuffix()), EngineSuffixList(m_suffix.csOtherSuffix()));
    engine->SetParsers(m_parsers);
    PrepareDelivery(parser, backupFolder, engine->MakeResourceLookup());
    std::unique_ptr<CScanManager> previous;
    CScanManager* running = nullptr;
    {
        std::lock_guard lock(m_engineMutex);
        previous = std::exchange(m_engine, std::move(engine));
        // A stop that came before this engine existed still stops it.
        if (!m_control.IsActive()) m_engine->Stop();
        running = m_engine.get();
    }
    previous.reset();
    m_throttle.Reset();
    running->Run();
}

const std::string& DeviceScanManager::ProgressFormat(uint32_t code) {
    auto it = m_formatCache.find(code);
    if (it != m_formatCache.end()) return it->second;
    const auto key = ProgressTextKey(code);
    std::string format = key ? LocalizedText(*key) : std::string(kProgressOtherText);
    return m_formatCache.emplace(code, std::move(format)).first->second;
}

void DeviceScanManager::OnScanProgress(uint32_t nCategory, int32_t nPhase, int64_t nCurrent, int64_t nTotal,
                                       int32_t nFinishedSteps, int32_t nStepCount) {
    m_control.WaitWhilePaused();
    // Reports come per file and per row. Every report's values are kept, so that a message
    // sent later (the one at the end of a pass) shows the last of them; only the reports the
    // throttle lets through are formatted and sent at once.
    {
        std::lock_guard lock(m_progressMutex);
        fCurrent = float(nCurrent);
        fTotal = float(nTotal);
        m_progressSteps = {nCategory, nFinishedSteps, nStepCount, true};
    }
    if (!m_throttle.Allow()) return;
    ReportProgress(true);
}

void DeviceScanManager::ReportProgress(bool force) {
    if (!force && !m_throttle.Allow()) return;
    ProgressSteps steps;
    float current = 0, total = 0;
    {
        std::lock_guard lock(m_progressMutex);
        steps = m_progressSteps;
        current = fCurrent;
        total = fTotal;
    }
    if (steps.textStale) {
        // The translated format is filled, never interpreted: finished steps, step count, percentage.
        std::string text = FillPlaceholders(ProgressFormat(steps.category),
                                            {std::to_string(steps.finished), std::to_string(steps.count),
                                             std::to_string(Percentage(current, total))});
        CutUtf8(text, kMaxScanText);
        std::lock_guard lock(m_progressMutex);
        szScanText = std::move(text);
        m_progressSteps.textStale = false;
    }
    int percent = 0;
    std::string text;
    {
        std::lock_guard lock(m_progressMutex);
        percent = Percentage(fCurrent, fTotal);
        text = szScanText;
    }
    m_channel->Post([percent, text = std::move(text)](ScanFileDelegate& d) { d.Scanning(percent, 100, text); });
}

void DeviceScanManager::ReportComplete() {
    {
        std::lock_guard lock(m_progressMutex);
        fCurrent = fTotal;
        m_progressSteps.textStale = false;
        szScanText = LocalizedText("ScanComplete");
        CutUtf8(szScanText, kMaxScanText);
    }
    ReportProgress(true);
}

void DeviceScanManager::OnScanResult(uint32_t nCategory, ScanResultList result) {
    if (nCategory == 0) {
        ReportProgress();
        return;
    }
    if (nCategory & kMediaCategoryMask) {
        auto* const* files = std::get_if<ScanNodeList<MediaFileNode>*>(&result);
        DeliverMedia(nCategory, files ? *files : nullptr);
        return;
    }
    switch (nCategory) {
    case ToMask(ScanCategory::WxAddressBook): {
        auto* const* list = std::get_if<ScanNodeList<WxContactNode>*>(&result);
        DeliverWxContacts(list ? *list : nullptr);
        return;
    }
    case ToMask(ScanCategory::WxSms): {
        auto* const* list = std::get_if<ScanNodeList<WxChatNode>*>(&result);
        DeliverWxChats(list ? *list : nullptr);
        return;
    }
    case ToMask(ScanCategory::WaSms): {
        auto* const* list = std::get_if<ScanNodeList<WaChatNode>*>(&result);
        DeliverWhatsAppChats(list ? *list : nullptr);
        return;
    }
    default: DeliverPhoneData(nCategory, result); return;
    }
}

std::filesystem::path DeviceScanManager::WorkFolderOfScan() const {
    std::lock_guard lock(m_engineMutex);
    return m_engine ? m_engine->MadeWorkFolder() : std::filesystem::path();
}

std::string DeviceScanManager::SearchWXAccountHeadImageUrl(std::string_view nickName) const {
    std::lock_guard lock(m_accountInfoMutex);
    for (const auto& [nick, url] : WxAccountInfoList)
        if (nick == nickName) return url;
    return {};
}
