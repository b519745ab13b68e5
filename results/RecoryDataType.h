// RecoryDataType: the data-kind ids of the results page. Kinds 0 to 16 each have one category
// view (and one sidebar row when chosen); 17 is the empty and finished page; 101 to 103 are the
// sidebar's group heads, which have no view. Constant data; any thread.
#pragma once

#include <QtGlobal>

namespace RecoryDataType {
inline constexpr qint64 Photo = 0;
inline constexpr qint64 Video = 1;
inline constexpr qint64 SMSAttachment = 2;
inline constexpr qint64 MemoAttachment = 3;  // attachments of notes
inline constexpr qint64 Music = 4;           // voice memos
inline constexpr qint64 SMS = 5;
inline constexpr qint64 CallLog = 6;
inline constexpr qint64 Contact = 7;
inline constexpr qint64 Bookmarks = 8;
inline constexpr qint64 Reminders = 9;  // shown by NSRecoryMemoView
inline constexpr qint64 Memo = 10;      // notes, shown by NSRecoryRemindersView
inline constexpr qint64 Calendar = 11;
inline constexpr qint64 WXAddressBook = 12;
inline constexpr qint64 WXChat = 13;
inline constexpr qint64 WXAttachment = 14;
inline constexpr qint64 WhatsApp = 15;
inline constexpr qint64 WhatsAppAttachment = 16;
inline constexpr qint64 Null = 17;  // the empty and finished page

inline constexpr int kKindCount = 17;  // category views 0 .. 16

inline constexpr qint64 GroupPersonal = 101;  // kinds 5 .. 11
inline constexpr qint64 GroupMedia = 102;     // kinds 0 .. 4
inline constexpr qint64 GroupApps = 103;      // kinds 12 .. 16

inline constexpr bool IsKind(qint64 id) { return id >= 0 && id < kKindCount; }
inline constexpr bool IsGroupHead(qint64 id) { return id >= GroupPersonal && id <= GroupApps; }
// Kinds whose view has a show-deleted-only filter.
inline constexpr bool HasShowDelete(qint64 id) { return id >= SMS && id <= WXChat; }
// The group head of a kind; 0 for anything that is not a kind.
inline constexpr qint64 GroupOf(qint64 kind) {
    if (kind >= SMS && kind <= Calendar) return GroupPersonal;
    if (kind >= Photo && kind <= Music) return GroupMedia;
    if (kind >= WXAddressBook && kind <= WhatsAppAttachment) return GroupApps;
    return 0;
}
}  // namespace RecoryDataType
