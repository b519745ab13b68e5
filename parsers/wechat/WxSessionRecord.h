// WxSessionRecord: the last message of one WeChat session file, with the conversation's contact
// and the contact of the message's author. Owned by the account's CWxSession until a chat
// reader's final merge takes and frees it; the contacts belong to the engine's lists. Scan
// worker only.
#pragma once

#include "ScanNodes.h"

#include <cstdint>
#include <string>

struct WxSessionRecord {
    int32_t nMarker = 1;
    int64_t lTime = 0;              // Unix seconds of the last message
    std::string sUserName;          // the author (for a group: the member)
    std::string sSecondText;        // field 9 of the message block, kept but unused
    std::string sMessage;           // the message XML or plain text
    WxContactNode* pSessionContact = nullptr;  // the conversation's partner
    WxContactNode* pUserContact = nullptr;     // the author, found or added
};
