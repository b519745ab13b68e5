// NSRemindersData: one note (see NSMemoData for the crosswise names). A plain property holder
// filled by the result delivery on the scan worker; read-only after hand-over.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include <cstdint>
#include <string>

struct NSRemindersData {
    bool bDelete = false;   // carved from free space
    std::string Title;      // the delivery stores the note's whole text here, as in Content
    std::string Content;    // the note's whole text
    int64_t lDataTime = 0;  // Unix seconds
};
