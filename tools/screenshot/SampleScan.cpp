/*
 * Runs one scan of a backup from start to end and keeps what it delivers, so callers can read or
 * replay the results later. The constructor picks the backup and runs Scan(), which starts the
 * engine and blocks twice: until AnalyzeFinish, then until ScanEnd. In between, the delegate calls
 * append to m_deliveries on the engine's worker. m_mutex guards the deliveries, the error and both
 * flags, and m_changed wakes the waiting thread.
 */
#include "SampleScan.h"

#include <QDir>

#include "BackupListReader.h"
#include "ParserRegistration.h"
#include "RecoryDataType.h"
#include "SampleBackup.h"
#include "ScanHandOver.h"

namespace RDT = RecoryDataType;

// The first call blocks until the scan has ended or failed. A delegate callback must not call this
// during that time: it would wait for the construction that is itself waiting for the callback.
SampleScan& SampleScan::Shared() {
    static SampleScan scan;
    return scan;
}

QString& SampleScan::GivenFolder() {
    static QString folder;
    return folder;
}

// Takes effect only before the first Shared(). Later it changes OfGivenBackup() but not the scan
// already made. An empty folder counts as none named.
void SampleScan::UseBackup(const QString& folder) { GivenFolder() = folder; }

bool SampleScan::OfGivenBackup() { return !GivenFolder().isEmpty(); }

SampleScan::SampleScan() {
    if (OfGivenBackup()) {
        // As the backup list reads a backup: its identity, then its version and layout.
        const QString folder = QDir::cleanPath(QDir(GivenFolder()).absolutePath());
        m_device = BackupListReader::ReadBackup(folder, std::nullopt);
        // Device() stays null after this failure, so callers must look at Error() first.
        if (!m_device) {
            m_error = "it holds no backup that can be read (Info.plist, Manifest.plist)";
            return;
        }
    } else {
        const std::filesystem::path folder = std::filesystem::path(m_dir.path().toStdString()) / "sample";
        if (const FixtureResult written = WriteSampleBackup(folder, SampleLayout::ManifestDb); !written.ok) {
            m_error = "the sample backup could not be written: " + written.error;
            return;
        }
        // The sample's device is filled in by hand instead of going through ReadBackup, so only
        // its path and version are set here.
        m_device = std::make_shared<DeviceInfo>();
        m_device->BackUpPath = folder.string();
        m_device->BackUpVersion = "14.8";
    }
    Scan();
}

void SampleScan::Scan() {
    ScanHandOver handOver;  // no dispatcher: the delegate is called on the engine worker
    handOver.InitScanFileSuffix(std::string(RECORY_EXC_DIR) + "/conf", std::string(RECORY_EXC_DIR) + "/Option");
    handOver.SetParsers(MakeParserRegistry());
    // Both delegates must be set before StartAnalyze, as the waits below end only through
    // AnalyzeFinish and ScanEnd on this object.
    handOver.setBackUpdelegate(this);
    handOver.setScanFileDelegate(this);
    handOver.StartAnalyze(m_device);
    Wait(m_analyzed);
    if (!Error().empty()) return;
    // The mutex is not held during this call, because the worker's callbacks need it to store
    // deliveries.
    if (!handOver.StartScan(m_device, SelectionArray(kDataKindCount, "1"))) {
        std::lock_guard lock(m_mutex);
        m_error = "its scan could not start";
        return;
    }
    // Also keeps the local handOver alive until the worker has reported the end.
    Wait(m_ended);
}

std::string SampleScan::Error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Searches from the newest delivery back: after Photo A, Video B, Photo C, asking for Photo gives
// C.
RecoryResults SampleScan::Of(qint64 kind) const {
    std::lock_guard lock(m_mutex);
    for (auto it = m_deliveries.rbegin(); it != m_deliveries.rend(); ++it)
        if (it->first == kind) return it->second;
    return RecoryResults{};
}

RecoryResults SampleScan::Photos() const { return Of(RDT::Photo); }
RecoryResults SampleScan::Videos() const { return Of(RDT::Video); }
RecoryResults SampleScan::Music() const { return Of(RDT::Music); }
RecoryResults SampleScan::SmsAttachments() const { return Of(RDT::SMSAttachment); }

void SampleScan::DeliverTo(ScanFileDelegate& to) const {
    std::vector<std::pair<qint64, RecoryResults>> deliveries;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that no lock is held while `to` runs; it may then call Of() or Error(), which
        // take the same non-recursive mutex.
        deliveries = m_deliveries;
    }
    for (const auto& [kind, results] : deliveries) {
        const auto files = RecoryResultsAs<Delivered<NSDeletedFile>>(results);
        const auto attachments = RecoryResultsAs<RecoryMedia>(results);
        // Each case must convert to the type its Scan method stored. A kind without a case is
        // skipped silently, so a new kind needs both.
        switch (kind) {
        case RDT::Photo: to.ScanPhoto(files); break;
        case RDT::Video: to.ScanVideo(files); break;
        case RDT::Music: to.ScanMusic(files); break;
        case RDT::SMSAttachment: to.ScanSMSAttachment(attachments.pictures, attachments.media); break;
        case RDT::MemoAttachment: to.ScanMemoAttachment(attachments.pictures, attachments.media); break;
        case RDT::WXAttachment: to.ScanWXAttachment(attachments.pictures, attachments.media); break;
        case RDT::WhatsAppAttachment:
            to.ScanWhatsAppAttachment(attachments.pictures, attachments.media);
            break;
        case RDT::SMS: to.ScanSMS(RecoryResultsAs<DeliveredSms>(results)); break;
        case RDT::CallLog: to.ScanCallLog(RecoryResultsAs<Delivered<NSCallLogData>>(results)); break;
        case RDT::Contact: to.ScanContact(RecoryResultsAs<Delivered<NSContactData>>(results)); break;
        case RDT::Bookmarks: to.ScanBookmarks(RecoryResultsAs<Delivered<NSBookmarksData>>(results)); break;
        // Reminders travel as NSMemoData and Memo as NSRemindersData; the pairing matches the
        // delegate's signatures.
        case RDT::Reminders: to.ScanReminders(RecoryResultsAs<Delivered<NSMemoData>>(results)); break;
        case RDT::Memo: to.ScanMemo(RecoryResultsAs<Delivered<NSRemindersData>>(results)); break;
        case RDT::Calendar: to.ScanCalendar(RecoryResultsAs<Delivered<NSCalendarData>>(results)); break;
        case RDT::WXAddressBook:
            to.ScanWXAddressBook(RecoryResultsAs<Delivered<NSWxChatAddressBookAccount>>(results));
            break;
        case RDT::WXChat: to.ScanWXChat(RecoryResultsAs<Delivered<NSWxChatAccount>>(results)); break;
        case RDT::WhatsApp: to.ScanWhatsApp(RecoryResultsAs<Delivered<NSWhatsAppAccount>>(results)); break;
        default: break;
        }
    }
}

void SampleScan::ScanPhoto(Delivered<NSDeletedFile> files) { Keep(RDT::Photo, files); }
void SampleScan::ScanVideo(Delivered<NSDeletedFile> files) { Keep(RDT::Video, files); }
void SampleScan::ScanMusic(Delivered<NSDeletedFile> files) { Keep(RDT::Music, files); }
void SampleScan::ScanSMSAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Keep(RDT::SMSAttachment, RecoryMedia{std::move(pictures), std::move(media)});
}
void SampleScan::ScanMemoAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Keep(RDT::MemoAttachment, RecoryMedia{std::move(pictures), std::move(media)});
}
void SampleScan::ScanWXAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Keep(RDT::WXAttachment, RecoryMedia{std::move(pictures), std::move(media)});
}
void SampleScan::ScanWhatsAppAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Keep(RDT::WhatsAppAttachment, RecoryMedia{std::move(pictures), std::move(media)});
}
void SampleScan::ScanSMS(DeliveredSms conversations) { Keep(RDT::SMS, conversations); }
void SampleScan::ScanCallLog(Delivered<NSCallLogData> calls) { Keep(RDT::CallLog, calls); }
void SampleScan::ScanContact(Delivered<NSContactData> contacts) { Keep(RDT::Contact, contacts); }
void SampleScan::ScanBookmarks(Delivered<NSBookmarksData> bookmarks) { Keep(RDT::Bookmarks, bookmarks); }
void SampleScan::ScanReminders(Delivered<NSMemoData> reminders) { Keep(RDT::Reminders, reminders); }
void SampleScan::ScanMemo(Delivered<NSRemindersData> notes) { Keep(RDT::Memo, notes); }
void SampleScan::ScanCalendar(Delivered<NSCalendarData> events) { Keep(RDT::Calendar, events); }
void SampleScan::ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) {
    Keep(RDT::WXAddressBook, accounts);
}
void SampleScan::ScanWXChat(Delivered<NSWxChatAccount> accounts) { Keep(RDT::WXChat, accounts); }
void SampleScan::ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) { Keep(RDT::WhatsApp, accounts); }
void SampleScan::ScanEnd() { Done(m_ended); }

// The error is stored before the flag is set, so Scan() sees it on waking. The inner block
// releases the mutex because Done() locks it again.
void SampleScan::AnalyzeFinish(const std::string& error) {
    {
        std::lock_guard lock(m_mutex);
        if (!error.empty()) m_error = "its manifest could not be read (" + error + ")";
    }
    Done(m_analyzed);
}

void SampleScan::Keep(qint64 kind, RecoryResults results) {
    std::lock_guard lock(m_mutex);
    // Repeated deliveries of a kind are added, not replaced, which preserves the order for
    // DeliverTo().
    m_deliveries.emplace_back(kind, std::move(results));
}

// Setting the flag under the mutex keeps the wake-up from falling between the waiter's test and
// its sleep.
void SampleScan::Done(bool& flag) {
    std::lock_guard lock(m_mutex);
    flag = true;
    m_changed.notify_all();
}

void SampleScan::Wait(bool& flag) {
    std::unique_lock lock(m_mutex);
    // Returns at once if the flag is already set, and sleeps again after a spurious wake-up or one
    // meant for the other flag. Flags are never reset, so each wait serves one scan.
    m_changed.wait(lock, [&] { return flag; });
}
