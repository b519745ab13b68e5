/*
 * Turns each delivery into output lines: a Scan callback walks the delivered records, builds a
 * Line for each one and hands it to Write, which outputs and counts it. Account trees first pass
 * FirstSight, so a tree delivered again is not written twice. AnalyzeFinish and ScanEnd set flags
 * that the Wait methods sleep on. One mutex guards the output, the counts, the seen trees and the
 * flags. The flags are never reset, so an object serves one analysis and one scan.
 */
#include "DumpDelegate.h"

#include "CarvedRecordJson.h"
#include "WxSystemText.h"

#include <cstdint>
#include <string_view>

// One JSON object on one line: {"kind":..,"deleted":..,<fields>}.
class DumpDelegate::Line {
public:
    // The object is left open after two fields, which is why Name can put a comma before each
    // further one. Fields appear in the order of the calls.
    Line(std::string_view kind, bool deleted) : m_kind(kind) {
        m_text = "{\"kind\":";
        AppendJsonString(m_text, kind);
        m_text += ",\"deleted\":";
        m_text += deleted ? "true" : "false";
    }
    Line& Text(std::string_view name, std::string_view value) {
        Name(name);
        AppendJsonString(m_text, value);
        return *this;
    }
    Line& Number(std::string_view name, int64_t value) {
        Name(name);
        m_text += std::to_string(value);
        return *this;
    }
    Line& Flag(std::string_view name, bool value) {
        Name(name);
        m_text += value ? "true" : "false";
        return *this;
    }
    const std::string& Kind() const { return m_kind; }
    // Closes a copy, so the line itself stays open and unchanged.
    std::string Finished() const { return m_text + "}\n"; }

private:
    void Name(std::string_view name) {
        m_text += ',';
        AppendJsonString(m_text, name);
        m_text += ':';
    }
    std::string m_text;
    std::string m_kind;
};

namespace {

// The full path of the file a picture, video or voice message shows; empty for other kinds or
// when the backup holds none.
std::string MediaFileOf(const NSWxChatModel& m) {
    switch (m.eType) {
        case 3: return m.MediaFilePath(NSWxChatModel::MediaFile::PicImage).path.string();
        case 43:
        case 62: return m.VideoFilePath().path.string();
        case 34: return m.AudioFilePath().path.string();
        default: return {};
    }
}

}  // namespace

// The text is finished before the lock is taken, which keeps the locked part short. Writing the
// whole line and counting it under one lock keeps lines from different threads from mixing and the
// counts in step with the output.
void DumpDelegate::Write(const Line& line) {
    const std::string text = line.Finished();
    std::lock_guard lock(m_mutex);
    std::fwrite(text.data(), 1, text.size(), m_out);
    ++m_counts[line.Kind()];
}

// Compares addresses, not contents: a rebuilt tree with equal records counts as new. The lock is
// released on return, which matters because the callers go on to Write, and that locks the same
// non-recursive mutex.
bool DumpDelegate::FirstSight(std::shared_ptr<const void> snapshot) {
    std::lock_guard lock(m_mutex);
    return m_seen.insert(std::move(snapshot)).second;
}

void DumpDelegate::Files(const char* kind, const Delivered<NSDeletedFile>& files) {
    if (!files) return;
    for (const auto& f : *files) {
        Line line(kind, f->DeleteMark);
        line.Text("FileName", f->FileName).Text("BackUpPath", f->BackUpPath).Text("SHA1", f->SHA1);
        line.Text("Suffix", f->Suffix).Number("mtime", f->mtime).Number("atime", f->atime).Number("ctime", f->ctime);
        Write(line);
    }
}

// Both lists are written and counted under the one kind, pictures first; no field says which list
// a line came from.
void DumpDelegate::Attachments(const char* kind, const Delivered<NSDeletedFile>& pictures,
                               const Delivered<NSDeletedFile>& media) {
    Files(kind, pictures);
    Files(kind, media);
}

void DumpDelegate::ScanSMS(DeliveredSms conversations) {
    if (!conversations) return;
    for (const auto& [key, head] : *conversations) {
        // The conversation's phone, name and handle are repeated on each message, so a line can be
        // read by itself. A conversation without messages leaves no line.
        for (const auto& m : head->SMSDataList) {
            Line line("sms", m->bDelete);
            line.Text("Phone", head->Phone).Text("Name", head->Name).Number("nHandleId", head->nHandleId);
            line.Number("nType", m->nType).Number("lDataTime", m->lDataTime).Text("Time", m->Time);
            line.Text("Content", m->Content);
            Write(line);
        }
    }
}

void DumpDelegate::ScanCallLog(Delivered<NSCallLogData> calls) {
    for (const auto& c : *calls) {
        Line line("call", c->bDelete);
        line.Text("Name", c->Name).Text("Phone", c->Phone).Number("nType", c->nType);
        line.Number("lDataTime", c->lDataTime).Number("lDuration", c->lDuration);
        Write(line);
    }
}

void DumpDelegate::ScanContact(Delivered<NSContactData> contacts) {
    for (const auto& c : *contacts) {
        Line line("contact", c->bDelete);
        line.Text("Name", c->Name).Text("Phone", c->Phone).Text("Email", c->Email).Text("ImagePath", c->ImagePath);
        Write(line);
    }
}

void DumpDelegate::ScanBookmarks(Delivered<NSBookmarksData> bookmarks) {
    for (const auto& b : *bookmarks) {
        Line line("bookmark", b->bDelete);
        line.Text("BookMarks", b->BookMarks).Text("Address", b->Address);
        Write(line);
    }
}

// Reminders arrive as NSMemoData, while ScanMemo gets its notes as NSRemindersData. The kind
// written follows the callback, not the type's name.
void DumpDelegate::ScanReminders(Delivered<NSMemoData> reminders) {
    for (const auto& r : *reminders) {
        Line line("reminder", r->bDelete);
        line.Text("Title", r->Title).Text("Type", r->Type).Text("Content", r->Content).Text("Location", r->Location);
        line.Flag("bComplete", r->bComplete).Number("lDataTime", r->lDataTime);
        Write(line);
    }
}

void DumpDelegate::ScanMemo(Delivered<NSRemindersData> notes) {
    for (const auto& n : *notes) {
        Line line("note", n->bDelete);
        line.Text("Content", n->Content).Number("lDataTime", n->lDataTime);
        Write(line);
    }
}

void DumpDelegate::ScanCalendar(Delivered<NSCalendarData> events) {
    for (const auto& e : *events) {
        Line line("calendar", e->bDelete);
        line.Text("Title", e->Title).Text("Content", e->Content).Text("addres", e->addres);
        line.Number("lStartTime", e->lStartTime).Number("lEndTime", e->lEndTime);
        Write(line);
    }
}

void DumpDelegate::ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) {
    if (!accounts) return;
    for (const auto& account : *accounts) {
        if (!FirstSight(account)) continue;
        // The full lists only: the deleted lists repeat the same contacts.
        for (const auto& category : account->AddressBookList) {
            // Shared by the two loops below: contacts directly under the category get an empty
            // Group, those in one of its groups get that group's name.
            auto contact = [&](const NSWxChatAddressBookModel& m, std::string_view group) {
                Line line("wechat_contact", m.bDelete);
                line.Text("Account", m.Account).Text("Category", category->AddressBookName).Text("Group", group);
                line.Text("WxDefaultId", m.WxDefaultId).Text("WxId", m.WxId).Text("NickName", m.NickName);
                line.Text("RemarkName", m.RemarkName).Text("Address", m.Address).Text("Signature", m.Signature);
                line.Text("Phone", m.Phone).Text("URLImage", m.URLImage).Flag("bFriend", m.bFriend);
                Write(line);
            };
            for (const auto& m : category->AddressBookModelList) contact(*m, "");
            for (const auto& group : category->NextModel)
                for (const auto& m : group->AddressBookModelList) contact(*m, group->AddressBookName);
        }
    }
}

void DumpDelegate::ScanWXChat(Delivered<NSWxChatAccount> accounts) {
    for (const auto& account : *accounts) {
        if (!FirstSight(account)) continue;
        for (const auto& [key, group] : account->WXChatFriendList) {
            for (const auto& m : group->WxSMSList) {
                Line line("wechat_message", m->bDelete);
                line.Text("Account", account->sWxNicek).Text("Partner", group->FrinedWxNicek).Text("PartnerKey", key);
                line.Number("eType", m->eType).Flag("bFromMe", m->bFromMe).Number("lTime", m->lTime);
                line.Text("csNicek", m->csNicek).Text("Content", m->Content);
                // What a system message says, and the backup file a media message shows.
                if (NSWxChatModel::IsSystemKind(m->eType)) line.Text("Text", WxReadableSystemText(m->Content));
                // The field is left out when there is no file, so whoever reads the output must
                // accept lines without it. The same holds for Text on other kinds of message.
                if (const std::string file = MediaFileOf(*m); !file.empty()) line.Text("File", file);
                Write(line);
            }
        }
    }
}

void DumpDelegate::ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) {
    for (const auto& account : *accounts) {
        if (!FirstSight(account)) continue;
        for (const auto& group : account->ChatGroupList) {
            for (const auto& m : group->ChatModelList) {
                // The same fields are written whatever the eType, so lines of this kind all have
                // one shape.
                Line line("whatsapp_message", m->bDelete);
                line.Text("Chat", group->sNickname).Text("ChatNumber", group->sNumber).Number("nChatID", group->nChatID);
                line.Number("eType", m->eType).Flag("bFromMe", m->bFromMe).Text("DateTime", m->DateTime);
                line.Text("sNumber", m->sNumber).Text("sNickname", m->sNickname).Text("sMsg", m->sMsg);
                line.Text("sFile", m->sFile).Text("sFileName", m->sFileName).Text("sLocation", m->sLocation);
                line.Text("sBCardNickname", m->sBCardNickname).Flag("bIsVoice", m->bIsVoice);
                Write(line);
            }
        }
    }
}

void DumpDelegate::AnalyzeFinish(const std::string& error) {
    {
        // The error text is stored under the same lock as the flag, so a waiter that sees the flag
        // also sees the text belonging to it.
        std::lock_guard lock(m_mutex);
        m_analyzed = true;
        m_analyzeError = error;
    }
    // Both Wait methods sleep on this one condition variable, so all waiters are woken; waking
    // just one could pick the thread waiting for the other event. Notifying after the lock is
    // released spares the woken thread from blocking on it at once.
    m_changed.notify_all();
}

void DumpDelegate::ScanEnd() {
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

// The flag is tested before sleeping, so a finish that came earlier is not missed, and again after
// each wake, so ScanEnd's signal does not end this wait. There is no timeout: without
// AnalyzeFinish it blocks for good.
std::string DumpDelegate::WaitForAnalysis() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_analyzed; });
    return m_analyzeError;
}

void DumpDelegate::WaitForScanEnd() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ended; });
}

// Returns a copy made under the lock, so it can be called while records still arrive. A kind with
// no records has no entry, rather than a 0.
std::map<std::string, long> DumpDelegate::Counts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}
