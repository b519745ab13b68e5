// ScanFileDelegate: the receiver of a scan's results and progress (the results container).
// Every message arrives on the main thread, posted there by the scan driver, in the order the
// scan produced them; ScanEnd comes last. Collections are immutable snapshots (DeliveredResults).
// Every method is optional.
#pragma once

#include "DelegateLifetime.h"
#include "DeliveredResults.h"

#include <string>

class ScanFileDelegate : public DelegateLifetime {
public:
    virtual ~ScanFileDelegate() = default;

    virtual void ScanPhoto(Delivered<NSDeletedFile> files) {}
    virtual void ScanVideo(Delivered<NSDeletedFile> files) {}
    virtual void ScanMusic(Delivered<NSDeletedFile> files) {}
    // Attachments: pictures first, every other file second.
    virtual void ScanSMSAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {}
    virtual void ScanMemoAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {}
    virtual void ScanWXAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {}
    virtual void ScanWhatsAppAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {}

    virtual void ScanSMS(DeliveredSms conversations) {}
    virtual void ScanCallLog(Delivered<NSCallLogData> calls) {}
    virtual void ScanContact(Delivered<NSContactData> contacts) {}
    virtual void ScanBookmarks(Delivered<NSBookmarksData> bookmarks) {}
    virtual void ScanReminders(Delivered<NSMemoData> reminders) {}
    virtual void ScanMemo(Delivered<NSRemindersData> notes) {}
    virtual void ScanCalendar(Delivered<NSCalendarData> events) {}

    // All WeChat accounts of the scan, each the latest snapshot of its tree; null when the
    // scan found no contact list to deliver.
    virtual void ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) {}
    virtual void ScanWXChat(Delivered<NSWxChatAccount> accounts) {}
    virtual void ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) {}

    // Progress: nProgress of nTotalProgress (a percentage of 100, or conversation n of a count).
    virtual void Scanning(int nProgress, int nTotalProgress, const std::string& text) {}
    virtual void ScanEnd() {}
};
