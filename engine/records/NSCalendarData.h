// NSCalendarData: one calendar event. A plain property holder filled by the result delivery
// on the scan worker; read-only after hand-over.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include <cstdint>
#include <string>

struct NSCalendarData {
    bool bDelete = false;     // carved from free space
    std::string Title;        // empty when none
    std::string addres;       // location text; empty when none
    std::string Content;      // description; empty when none
    int64_t lStartTime = 0;   // Unix seconds
    int64_t lEndTime = 0;     // Unix seconds
    int64_t nLocationId = 0;  // nothing sets or reads it
};
