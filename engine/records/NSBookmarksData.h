// NSBookmarksData: one browser bookmark. A plain property holder filled by the result
// delivery on the scan worker; read-only after hand-over.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include <string>

struct NSBookmarksData {
    bool bDelete = false;   // carved from free space
    std::string BookMarks;  // title, never empty in a delivered record
    std::string Address;    // URL, never empty in a delivered record
};
