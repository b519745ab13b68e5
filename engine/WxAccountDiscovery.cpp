/*
 * Turns a manifest group into account and store records by matching device paths, opening only
 * settings files. DiscoverWxAccounts gathers the MMKV candidates first, since a folder without a
 * settings archive is matched against their MD5s. It then pairs each main database with its
 * settings, and finally walks the group again for every accepted account to fill in the file
 * locations. DiscoverWaStores works from paths alone and does not poll for a stop.
 */
#include "WxAccountDiscovery.h"

#include "BackupFileAccess.h"
#include "MD5_CTX.h"
#include "WxAccountSettings.h"

#include <string_view>

namespace {

constexpr std::string_view kMainDbSuffix = "/DB/MM.sqlite";
constexpr std::string_view kSettingsName = "/mmsetting.archive";
constexpr std::string_view kMmkvMarker = "MMappedKV/mmsetting.archive.";
constexpr std::string_view kWaStoreName = "ChatStorage.sqlite";
constexpr uintmax_t kMaxMmkvBytes = 64u << 20;

// The first occurrence of `part` ends exactly at the end of `path`.
bool FirstOccurrenceEndsAtEnd(std::string_view path, std::string_view part) {
    // A path holding the part twice is refused although it ends with it: in
    // "a/DB/MM.sqlite/DB/MM.sqlite" the 13-character suffix is first found at 1, and 1 + 13 is not
    // the size, 27.
    const size_t at = path.find(part);
    return at != std::string_view::npos && at + part.size() == path.size();
}

// An empty result covers both a missing resolver and a location that does not resolve, so callers
// test only for emptiness.
std::string RealPath(const WxDiscoverySource& source, const std::string& location) {
    if (!source.resolver) return {};
    return source.resolver->Resolve(location).value_or(std::string());
}

// The backup folder, in which every file read here is checked once it is open; empty without one.
std::filesystem::path BackupFolder(const WxDiscoverySource& source) {
    return source.resolver ? source.resolver->Folder() : std::filesystem::path();
}

bool Stopped(const WxDiscoverySource& source) { return source.stopRequested && source.stopRequested(); }

// The accounts described by the MMKV settings files (only their names and user-name MD5 are used).
std::vector<WxAccountRecord> ReadMmkvAccounts(const WxDiscoverySource& source) {
    std::vector<WxAccountRecord> accounts;
    for (const BackupFileRecord* record : source.group) {
        const std::string_view path = record->DevicePath();
        const size_t at = path.find(kMmkvMarker);
        if (at == std::string_view::npos) continue;
        // Polled only for paths with the marker, just ahead of a possible file read.
        if (Stopped(source)) break;
        const std::string_view key = path.substr(at + kMmkvMarker.size());
        // A companion file (with its own extension) or a file of no user is no account.
        if (key.empty() || key.find('.') != std::string_view::npos || key.find("(null)") != std::string_view::npos)
            continue;
        MmkvAccountValues values;
        const std::string real = RealPath(source, record->Location(source.nIosMajor));
        if (!real.empty()) {
            if (const auto bytes = ReadRegularFile(real, kMaxMmkvBytes, nullptr, BackupFolder(source));
                bytes && !bytes->empty())
                values = ScanMmkvSettings(*bytes, key);
        }
        // A file that cannot be read still makes a candidate: the user name comes from the path,
        // the id falls back to it, and the nick name and avatar stay empty.
        WxAccountRecord& account = accounts.emplace_back();
        account.sUserName = std::string(key);
        account.sWxId = values.sWxId.empty() ? std::string(key) : values.sWxId;
        account.sNickName = values.sNickName;
        account.sHeadUrl = values.sHeadUrl;
        account.sUserNameMd5 = Md5Hex(key);
    }
    return accounts;
}

// Gives the first match in manifest order, still owned by the group, or null.
const BackupFileRecord* FindRecord(const BackupFileList& group, std::string_view devicePath) {
    for (const BackupFileRecord* record : group)
        if (record->DevicePath() == devicePath) return record;
    return nullptr;
}

// The rest of `path` after `prefix`, when path begins with it.
std::optional<std::string_view> After(std::string_view path, std::string_view prefix) {
    // A path equal to the prefix gives an engaged, empty rest; only a different beginning gives
    // nullopt.
    if (!path.starts_with(prefix)) return std::nullopt;
    return path.substr(prefix.size());
}

// Lists the account's databases and files (all in manifest order).
void CollectAccountFiles(const WxDiscoverySource& source, WxAccountRecord& account) {
    const std::string& f = account.sFolder;
    const std::string sessionData = f + "/session/data/", lsmData = f + "/session/lsm_data/";
    const std::string contactDb = f + "/DB/WCDB_Contact.sqlite", ftsDb = f + "/fts/fts_message.db";
    const std::string messageDb = f + "/DB/message_", brandDb = f + "/Brand/BrandMsg";
    for (const BackupFileRecord* record : source.group) {
        const std::string_view path = record->DevicePath();
        // A coarse filter: folder "x/ab" also lets "x/abc/DB/message_1.sqlite" through, but every
        // prefix tested below continues with "/" after the folder, so a sibling's files match none
        // of them.
        if (!path.starts_with(f)) continue;
        auto location = [&] { return record->Location(source.nIosMajor); };
        if (auto rest = After(path, sessionData)) {
            // The dot is looked for in the whole rest, subfolders included: "ab/cd" is kept,
            // "ab/cd.tmp" is dropped.
            if (rest->find('.') == std::string_view::npos) account.lstSessionFiles.push_back(location());
        } else if (auto lsm = After(path, lsmData)) {
            if (lsm->find('.') == std::string_view::npos) account.lstLsmFiles.push_back(location());
        } else if (path == contactDb) {
            // The first record wins here and for the search database, unlike the brand store
            // below.
            if (account.sContactDb.empty()) account.sContactDb = location();
        } else if (path == ftsDb) {
            if (account.sFtsDb.empty()) account.sFtsDb = location();
        } else if (path.starts_with(messageDb) && path.ends_with(".sqlite")) {
            // The test of the ending keeps companions such as "message_1.sqlite-wal" out of the
            // list.
            account.lstMessageDbs.push_back(location());
        } else if (path.starts_with(brandDb) && path.ends_with(".db")) {
            account.sBrandDb = location();  // the last one wins
        }
    }
}

}  // namespace

WxAccountList DiscoverWxAccounts(const WxDiscoverySource& source) {
    const std::vector<WxAccountRecord> mmkv = ReadMmkvAccounts(source);
    WxAccountList accounts;
    for (const BackupFileRecord* record : source.group) {
        const std::string_view path = record->DevicePath();
        if (path.size() < kMainDbSuffix.size() || !FirstOccurrenceEndsAtEnd(path, kMainDbSuffix)) continue;
        if (Stopped(source)) break;
        auto account = std::make_shared<WxAccountRecord>();
        // Taken from the list's size before the push, so folders skipped below leave no gap in the
        // numbering.
        account->nIndex = int32_t(accounts.size());
        // The suffix brings its own slash: "x/DB/MM.sqlite" gives "x", and later paths are built
        // by appending "/...".
        account->sFolder = std::string(path.substr(0, path.size() - kMainDbSuffix.size()));
        if (const BackupFileRecord* settings = FindRecord(source.group, account->sFolder + std::string(kSettingsName))) {
            const std::string location = settings->Location(source.nIosMajor);
            std::string real = RealPath(source, location);
            // An unresolved location is still handed on as a path; if nothing can be read there,
            // the values come back empty and the account stays listed without names.
            if (real.empty()) real = (source.resolver ? source.resolver->Folder().string() + "/" : std::string()) + location;
            const auto values = ReadWxAccountSettings(real, BackupFolder(source), source.stopRequested);
            // Null means the path was not valid UTF-8. The folder is then dropped; the MMKV
            // candidates are not tried once a settings archive is listed.
            if (!values) continue;
            account->sWxId = values->sUserName;
            account->sUserName = values->sUserName;
            account->sNickName = values->sNickName;
            account->sHeadUrl = values->sHeadUrl;
        } else {
            const WxAccountRecord* match = nullptr;
            for (const WxAccountRecord& m : mmkv) {
                // The first candidate whose MD5 text occurs anywhere in the folder path is taken.
                // The pointer stays valid because the candidate list is const and outlives the
                // loop.
                if (account->sFolder.find(m.sUserNameMd5) != std::string::npos) {
                    match = &m;
                    break;
                }
            }
            // Without settings from either source the folder yields no account, even though its
            // main database exists.
            if (!match) continue;
            account->sWxId = match->sWxId;
            account->sUserName = match->sUserName;
            account->sNickName = match->sNickName;
            account->sHeadUrl = match->sHeadUrl;
        }
        account->sMainDb = record->Location(source.nIosMajor);
        accounts.push_back(std::move(account));
    }
    for (auto& account : accounts) {
        // Accounts not reached before a stop keep their names and main database, but their file
        // lists stay empty.
        if (Stopped(source)) break;
        CollectAccountFiles(source, *account);
    }
    return accounts;
}

WaStoreList DiscoverWaStores(const WxDiscoverySource& source) {
    WaStoreList stores;
    for (const BackupFileRecord* record : source.group) {
        const std::string_view path = record->DevicePath();
        if (path.size() <= 17 || !FirstOccurrenceEndsAtEnd(path, kWaStoreName)) continue;
        auto store = std::make_shared<WaStoreRecord>();
        store->nIndex = 0;
        // The store name has no leading slash, so the folder keeps its closing one:
        // "a/ChatStorage.sqlite" gives "a/", and a bare file name gives an empty folder.
        store->sFolder = std::string(path.substr(0, path.size() - kWaStoreName.size()));
        store->sStoreFile = record->Location(source.nIosMajor);
        stores.push_back(std::move(store));
    }
    return stores;
}
