/*
 * Runs the steps of one scan in a fixed order and hands each asked kind to the progress sink.
 * ScanDatabases calls the registered parsers one after another; they call back into the engine for
 * contact lookups, database paths and placeholder contacts, and leave their results in its public
 * lists. Contacts come before calls and messages, and within a WeChat account before its chats,
 * because the later readers look names up. WeChat lists live only for the account in hand: they
 * are reported, then emptied, while the other result lists stay. A database with a write-ahead log
 * is opened through a private copy, made once and reused under its key.
 */
#include "CScanManager.h"

#include "BackupFileGroup.h"
#include "EngineLog.h"
#include "ScanCategory.h"
#include "ScanResourceLookup.h"
#include "WalDatabaseCopy.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::string_view kUnknownContactPrefix = "未知";
constexpr std::string_view kOpenImMarker = "@openim";

constexpr uint32_t Bit(ScanCategory c) { return ToMask(c); }

// An empty folder stays empty, so it never turns into "/", the root of the file system. "/b/x"
// becomes "/b/x/", and "/b/x/" is left as it is.
std::string WithClosingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order written here. The
// resolver and the work folder both read sBackupRoot, so it must stay declared before them.
CScanManager::CScanManager(uint32_t mask, std::string backupFolder, std::filesystem::path workParent,
                           int32_t iosMajor, IScanProgress* progress, IFileParser* fileParser)
    : nCategoryMask(mask),
      sBackupRoot(WithClosingSlash(std::move(backupFolder))),
      nIosMajor(iosMajor),
      pFileParser(fileParser),
      pProgress(progress),
      m_resolver(BackupFileResolver::ForFolder(sBackupRoot)),
      m_workFolder(std::move(workParent), sBackupRoot),
      m_contactNames([](const ContactNode& n) { return &n.sPhone; }) {}

// Every list frees its own nodes; the per-account lists are vectors of their own size, so an
// account list that changed since the WeChat step neither overruns nor leaks them.
CScanManager::~CScanManager() = default;

void CScanManager::SetSuffixLists(std::string_view photo, std::string_view video, std::string_view audio,
                                  std::string_view other) {
    m_photoSuffix = SuffixSet::Parse(photo);
    m_videoSuffix = SuffixSet::Parse(video);
    m_audioSuffix = SuffixSet::Parse(audio);
    m_otherSuffix = SuffixSet::Parse(other);
}

void CScanManager::SetParsers(ParserRegistry parsers) { m_parsers = std::move(parsers); }

// Callers pass a pointer to the engine's own list, or monostate when there is nothing to show.
// Without a sink the report is dropped and the results simply stay in their lists.
void CScanManager::Report(uint32_t category, ScanResultList list) {
    if (pProgress) pProgress->OnScanResult(category, list);
}

void CScanManager::ReportProgress(uint32_t category, int32_t phase, int32_t current, int32_t total, bool bForce) {
    if (!pProgress) return;
    // A forced report replaces the caller's figures with 1000 of 1000, which reads as a completed
    // phase whatever the real counts were.
    if (bForce) current = total = 1000;
    pProgress->OnScanProgress(category, phase, current, total, nFinishedSteps, nStepCount);
}

void CScanManager::Run() {
    if (!pFileParser) return;
    if (Asked(kMediaCategoryMask)) ScanMedia();
    if (Asked(kDatabaseCategoryMask)) ScanDatabases();
    // Category 0 with an empty result closes the run. A stop does not suppress it, because
    // ScanDatabases returns normally when it sees one.
    Report(0, std::monostate{});
}

// Only the two exceptions for memory that cannot be had end here; anything else a parser throws
// passes on to the caller of Run. Containers throw length_error when asked for more than their
// maximum size, as a damaged length field can cause.
void CScanManager::RunGuarded(std::string_view name, const std::function<void()>& run) {
    try {
        run();
    } catch (const std::bad_alloc&) {
        EngineLog(std::string(name) + " ended early: out of memory");
    } catch (const std::length_error&) {
        EngineLog(std::string(name) + " ended early: it asked for more memory than there is");
    }
}

void CScanManager::RunStep(std::string_view name, const ParserRegistry::Step& step) {
    // A step that is not registered or comes after a stop is skipped, but the caller still reports
    // its list, so the sink gets an answer for that kind with whatever the list holds.
    if (step && !IsStopped()) RunGuarded(name, [&] { step(*this); });
}

void CScanManager::ScanDatabases() {
    if (Asked(Bit(ScanCategory::BookMark))) {
        RunStep("bookmarks", m_parsers.bookmarks);
        Report(Bit(ScanCategory::BookMark), &BookMarkList);
    }
    if (Asked(Bit(ScanCategory::Calendar))) {
        RunStep("calendar", m_parsers.calendar);
        Report(Bit(ScanCategory::Calendar), &CalendarList);
    }
    if (Asked(Bit(ScanCategory::Reminder))) {
        // Both reminder readers run when the scan was not stopped before the first.
        if (!IsStopped()) {
            // Each reader has its own guard, so running out of memory in the first does not keep
            // the second from running.
            if (m_parsers.reminders) RunGuarded("reminders", [&] { m_parsers.reminders(*this); });
            if (m_parsers.reminderStores) RunGuarded("reminder stores", [&] { m_parsers.reminderStores(*this); });
        }
        Report(Bit(ScanCategory::Reminder), &ReminderList);
    }
    if (Asked(Bit(ScanCategory::Memo))) {
        RunStep("notes", m_parsers.notes);
        Report(Bit(ScanCategory::Memo), &MemoList);
    }
    // Messages and calls take their names from the contacts, so contacts are read for any of the three.
    if (Asked(Bit(ScanCategory::Sms) | Bit(ScanCategory::CallHistory) | Bit(ScanCategory::AddressBook))) {
        // With only Sms asked, for example, the contacts are still read here so that
        // FindContactName can answer, but the list is not reported.
        RunStep("contacts", m_parsers.contacts);
        if (Asked(Bit(ScanCategory::AddressBook))) Report(Bit(ScanCategory::AddressBook), &ContactList);
    }
    if (Asked(Bit(ScanCategory::CallHistory))) {
        RunStep("call history", m_parsers.callHistory);
        Report(Bit(ScanCategory::CallHistory), &CallHistoryList);
    }
    if (Asked(Bit(ScanCategory::Sms))) {
        RunStep("messages", m_parsers.messages);
        Report(Bit(ScanCategory::Sms), &SmsList);
    }
    if (Asked(Bit(ScanCategory::WxAddressBook) | Bit(ScanCategory::WxSms))) {
        if (IsStopped()) {
            // A stop seen here ends the database pass: the WeChat kinds go out empty-handed and
            // the WhatsApp kind is not reported.
            if (Asked(Bit(ScanCategory::WxAddressBook))) Report(Bit(ScanCategory::WxAddressBook), std::monostate{});
            if (Asked(Bit(ScanCategory::WxSms))) Report(Bit(ScanCategory::WxSms), std::monostate{});
            return;
        }
        ScanWeChat();
    }
    if (Asked(Bit(ScanCategory::WaSms))) {
        if (!IsStopped()) {
            pWaStoreList = &pFileParser->GetWaStoreList();
            if (m_parsers.whatsApp) RunGuarded("WhatsApp", [&] { m_parsers.whatsApp(*this); });
        }
        Report(Bit(ScanCategory::WaSms), &WaChatList);
    }
}

// CMbdbFileParser's GetWxAccountList only returns the list and discovers nothing, so the accounts
// must have been loaded before this step. All per-account arrays are sized from it once and
// indexed by nIndex afterwards.
void CScanManager::ScanWeChat() {
    pWxAccountList = &pFileParser->GetWxAccountList();
    const size_t n = pWxAccountList->size();
    WxContactLists = std::vector<ScanNodeList<WxContactNode>>(n);
    WxChatLists = std::vector<ScanNodeList<WxChatNode>>(n);
    // The indexes must keep the same length as WxContactLists: FindWxContact checks the account
    // number against the lists only and then uses it on both.
    m_wxContactIndexes.clear();
    m_wxContactIndexes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t account = int32_t(i);
        // The account number is captured by value because the function outlives this loop. A
        // contact carrying another account's number yields no key.
        m_wxContactIndexes.emplace_back([account](const WxContactNode& c) {
            return c.nAccountIndex == account ? &c.sUserName : nullptr;
        });
    }
    // Without accounts each asked kind is still reported once, empty. With accounts it is reported
    // once per account scanned, so the sink may receive the same category several times.
    if (n == 0) {
        if (Asked(Bit(ScanCategory::WxAddressBook))) Report(Bit(ScanCategory::WxAddressBook), std::monostate{});
        if (Asked(Bit(ScanCategory::WxSms))) Report(Bit(ScanCategory::WxSms), std::monostate{});
        return;
    }
    // A copy of the handles: a parser may not change the manifest reader's list, but the engine
    // must not depend on that.
    const WxAccountList accounts = *pWxAccountList;
    for (const auto& account : accounts) {
        if (IsStopped()) break;
        if (account) ScanWxAccount(*account);
    }
}

void CScanManager::ScanWxAccount(const WxAccountRecord& account) {
    const int32_t idx = account.nIndex;
    // An index outside the arrays addresses no list (the hand-over numbers accounts 0..n-1).
    if (idx < 0 || size_t(idx) >= WxContactLists.size()) return;
    pSelfContact = nullptr;
    // A single entry in lstLsmFiles selects the newer readers for contacts and chats together; the
    // two generations are never mixed within an account.
    const bool newer = !account.lstLsmFiles.empty();
    const auto& contacts = newer ? m_parsers.wxContactsNew : m_parsers.wxContactsOld;
    const auto& chats = newer ? m_parsers.wxChatNew : m_parsers.wxChatOld;
    // The contact reader runs even when only chats are asked: the chat readers need the contacts.
    if (contacts) RunGuarded("WeChat contacts", [&] { contacts(*this, idx); });
    // The session stays null when no maker is registered or when making it runs out of memory, so
    // a chat reader must cope with a null session.
    std::unique_ptr<IWxSession> session;
    if (m_parsers.wxSession) RunGuarded("WeChat sessions", [&] { session = m_parsers.wxSession(*this, idx); });
    if (Asked(Bit(ScanCategory::WxSms)) && chats) RunGuarded("WeChat chats", [&] { chats(*this, session.get(), idx); });
    session.reset();
    // The sink must take what it needs during this call, since the lists are emptied right after
    // the reports. The index is reset together with its list so that no lookup answers from
    // removed contacts, and pSelfContact is dropped for the same reason.
    if (Asked(Bit(ScanCategory::WxAddressBook))) Report(Bit(ScanCategory::WxAddressBook), &WxContactLists[idx]);
    if (Asked(Bit(ScanCategory::WxSms))) Report(Bit(ScanCategory::WxSms), &WxChatLists[idx]);
    WxChatLists[idx].Clear();
    WxContactLists[idx].Clear();
    WxMemberContactList.Clear();
    m_wxContactIndexes[idx].Reset();
    pSelfContact = nullptr;
}

// ---- lookups ------------------------------------------------------------------------------

std::optional<std::string> CScanManager::FindContactName(std::string_view address) {
    if (address.empty()) return std::nullopt;
    const ContactNode* node = m_contactNames.Find(ContactList, address);
    if (!node) return std::nullopt;
    // A contact without a name gives an empty string, which is different from nullopt for no
    // contact at all.
    return node->sName;
}

ScanNodeList<WxContactNode>* CScanManager::WxContactsOf(int32_t nAccountIndex) {
    if (nAccountIndex < 0 || size_t(nAccountIndex) >= WxContactLists.size()) return nullptr;
    return &WxContactLists[nAccountIndex];
}

WxContactNode* CScanManager::FindWxContact(std::string_view userName, int32_t nAccountIndex) {
    if (userName.empty()) return nullptr;
    ScanNodeList<WxContactNode>* list = WxContactsOf(nAccountIndex);
    if (!list) return nullptr;
    return m_wxContactIndexes[nAccountIndex].Find(*list, userName);
}

// No check is made for an existing contact: a second call with the same name adds a second node.
// Callers that want one node per name have to ask FindWxContact first.
WxContactNode* CScanManager::AddWxContact(int32_t eType, std::string_view userName, int32_t nAccountIndex) {
    if (userName.empty()) return nullptr;
    ScanNodeList<WxContactNode>* list = WxContactsOf(nAccountIndex);
    if (!list) return nullptr;
    auto node = std::make_unique<WxContactNode>();
    node->bDelete = 1;
    node->eType = eType;
    node->nAccountIndex = nAccountIndex;
    node->sUserName = std::string(userName);
    // The marker counts anywhere in the name, not only at its end.
    if (userName.find(kOpenImMarker) != std::string_view::npos) return list->PushBack(std::move(node));
    return list->PushFront(std::move(node));
}

WxContactNode* CScanManager::AddUnknownContact(int32_t nAccountIndex) {
    auto node = std::make_unique<WxContactNode>();
    node->bDelete = 1;
    node->eType = kWxContactPlaceholder;
    node->nAccountIndex = nAccountIndex;
    // The number is taken before the node is added, so the first placeholder is "未知0" and the next
    // "未知1". The list is not emptied between accounts, so the numbering runs on across them, and
    // FindWxContact does not see these contacts.
    node->sRemarkName = std::string(kUnknownContactPrefix) + std::to_string(UnknownWxContactList.nCount());
    return UnknownWxContactList.PushBack(std::move(node));
}

const WxAccountRecord* CScanManager::FindWxAccount(int32_t nIndex) const {
    if (!pWxAccountList) return nullptr;
    // Accounts are matched by their nIndex, not by their position, and null entries are passed
    // over.
    for (const auto& account : *pWxAccountList)
        if (account && account->nIndex == nIndex) return account.get();
    return nullptr;
}

const WaStoreRecord* CScanManager::FindWaStore(int32_t nIndex) const {
    if (!pWaStoreList) return nullptr;
    for (const auto& store : *pWaStoreList)
        if (store && store->nIndex == nIndex) return store.get();
    return nullptr;
}

std::shared_ptr<const IResourceLookup> CScanManager::MakeResourceLookup() const {
    if (!pFileParser) return nullptr;
    return std::make_shared<ScanResourceLookup>(*pFileParser, nIosMajor, m_resolver);
}

// ---- files ----------------------------------------------------------------------------------

std::string CScanManager::BackupFilePath(std::string_view location) const {
    if (location.empty() || !m_resolver) return {};
    return m_resolver->Resolve(location).value_or(std::string());
}

std::string CScanManager::OpenDatabasePath(int nGroup, std::string_view devicePath) {
    if (!pFileParser || devicePath.empty()) return {};
    std::string location;
    if (!pFileParser->FindBackupFile(nGroup, devicePath, location)) return {};
    // The group number is part of the key, so the same device path in two groups gets two copies:
    // group 2 with "a/b.db" gives "2:a/b.db".
    const std::string key = std::to_string(nGroup) + ":" + std::string(devicePath);
    return OpenDatabasePathAt(key, location, Companion(nGroup, devicePath, "-wal"),
                              Companion(nGroup, devicePath, "-shm"));
}

std::string CScanManager::OpenDatabasePathAt(std::string_view key, std::string_view location,
                                             std::string_view walLocation, std::string_view shmLocation) {
    const std::string database = BackupFilePath(location);
    if (database.empty()) return {};
    const std::string wal = walLocation.empty() ? std::string() : BackupFilePath(walLocation);
    // No log in the manifest, or one whose file is not in the backup, means nothing to fold in, so
    // the backed-up file is opened directly.
    if (wal.empty()) return database;

    // A database opened again under the same key gets the copy already made.
    for (const auto& [copied, path] : m_databaseCopies)
        if (copied == key) return path;
    const std::filesystem::path folder = WorkFolder();
    std::optional<std::string> copy;
    if (!folder.empty()) {
        const WalDatabaseFiles files{
            database, wal, shmLocation.empty() ? std::string() : BackupFilePath(shmLocation), sBackupRoot, &bStop};
        // The parsers carve the copy: the page versions the fold overwrites are kept for them.
        copy = CopyDatabaseWithWal(files, folder, "db-" + std::to_string(m_databaseCopies.size() + 1) + ".sqlite",
                                   OlderPages::Keep);
    }
    // A failed copy is not recorded, so the next call for this key tries again under the same
    // number: with one copy made, that is "db-2.sqlite" both times.
    if (!copy) {
        // Still readable without its log; only the rows committed to the log are missed.
        EngineLog("cannot copy a database with its log into the work folder; reading it without the log");
        return database;
    }
    m_databaseCopies.emplace_back(std::string(key), *copy);
    return *copy;
}

// Only called once OpenDatabasePath has checked pFileParser. An empty result is the normal case of
// a database without that companion, and OpenDatabasePathAt takes it as absent.
std::string CScanManager::Companion(int nGroup, std::string_view devicePath, std::string_view suffix) const {
    std::string location;
    if (!pFileParser->FindBackupFile(nGroup, std::string(devicePath) + std::string(suffix), location)) return {};
    return location;
}
