// NSMemoData: one reminder (the name runs crosswise to the content throughout the program:
// reminders are NSMemoData, notes are NSRemindersData). A plain property holder filled by the
// result delivery on the scan worker; read-only after hand-over.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include <cstdint>
#include <string>

struct NSMemoData {
    bool bDelete = false;   // carved from free space
    std::string Title;      // empty when none
    std::string Type;       // name of the list that holds it; empty when none
    std::string Content;    // the reminder's notes; empty when none
    std::string Location;   // title of its location; empty when none
    bool bComplete = false;
    int32_t nPriority = 0;  // nothing sets or reads it
    int64_t lDataTime = 0;  // Unix seconds
};
