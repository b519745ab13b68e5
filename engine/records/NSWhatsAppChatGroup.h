// NSWhatsAppChatGroup: one WhatsApp chat with its messages. Filled by the result delivery on
// the scan worker and read-only after hand-over, except bSelect, the chat view's tick mark,
// which only the interface writes, on the main thread.
// Members are plain, unguarded: after hand-over only the main thread writes, and only that field.
#pragma once

#include "NSWhatsAppChatModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NSWhatsAppChatGroup {
    bool bDelete = false;   // holds at least one deleted message
    bool bSelect = false;   // ticked for saving
    bool bFilter = false;   // the scan always leaves it false
    int64_t eType = 0;      // session kind: 1 group, 0 other, 2 placeholder for a missing session
    int64_t nChatID = 0;    // row id of the session in the store
    std::string sNumber;    // contact JID
    std::string sNickname;  // display name
    std::string DateTime;   // DateTime of the last message added
    std::vector<std::shared_ptr<NSWhatsAppChatModel>> ChatModelList;

    void AddChatModel(std::shared_ptr<NSWhatsAppChatModel> message) {
        ChatModelList.push_back(std::move(message));
    }
    int64_t ChatModelNum() const { return static_cast<int64_t>(ChatModelList.size()); }
};
