/*
 * Defines the data kinds and their panels as static arrays handed out by reference. Membership is
 * stated twice, in a row's panel number and in a panel's id list, so moving a kind means changing
 * both.
 */
#include "DataKindTable.h"

const std::array<DataKindRow, kDataKindRows>& DataKindTable() {
    // Rows must stay in id order, so that id 7 is found at index 7. Too few rows would still
    // compile and leave null texts at the end.
    static const std::array<DataKindRow, kDataKindRows> kRows = {{
        {0, "DataTypePhoto", 2, "photo_logo"},
        {1, "DataTypeVideo", 2, "video_logo"},
        {2, "DataTypeSmsAttach", 2, "SMSAttachment_logo"},
        {3, "DataTypeMemoAttach", 2, "MemoAttachment_logo"},
        {4, "DataTypeVoiceMemo", 2, "VoiceAttachment_logo"},
        {5, "DataTypeSms", 1, "sms_logo"},
        {6, "DataTypeCallHistory", 1, "CallLog_logo"},
        {7, "DataTypeAddressBook", 1, "addressbook_logo"},
        {8, "DataTypeBookMark", 1, "bookmarks_logo"},
        {9, "DataTypeReminder", 1, "Reminders_logo"},
        {10, "DataTypeMemo", 1, "Memo_logo"},
        {11, "DataTypeCalendar", 1, "Calendar_logo"},
        {12, "DataTypeWxAddressBook", 3, "WxAddressBookType"},
        {13, "DataTypeWxSms", 3, "WxChatRecordType"},
        {14, "DataTypeWxAttach", 3, "WxAttachmentType"},
        {15, "DataTypeWaSms", 3, "WhatsAppLogo"},
        {16, "DataTypeWaSmsAttach", 3, "WhatsAppAttachment"},
    }};
    return kRows;
}

const std::array<DataKindPanel, 3>& DataKindPanels() {
    // Static because each panel's rowOrder is a span that only points at these ids and is used
    // after the return.
    static constexpr int kCommon[] = {5, 6, 7, 8, 9, 10, 11};
    static constexpr int kPhotoVideo[] = {0, 1, 2, 3, 4};
    static constexpr int kApps[] = {12, 13, 14, 15, 16};
    static const std::array<DataKindPanel, 3> kPanels = {{
        {1, "DataTypeGroup1", 101, kCommon},
        {2, "DataTypeGroup2", 102, kPhotoVideo},
        {3, "DataTypeGroup3", 103, kApps},
    }};
    return kPanels;
}
