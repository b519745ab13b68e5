// RecordingScanDelegate: a results container for tests. It records the name of every message
// in arrival order and keeps the last collection of each kind and every progress message.
// Called on the test's main thread (or inline on the worker when no dispatcher is installed).
#pragma once

#include "BackUpDelegate.h"
#include "ScanFileDelegate.h"

#include <string>
#include <vector>

// One Scanning call. Scanning fills it by position from its three arguments, so the fields must
// stay in the order done, total, text.
struct ProgressMessage {
    int nProgress;
    int nTotal;
    std::string text;
};

class RecordingScanDelegate : public ScanFileDelegate, public BackUpDelegate {
public:
    // Scanning and Analyze add nothing here, so a test can compare the whole sequence without
    // depending on how often progress was reported.
    std::vector<std::string> calls;
    // Each delivery overwrites the one before it. A kind delivered twice shows only as a repeated
    // name in calls, while the field holds the second collection.
    Delivered<NSDeletedFile> photos, videos, music;
    // These are filled in pairs by the attachment callbacks: the first argument goes to the
    // Pictures field, the second to the Media field.
    Delivered<NSDeletedFile> smsPictures, smsMedia, memoPictures, memoMedia, wxPictures, wxMedia, waPictures, waMedia;
    DeliveredSms sms;
    Delivered<NSCallLogData> callLog;
    Delivered<NSContactData> contacts;
    Delivered<NSBookmarksData> bookmarks;
    // The element types of this field and the next run opposite to their names: ScanReminders
    // delivers NSMemoData, and ScanMemo delivers NSRemindersData. Go by the callback when matching
    // a field to a kind.
    Delivered<NSMemoData> reminders;
    Delivered<NSRemindersData> notes;
    Delivered<NSCalendarData> calendar;
    std::vector<Delivered<NSWxChatAddressBookAccount>> wxAddressBooks;  // every delivery, in order
    // Appended like the address books, so an earlier delivery stays readable after a later one.
    std::vector<Delivered<NSWxChatAccount>> wxChats;
    std::vector<Delivered<NSWhatsAppAccount>> whatsApp;
    std::vector<ProgressMessage> progress;
    std::vector<int> analyzeProgress;
    std::vector<std::string> analyzeFinish;
    // Counts the ends, so a test can tell a scan that ended once from one that reported its end
    // again.
    int scanEnds = 0;

    void ScanPhoto(Delivered<NSDeletedFile> f) override { Note("ScanPhoto"); photos = f; }
    void ScanVideo(Delivered<NSDeletedFile> f) override { Note("ScanVideo"); videos = f; }
    void ScanMusic(Delivered<NSDeletedFile> f) override { Note("ScanMusic"); music = f; }
    void ScanSMSAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Note("ScanSMSAttachment"); smsPictures = p; smsMedia = m;
    }
    void ScanMemoAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Note("ScanMemoAttachment"); memoPictures = p; memoMedia = m;
    }
    void ScanWXAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Note("ScanWXAttachment"); wxPictures = p; wxMedia = m;
    }
    void ScanWhatsAppAttachment(Delivered<NSDeletedFile> p, Delivered<NSDeletedFile> m) override {
        Note("ScanWhatsAppAttachment"); waPictures = p; waMedia = m;
    }
    void ScanSMS(DeliveredSms s) override { Note("ScanSMS"); sms = s; }
    void ScanCallLog(Delivered<NSCallLogData> c) override { Note("ScanCallLog"); callLog = c; }
    void ScanContact(Delivered<NSContactData> c) override { Note("ScanContact"); contacts = c; }
    void ScanBookmarks(Delivered<NSBookmarksData> b) override { Note("ScanBookmarks"); bookmarks = b; }
    void ScanReminders(Delivered<NSMemoData> r) override { Note("ScanReminders"); reminders = r; }
    void ScanMemo(Delivered<NSRemindersData> n) override { Note("ScanMemo"); notes = n; }
    void ScanCalendar(Delivered<NSCalendarData> c) override { Note("ScanCalendar"); calendar = c; }
    void ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> a) override {
        Note("ScanWXAddressBook"); wxAddressBooks.push_back(a);
    }
    void ScanWXChat(Delivered<NSWxChatAccount> a) override { Note("ScanWXChat"); wxChats.push_back(a); }
    void ScanWhatsApp(Delivered<NSWhatsAppAccount> a) override { Note("ScanWhatsApp"); whatsApp.push_back(a); }
    // Kept out of calls and stored whole, so the order and the text of the progress can be checked
    // on their own.
    void Scanning(int p, int t, const std::string& text) override { progress.push_back({p, t, text}); }
    void ScanEnd() override { Note("ScanEnd"); ++scanEnds; }

    void Analyze(int percent) override { analyzeProgress.push_back(percent); }
    // The text is stored even when it is empty, so the size of analyzeFinish is the number of
    // finishes.
    void AnalyzeFinish(const std::string& error) override { Note("AnalyzeFinish"); analyzeFinish.push_back(error); }

private:
    // Copies the name into a string of its own. Nothing here locks, so a test that reads the
    // records from another thread must first wait for the callbacks to end.
    void Note(const char* name) { calls.emplace_back(name); }
};
