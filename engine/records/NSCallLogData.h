// NSCallLogData: one call of the call history. A plain property holder filled by the result
// delivery on the scan worker; read-only after hand-over, so no member needs guarding.
#pragma once

#include <cstdint>
#include <string>

struct NSCallLogData {
    bool bDelete = false;   // carved from free space
    int32_t nType = 0;      // 1 outgoing, 0 received
    int64_t lDataTime = 0;  // Unix seconds
    int64_t lDuration = 0;  // seconds
    std::string Name;       // contact name of the number; empty when none
    std::string Phone;      // the other party's number; empty when none
};
