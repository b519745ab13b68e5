// NSWhatsAppAccount: one WhatsApp store, root of its chats tree. Filled by the result delivery
// on the scan worker and read-only after hand-over. It holds the resource lookup of its scan,
// which the delivery gives every message of the store.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include "IResourceLookup.h"
#include "NSWhatsAppChatGroup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NSWhatsAppAccount {
    std::string sRoot;         // store folder as a device path, ending with "/"
    std::string sDBFile;       // the store file's location in the backup; nothing reads it
    int32_t AccountIndex = 0;  // always 0
    std::vector<std::shared_ptr<NSWhatsAppChatGroup>> ChatGroupList;  // chats with messages
    std::shared_ptr<const IResourceLookup> Resources;

    void AddChatGroup(std::shared_ptr<NSWhatsAppChatGroup> group) {
        ChatGroupList.push_back(std::move(group));
    }
};
