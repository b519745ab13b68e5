// PhoneDataDelivery: turns the engine's media and phone-data result lists into the record
// collections that the interface receives: files (one array, or pictures and other media for
// attachments), message conversations by address, calls, contacts, bookmarks, reminders,
// notes and calendar events. The lists are only read. Runs on the scan worker; the pause
// point, when given, is passed before each node of a database kind.
#pragma once

#include "DeliveredResults.h"
#include "DeliveryHooks.h"
#include "ScanNodes.h"

#include <string>

// One NSDeletedFile per node, in node order, its times the local midnight of the node's day
// (LocalMidnights). A null list gives an empty collection.
RecordList<NSDeletedFile> FileRecords(const ScanNodeList<MediaFileNode>* list, const std::string& backupPath);

struct AttachmentRecords {
    RecordList<NSDeletedFile> pictures;  // nodes of the photo class
    RecordList<NSDeletedFile> media;     // every other node
};
AttachmentRecords SplitAttachments(const ScanNodeList<MediaFileNode>* list, const std::string& backupPath);

// Conversations keyed by address; empty or unreadable addresses get "<Unknown>_1", "_2", ...
// (numbered afresh in every call). Messages without text are dropped, and so is a conversation
// left without messages.
SmsDictionary SmsConversations(const ScanNodeList<SmsThreadNode>* list, const PausePoint& pause);

RecordList<NSCallLogData> CallRecords(const ScanNodeList<CallRecordNode>* list, const PausePoint& pause);
RecordList<NSContactData> ContactRecords(const ScanNodeList<ContactNode>* list, const PausePoint& pause);
// Bookmarks without title or URL are left out.
RecordList<NSBookmarksData> BookmarkRecords(const ScanNodeList<BookmarkNode>* list, const PausePoint& pause);
// Reminders whose title, notes, list and location are all empty are left out.
RecordList<NSMemoData> ReminderRecords(const ScanNodeList<ReminderNode>* list, const PausePoint& pause);
// Notes without text are left out.
RecordList<NSRemindersData> NoteRecords(const ScanNodeList<NoteNode>* list, const PausePoint& pause);
RecordList<NSCalendarData> CalendarRecords(const ScanNodeList<CalendarEventNode>* list, const PausePoint& pause);
