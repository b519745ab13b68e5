// SampleScan: what a scan of the sample backup delivers, for the screenshot pages: the backup is
// written once into a temporary folder (kept as long as the tool runs, since previews read its
// files), analysed and scanned with the real parsers for the media kinds, the personal table
// kinds, the WeChat contacts and chats and the WhatsApp chats; each kind's delivery is kept.
// Made on first use on the main thread, which waits for the scan; the engine worker calls the
// delegate.
#pragma once

#include <QTemporaryDir>
#include <condition_variable>
#include <map>
#include <mutex>

#include "BackUpDelegate.h"
#include "RecoryResults.h"
#include "ScanFileDelegate.h"

class SampleScan : public ScanFileDelegate, public BackUpDelegate {
public:
    static SampleScan& Shared();

    // The delivery of a data kind; empty when the scan delivered none.
    RecoryResults Of(qint64 kind) const;
    RecoryResults Photos() const;
    RecoryResults Videos() const;
    RecoryResults Music() const;
    RecoryResults SmsAttachments() const;

    void ScanPhoto(Delivered<NSDeletedFile> files) override;
    void ScanVideo(Delivered<NSDeletedFile> files) override;
    void ScanMusic(Delivered<NSDeletedFile> files) override;
    void ScanSMSAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanBookmarks(Delivered<NSBookmarksData> bookmarks) override;
    void ScanReminders(Delivered<NSMemoData> reminders) override;
    void ScanMemo(Delivered<NSRemindersData> notes) override;
    void ScanCalendar(Delivered<NSCalendarData> events) override;
    void ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) override;
    void ScanWXChat(Delivered<NSWxChatAccount> accounts) override;
    void ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) override;
    void ScanEnd() override;
    void AnalyzeFinish(const std::string&) override;

private:
    SampleScan();
    void Keep(qint64 kind, RecoryResults results);
    void Done(bool& flag);
    void Wait(bool& flag);

    QTemporaryDir m_dir;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_analyzed = false, m_ended = false;
    std::map<qint64, RecoryResults> m_results;
};
