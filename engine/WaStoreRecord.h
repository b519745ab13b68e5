// WaStoreRecord: one WhatsApp chat store found in a backup. Owned by the manifest reader's
// store list; filled on the scan worker before any parser reads it, read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct WaStoreRecord {
    int32_t nIndex = 0;      // 0 for every store
    std::string sFolder;     // device path of the folder holding the store, with its closing "/"
    std::string sStoreFile;  // backup location of ChatStorage.sqlite
};

using WaStoreList = std::vector<std::shared_ptr<WaStoreRecord>>;
