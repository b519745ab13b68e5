// SampleScan: what a scan delivers, for the screenshot pages: a scan of the sample backup (written
// once into a temporary folder, kept as long as the tool runs, since previews read its files), or
// of a backup folder named before first use (either layout, read where it lies), analysed and
// scanned with the real parsers for every data kind. Each delivery is kept in the order the scan
// made it. Made on first use on the main thread, which waits for the scan; the engine worker
// calls the delegate.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BackUpDelegate.h"
#include "DeviceInfo.h"
#include "RecoryResults.h"
#include "ScanFileDelegate.h"

class SampleScan : public ScanFileDelegate, public BackUpDelegate {
public:
    static SampleScan& Shared();
    // The pages show a scan of the backup in `folder` instead of the sample; before Shared().
    static void UseBackup(const QString& folder);
    // Whether a backup was named (the pages that otherwise show made-up records show its records).
    static bool OfGivenBackup();

    // Why the backup could not be read; empty when it was analysed and scanned.
    std::string Error() const;
    // The backup as the program knows it (the named backup's identity; the sample's folder).
    std::shared_ptr<const DeviceInfo> Device() const { return m_device; }
    // The latest delivery of a data kind; empty when the scan delivered none.
    RecoryResults Of(qint64 kind) const;
    RecoryResults Photos() const;
    RecoryResults Videos() const;
    RecoryResults Music() const;
    RecoryResults SmsAttachments() const;
    // Hands every delivery to `to`, in the order the scan made them (not the end of the scan).
    void DeliverTo(ScanFileDelegate& to) const;

    void ScanPhoto(Delivered<NSDeletedFile> files) override;
    void ScanVideo(Delivered<NSDeletedFile> files) override;
    void ScanMusic(Delivered<NSDeletedFile> files) override;
    void ScanSMSAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanMemoAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanWXAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanWhatsAppAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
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
    SampleScan();
    static QString& GivenFolder();
    void Scan();
    void Keep(qint64 kind, RecoryResults results);
    void Done(bool& flag);
    void Wait(bool& flag);

    QTemporaryDir m_dir;
    std::shared_ptr<DeviceInfo> m_device;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_analyzed = false, m_ended = false;
    std::string m_error;
    std::vector<std::pair<qint64, RecoryResults>> m_deliveries;
};
