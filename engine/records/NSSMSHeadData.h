// NSSMSHeadData: one message conversation (one address) with its messages. A plain property
// holder filled by the result delivery on the scan worker; read-only after hand-over. The
// messages are shared with nobody else: the conversation owns the list.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include "NSSMSData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NSSMSHeadData {
    bool bDelete = false;   // at least one message is deleted
    int32_t nHandleId = 0;  // handle id in the newer message database, 0 in the older layout
    std::string Phone;      // the address, or the numbered placeholder for an empty one
    std::string Name;       // contact name of the address; empty when none
    // Deleted messages first, then live ones, each group newest first; a new conversation
    // starts with an empty list.
    std::vector<std::shared_ptr<NSSMSData>> SMSDataList;
};
