// WxAccountDiscovery: finds the WeChat accounts and WhatsApp stores among the manifest's
// WeChat and WhatsApp groups. An account is a folder holding "DB/MM.sqlite" whose settings come
// from its "mmsetting.archive" or, failing that, from the MMKV settings file of the user name
// whose MD5 the folder path contains; its record lists the backup locations of its databases,
// session files and chat record files. Pure functions over the group lists; the scan worker
// calls them through the manifest reader before any parser reads the accounts. A stop request
// ends a discovery between two files it reads and within the walk of a settings archive; the
// accounts found so far are given.
#pragma once

#include "BackupFileResolver.h"
#include "IFileParser.h"

#include <functional>
#include <string>

struct WxDiscoverySource {
    const BackupFileList& group;          // the WeChat (or WhatsApp) group, manifest order
    int nIosMajor = 0;
    const BackupFileResolver* resolver;   // the backup folder; null: no file can be read
    std::function<bool()> stopRequested = {};  // may be empty: never stops
};

// Fresh account records numbered 0..n-1 in list order.
WxAccountList DiscoverWxAccounts(const WxDiscoverySource& source);
// Fresh store records, one per "ChatStorage.sqlite", each of index 0.
WaStoreList DiscoverWaStores(const WxDiscoverySource& source);
