// BackupFileGroup: the manifest reader's grouping of backup files by the kind of data the
// scan looks for. Plain numbers shared by the manifest reader and every parser.
#pragma once

enum BackupFileGroup : int {
    kGroupMessages = 1,
    kGroupAddressBook = 2,
    kGroupCallHistory = 3,
    kGroupNotes = 4,
    kGroupSafari = 5,
    kGroupCalendar = 6,
    kGroupCalendarReminders = 7,
    kGroupMedia = 8,
    kGroupWeChat = 9,
    kGroupWhatsApp = 10,
};

constexpr int kFirstBackupFileGroup = kGroupMessages;
constexpr int kLastBackupFileGroup = kGroupWhatsApp;
