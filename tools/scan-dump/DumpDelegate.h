// DumpDelegate: the results container of scan-dump. It writes every delivered record as one
// JSON line (kind, deleted flag, the record's fields) to an output stream, counts the records
// per kind and tells a waiting thread when the analysis and the scan have finished. Delegate
// calls may come from the engine worker; Wait* from the main thread.
#pragma once

#include "BackUpDelegate.h"
#include "ScanFileDelegate.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class DumpDelegate : public ScanFileDelegate, public BackUpDelegate {
public:
    explicit DumpDelegate(std::FILE* out) : m_out(out) {}

    // The analysis result: empty on success, else the error text.
    std::string WaitForAnalysis();
    void WaitForScanEnd();
    std::map<std::string, long> Counts() const;

    void ScanPhoto(Delivered<NSDeletedFile> files) override { Files("photo", files); }
    void ScanVideo(Delivered<NSDeletedFile> files) override { Files("video", files); }
    void ScanMusic(Delivered<NSDeletedFile> files) override { Files("voice_memo", files); }
    void ScanSMSAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Attachments("sms_attachment", p, m);
    }
    void ScanMemoAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Attachments("note_attachment", p, m);
    }
    void ScanWXAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Attachments("wechat_attachment", p, m);
    }
    void ScanWhatsAppAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Attachments("whatsapp_attachment", p, m);
    }
    void ScanSMS(DeliveredSms conversations) override;
    void ScanCallLog(Delivered<NSCallLogData> calls) override;
    void ScanContact(Delivered<NSContactData> contacts) override;
    void ScanBookmarks(Delivered<NSBookmarksData> bookmarks) override;
    void ScanReminders(Delivered<NSMemoData> reminders) override;
    void ScanMemo(Delivered<NSRemindersData> notes) override;
    void ScanCalendar(Delivered<NSCalendarData> events) override;
    void ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) override;
    void ScanWXChat(Delivered<NSWxChatAccount> accounts) override;
    void ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) override;
    void ScanEnd() override;
    void AnalyzeFinish(const std::string& error) override;

private:
    class Line;
    void Files(const char* kind, const Delivered<NSDeletedFile>& files);
    void Attachments(const char* kind, const Delivered<NSDeletedFile>& pictures, const Delivered<NSDeletedFile>& media);
    void Write(const Line& line);
    // True the first time a snapshot object is seen (trees come again after every account).
    bool FirstSight(std::shared_ptr<const void> snapshot);

    std::FILE* m_out;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, long> m_counts;
    std::set<std::shared_ptr<const void>> m_seen;  // kept alive, so no address is reused
    bool m_analyzed = false;
    std::string m_analyzeError;
    bool m_ended = false;
};
