#include "SampleScan.h"

#include "DeviceInfo.h"
#include "ParserRegistration.h"
#include "RecoryDataType.h"
#include "SampleBackup.h"
#include "ScanHandOver.h"

SampleScan& SampleScan::Shared() {
    static SampleScan scan;
    return scan;
}

SampleScan::SampleScan() {
    const std::filesystem::path folder = std::filesystem::path(m_dir.path().toStdString()) / "sample";
    if (!WriteSampleBackup(folder, SampleLayout::ManifestDb).ok) return;
    auto info = std::make_shared<DeviceInfo>();
    info->BackUpPath = folder.string();
    info->BackUpVersion = "14.8";
    ScanHandOver handOver;  // no dispatcher: the delegate is called on the engine worker
    handOver.InitScanFileSuffix(std::string(RECORY_EXC_DIR) + "/conf", std::string(RECORY_EXC_DIR) + "/Option");
    handOver.SetParsers(MakeParserRegistry());
    handOver.setBackUpdelegate(this);
    handOver.setScanFileDelegate(this);
    handOver.StartAnalyze(info);
    Wait(m_analyzed);
    const SelectionArray selection =
        SelectionOf({RecoryDataType::Photo, RecoryDataType::Video, RecoryDataType::SMSAttachment, RecoryDataType::Music,
                     RecoryDataType::Bookmarks, RecoryDataType::Reminders, RecoryDataType::Memo, RecoryDataType::Calendar,
                     RecoryDataType::WXAddressBook, RecoryDataType::WXChat, RecoryDataType::WhatsApp});
    if (handOver.StartScan(info, selection)) Wait(m_ended);
}

RecoryResults SampleScan::Of(qint64 kind) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_results.find(kind);
    return found == m_results.end() ? RecoryResults{} : found->second;
}

RecoryResults SampleScan::Photos() const { return Of(RecoryDataType::Photo); }
RecoryResults SampleScan::Videos() const { return Of(RecoryDataType::Video); }
RecoryResults SampleScan::Music() const { return Of(RecoryDataType::Music); }
RecoryResults SampleScan::SmsAttachments() const { return Of(RecoryDataType::SMSAttachment); }

void SampleScan::ScanPhoto(Delivered<NSDeletedFile> files) { Keep(RecoryDataType::Photo, files); }
void SampleScan::ScanVideo(Delivered<NSDeletedFile> files) { Keep(RecoryDataType::Video, files); }
void SampleScan::ScanMusic(Delivered<NSDeletedFile> files) { Keep(RecoryDataType::Music, files); }
void SampleScan::ScanSMSAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Keep(RecoryDataType::SMSAttachment, RecoryMedia{std::move(pictures), std::move(media)});
}
void SampleScan::ScanBookmarks(Delivered<NSBookmarksData> bookmarks) { Keep(RecoryDataType::Bookmarks, bookmarks); }
void SampleScan::ScanReminders(Delivered<NSMemoData> reminders) { Keep(RecoryDataType::Reminders, reminders); }
void SampleScan::ScanMemo(Delivered<NSRemindersData> notes) { Keep(RecoryDataType::Memo, notes); }
void SampleScan::ScanCalendar(Delivered<NSCalendarData> events) { Keep(RecoryDataType::Calendar, events); }
void SampleScan::ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) {
    Keep(RecoryDataType::WXAddressBook, accounts);
}
void SampleScan::ScanWXChat(Delivered<NSWxChatAccount> accounts) { Keep(RecoryDataType::WXChat, accounts); }
void SampleScan::ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) { Keep(RecoryDataType::WhatsApp, accounts); }
void SampleScan::ScanEnd() { Done(m_ended); }
void SampleScan::AnalyzeFinish(const std::string&) { Done(m_analyzed); }

void SampleScan::Keep(qint64 kind, RecoryResults results) {
    std::lock_guard lock(m_mutex);
    m_results[kind] = std::move(results);
}

void SampleScan::Done(bool& flag) {
    std::lock_guard lock(m_mutex);
    flag = true;
    m_changed.notify_all();
}

void SampleScan::Wait(bool& flag) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return flag; });
}
