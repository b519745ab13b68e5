// NSSMSData: one message of a message conversation. A plain property holder: the result
// delivery fills it on the scan worker before hand-over; afterwards it is read-only on any
// thread, so no member needs guarding.
#pragma once

#include <cstdint>
#include <string>

struct NSSMSData {
    // strftime form of Time: local date and time "yyyy/MM/dd HH:mm:ss".
    static constexpr const char* kTimeFormat = "%Y/%m/%d %H:%M:%S";

    bool bDelete = false;    // carved from free space
    int32_t nType = 0;       // 1 sent by the phone's owner, 0 received
    int64_t lDataTime = 0;   // Unix seconds
    std::string Content;     // the message text, never empty in a delivered record
    std::string Time;        // lDataTime formatted with kTimeFormat
    int64_t Alignment = 0;   // 1 when nType is not 0 (drawn on the owner's side), else 0
};
