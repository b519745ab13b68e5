// WxMessageRow: one live or carved row of a WeChat chat table that became a candidate message:
// the numbers the duplicate test needs and the two texts the message is built from. A value;
// the chat-table reader owns it while it builds the message. Scan worker only.
#pragma once

#include <cstdint>
#include <string>

struct WxMessageRow {
    uint8_t bDelete = 0;     // 0 live, 1 carved
    uint32_t nPage = 0;      // the page a carved row was found on; 0 for live rows
    int32_t nMesLocalID = 0;
    int64_t nMesSvrID = 0;
    int64_t lCreateTime = 0; // Unix seconds
    int32_t nType = 0;
    int32_t nDes = 0;        // 0 sent by the owner, 1 received
    std::string sMessage;
    std::string sTableName;
};
