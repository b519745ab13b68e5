/*
 * Copies the fields of scan result nodes into newly allocated shared records. Calls, contacts,
 * bookmarks, reminders, notes and calendar events go through ConvertEach, to which each caller
 * gives a small function that fills one record or returns null to drop the node. FileRecords uses
 * the same loop without a pause point. SplitAttachments and SmsConversations loop for themselves,
 * the first because it fills two collections, the second because several threads can end in one
 * conversation.
 */
#include "PhoneDataDelivery.h"

#include "LocalMidnights.h"
#include "LocalizedText.h"
#include "StoredText.h"
#include "TextHelpers.h"

namespace {

// Converts every node with make (which may give null to leave the node out), passing the
// pause point before each node when one is given.
template <typename Record, typename Node, typename Make>
RecordList<Record> ConvertEach(const ScanNodeList<Node>* list, const PausePoint& pause, Make make) {
    RecordList<Record> out;
    if (!list) return out;
    // The count is taken before any node is left out, so it is an upper bound and the vector may
    // end shorter.
    out.reserve(size_t(list->nCount()));
    for (const Node& node : *list) {
        // An empty pause point, such as the {} from FileRecords, tests false and is skipped.
        if (pause) pause();
        if (auto record = make(node)) out.push_back(std::move(record));
    }
    return out;
}

std::shared_ptr<NSDeletedFile> FileRecord(const MediaFileNode& node, const std::string& backupPath,
                                          LocalMidnights& days) {
    auto file = std::make_shared<NSDeletedFile>();
    file->BackUpPath = backupPath;
    const int64_t day = days.Of(node.sDay);
    // The node gives only a day, so all three times get the same value.
    file->mtime = file->atime = file->ctime = day;
    file->FileName = node.sFileName;
    file->Suffix = NSDeletedFile::SuffixFor(node.sFileName);
    // The node's location string is stored as it is; no digest is computed here.
    file->SHA1 = node.sLocation;
    return file;
}

}  // namespace

RecordList<NSDeletedFile> FileRecords(const ScanNodeList<MediaFileNode>* list, const std::string& backupPath) {
    LocalMidnights days;
    return ConvertEach<NSDeletedFile>(list, {},
                                      [&](const MediaFileNode& n) { return FileRecord(n, backupPath, days); });
}

AttachmentRecords SplitAttachments(const ScanNodeList<MediaFileNode>* list, const std::string& backupPath) {
    AttachmentRecords out;
    if (!list) return out;
    LocalMidnights days;
    // Each collection keeps the list's order: file types 0, 3, 0 give two pictures and one other
    // file.
    for (const MediaFileNode& node : *list)
        (node.eFileType == 0 ? out.pictures : out.media).push_back(FileRecord(node, backupPath, days));
    return out;
}

SmsDictionary SmsConversations(const ScanNodeList<SmsThreadNode>* list, const PausePoint& pause) {
    SmsDictionary out;
    if (!list) return out;
    int unknown = 1;
    for (const SmsThreadNode& thread : *list) {
        if (pause) pause();
        std::string key;
        if (!thread.sAddress.empty() && IsValidUtf8(thread.sAddress)) {
            key = thread.sAddress;
        } else {
            // The number is used up even if the thread is dropped below for having no text. With
            // two threads lacking an address, the first of them empty, the result holds only the
            // key ending in "_2".
            key = LocalizedText("Unknown") + "_" + std::to_string(unknown);
            ++unknown;
        }
        // A later conversation with the same address adds to the first one's head.
        auto found = out.find(key);
        // Name, handle and deleted flag come from the first thread that kept a message under this
        // key; later threads add only messages, appended without sorting by time.
        std::shared_ptr<NSSMSHeadData> head = found != out.end() ? found->second : nullptr;
        if (!head) {
            head = std::make_shared<NSSMSHeadData>();
            head->Phone = key;
            head->Name = thread.sName;
            head->nHandleId = thread.nHandleId;
            head->bDelete = thread.bDelete != 0;
        }
        for (const SmsMessageNode& message : thread.MessageList) {
            std::string text = TextFromStoredBytes(message.sText);
            if (text.empty()) continue;
            auto data = std::make_shared<NSSMSData>();
            data->Content = std::move(text);
            data->nType = message.nType;
            data->bDelete = message.bDelete != 0;
            data->lDataTime = message.lDataTime;
            // Any type other than 0 gets alignment 1.
            data->Alignment = message.nType != 0 ? 1 : 0;
            data->Time = FormatLocalTime(message.lDataTime, NSSMSData::kTimeFormat);
            head->SMSDataList.push_back(std::move(data));
        }
        // The head enters the map only here, so a thread without usable messages leaves no key
        // behind. For a head found earlier this stores the same pointer again.
        if (!head->SMSDataList.empty()) out[key] = head;
    }
    return out;
}

RecordList<NSCallLogData> CallRecords(const ScanNodeList<CallRecordNode>* list, const PausePoint& pause) {
    return ConvertEach<NSCallLogData>(list, pause, [](const CallRecordNode& n) {
        auto r = std::make_shared<NSCallLogData>();
        r->bDelete = n.bDelete != 0;
        r->Name = n.sName;
        r->Phone = n.sPhone;
        r->nType = n.nType;
        r->lDataTime = n.lDataTime;
        r->lDuration = n.lDuration;
        return r;
    });
}

// No contact is left out, even one whose fields are all empty.
RecordList<NSContactData> ContactRecords(const ScanNodeList<ContactNode>* list, const PausePoint& pause) {
    return ConvertEach<NSContactData>(list, pause, [](const ContactNode& n) {
        auto r = std::make_shared<NSContactData>();
        r->bDelete = n.bDelete != 0;
        r->Name = n.sName;
        r->Phone = n.sPhone;
        r->Email = n.sEmail;
        r->ImagePath = n.sImagePath;
        return r;
    });
}

RecordList<NSBookmarksData> BookmarkRecords(const ScanNodeList<BookmarkNode>* list, const PausePoint& pause) {
    // The return type is written out because the lambda returns both nullptr and a shared_ptr,
    // from which none can be deduced.
    return ConvertEach<NSBookmarksData>(list, pause, [](const BookmarkNode& n) -> std::shared_ptr<NSBookmarksData> {
        if (n.sTitle.empty() || n.sUrl.empty()) return nullptr;
        auto r = std::make_shared<NSBookmarksData>();
        r->BookMarks = n.sTitle;
        r->Address = n.sUrl;
        r->bDelete = n.bDelete != 0;
        return r;
    });
}

RecordList<NSMemoData> ReminderRecords(const ScanNodeList<ReminderNode>* list, const PausePoint& pause) {
    return ConvertEach<NSMemoData>(list, pause, [](const ReminderNode& n) -> std::shared_ptr<NSMemoData> {
        // One filled field is enough to keep a reminder, but a date or a completion mark alone is
        // not.
        if (n.sTitle.empty() && n.sContent.empty() && n.sType.empty() && n.sLocation.empty()) return nullptr;
        auto r = std::make_shared<NSMemoData>();
        r->Title = n.sTitle;
        r->Type = n.sType;
        r->Content = n.sContent;
        r->Location = n.sLocation;
        r->bDelete = n.bDelete != 0;
        r->bComplete = n.bComplete != 0;
        r->lDataTime = n.lDataTime;
        return r;
    });
}

RecordList<NSRemindersData> NoteRecords(const ScanNodeList<NoteNode>* list, const PausePoint& pause) {
    return ConvertEach<NSRemindersData>(list, pause, [](const NoteNode& n) -> std::shared_ptr<NSRemindersData> {
        std::string text = TextFromStoredBytes(n.sText);
        if (text.empty()) return nullptr;
        auto r = std::make_shared<NSRemindersData>();
        // Title and Content both get the whole text. The copy must come before the move on the
        // next line, which gives the string away.
        r->Title = text;
        r->Content = std::move(text);
        r->lDataTime = n.lDataTime;
        r->bDelete = n.bDelete != 0;
        return r;
    });
}

RecordList<NSCalendarData> CalendarRecords(const ScanNodeList<CalendarEventNode>* list, const PausePoint& pause) {
    return ConvertEach<NSCalendarData>(list, pause, [](const CalendarEventNode& n) {
        auto r = std::make_shared<NSCalendarData>();
        r->bDelete = n.bDelete != 0;
        r->Title = n.sTitle;
        r->Content = n.sContent;
        r->addres = n.sAddress;
        r->lStartTime = n.lStartTime;
        r->lEndTime = n.lEndTime;
        return r;
    });
}
