// NSContactData: one contact (one phone number of a person). A plain property holder filled
// by the result delivery on the scan worker; read-only after hand-over. The contact's picture
// is kept as the path of its file; decoding and scaling it is the interface's work.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include <cstdint>
#include <string>

struct NSContactData {
    bool bDelete = false;   // carved from free space
    int32_t nRecordId = 0;  // nothing sets or reads it
    std::string Name;       // empty when none
    std::string Phone;      // empty when none
    std::string Email;      // empty when none
    // File of the contact's picture in the scan's work folder; empty when it has none. The
    // interface makes the shown image from it (scaled to a height of 106, aspect kept).
    std::string ImagePath;
};
