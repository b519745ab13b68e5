// The driver's result delivery: each finished kind becomes an immutable collection posted to
// the results container, framed by the kind's start and end log lines.
#include "DeviceScanManager.h"

#include "EngineLog.h"
#include "LocalizedText.h"
#include "PhoneDataDelivery.h"
#include "ScanCategory.h"

#include <array>
#include <string_view>

namespace {

// One row per kind, found by exact equality of code. The views refer to string literals, so a row
// can be kept and read for the whole run.
struct KindLog {
    uint32_t code;
    std::string_view start;
    std::string_view end;
};

// Only kinds that go through DeliverMedia or DeliverPhoneData have a row; the WeChat contact,
// WeChat chat and WhatsApp chat deliveries write their log lines themselves. The size is spelled
// out: with 15 and the same 14 rows, the last would be an empty row with code 0.
constexpr std::array<KindLog, 14> kKindLogs = {{
    {0x80, "<照片>数据开始分析.........", "<照片>数据分析完成........."},
    {0x100, "<视频>数据开始分析.........", "<视频>数据完成分析........."},
    {0x800, "<备忘录音频>数据开始分析.........", "<备忘录音频>数据完成分析........."},
    {0x200, "<短信控件>数据开始分析.........", "<短信控件>数据完成分析........."},
    {0x400, "<备忘录控件>数据开始分析.........", "<备忘录控件>数据完成分析........."},
    {0x4000, "<微信控件>数据开始分析.........", "<微信控件>数据完成分析........."},
    {0x10000, "<WhateApp控件>数据开始分析.........", "<WhatsApp控件>数据完成分析........."},
    {0x1, "<短信>数据开始分析.........", "<短信>数据分析完成........."},
    {0x2, "<通话记录>数据开始分析.........", "<通话记录>数据分析完成........."},
    {0x4, "<联系人>数据开始分析.........", "<联系人>数据分析完成........."},
    {0x8, "<书签>数据开始分析.........", "<书签>数据分析完成........."},
    {0x10, "<提醒事项>数据开始分析.........", "<提醒事项>数据分析完成........."},
    {0x20, "<备忘录>数据开始分析.........", "<备忘录>数据分析完成........."},
    {0x40, "<日历>数据开始分析.........", "<日历>数据分析完成........."},
}};

// Null for a code without a row; KindLogScope then stays silent.
const KindLog* LogOf(uint32_t code) {
    for (const auto& entry : kKindLogs)
        if (entry.code == code) return &entry;
    return nullptr;
}

// Writes the kind's start line now and its end line when it goes out of scope.
class KindLogScope {
public:
    explicit KindLogScope(uint32_t code) : m_log(LogOf(code)) {
        if (m_log) EngineLog(m_log->start);
    }
    // Runs on every way out of the enclosing block. In the deliveries that is after Post has
    // returned, so the end line says that the collection was handed to the channel, not that the
    // receiver has handled it.
    ~KindLogScope() {
        if (m_log) EngineLog(m_log->end);
    }
    // A copy would write the end line a second time.
    KindLogScope(const KindLogScope&) = delete;
    KindLogScope& operator=(const KindLogScope&) = delete;

private:
    const KindLog* m_log;
};

// Null in two cases: the result holds a list of another node type, or it holds the right type with
// a null pointer. The builders receive that null as it is.
template <typename Node>
const ScanNodeList<Node>* ListOf(const ScanResultList& result) {
    auto* const* list = std::get_if<ScanNodeList<Node>*>(&result);
    return list ? *list : nullptr;
}

// Converts one database kind with build and posts it with the kind's message.
template <typename Node, typename Record>
void SendRecords(DelegateChannel<ScanFileDelegate>& channel, uint32_t code, const ScanResultList& result,
                 const PausePoint& pause, RecordList<Record> (*build)(const ScanNodeList<Node>*, const PausePoint&),
                 void (ScanFileDelegate::*message)(Delivered<Record>)) {
    // Declared before the records, so the start line precedes the conversion and the end line
    // follows the post.
    KindLogScope log(code);
    auto records = Deliver(build(ListOf<Node>(result), pause));
    // The message shares ownership of the collection, which therefore stays alive until the
    // receiver has been called, however long after this function returned.
    channel.Post([message, records](ScanFileDelegate& d) { (d.*message)(records); });
}

constexpr std::string_view kWxChatProgressKey = "正在分析 微信聊天记录...[%d/%d]";
constexpr std::string_view kWaChatProgressKey = "正在分析 WhateApp聊天记录...[%d/%d]";

}  // namespace

// At most one of the two member pointers gets set, and it decides the shape of the message: one
// collection of files, or pictures and other media apart.
void DeviceScanManager::DeliverMedia(uint32_t code, const ScanNodeList<MediaFileNode>* list) {
    using Split = void (ScanFileDelegate::*)(Delivered<NSDeletedFile>, Delivered<NSDeletedFile>);
    using Single = void (ScanFileDelegate::*)(Delivered<NSDeletedFile>);
    Single single = nullptr;
    Split split = nullptr;
    // Compares the whole code, while OnScanResult only tests for a common bit with the media mask.
    // A code with two media bits set would arrive here and leave through default, with no log line
    // and no message.
    switch (code) {
    case ToMask(ScanCategory::Photo): single = &ScanFileDelegate::ScanPhoto; break;
    case ToMask(ScanCategory::Video): single = &ScanFileDelegate::ScanVideo; break;
    case ToMask(ScanCategory::VoiceMemo): single = &ScanFileDelegate::ScanMusic; break;
    case ToMask(ScanCategory::SmsAttach): split = &ScanFileDelegate::ScanSMSAttachment; break;
    case ToMask(ScanCategory::MemoAttach): split = &ScanFileDelegate::ScanMemoAttachment; break;
    case ToMask(ScanCategory::WxAttach): split = &ScanFileDelegate::ScanWXAttachment; break;
    case ToMask(ScanCategory::WaSmsAttach): split = &ScanFileDelegate::ScanWhatsAppAttachment; break;
    default: return;
    }
    KindLogScope log(code);
    if (single) {
        // sBackupPath is set by PrepareDelivery, which must have run for this scan; otherwise the
        // records would be built on the previous scan's folder.
        auto files = Deliver(FileRecords(list, sBackupPath));
        m_channel->Post([single, files](ScanFileDelegate& d) { (d.*single)(files); });
        return;
    }
    AttachmentRecords split2 = SplitAttachments(list, sBackupPath);
    auto pictures = Deliver(std::move(split2.pictures));
    auto media = Deliver(std::move(split2.media));
    // Both halves travel in one message, so the receiver never sees the pictures of a kind without
    // its media.
    m_channel->Post([split, pictures, media](ScanFileDelegate& d) { (d.*split)(pictures, media); });
}

void DeviceScanManager::DeliverPhoneData(uint32_t code, const ScanResultList& result) {
    const PausePoint pause = Pause();
    DelegateChannel<ScanFileDelegate>& c = *m_channel;
    switch (code) {
    case ToMask(ScanCategory::Sms): {
        // Conversations are a map by address, not a RecordList, so this kind cannot use
        // SendRecords and repeats its steps: log scope, build, post.
        KindLogScope log(code);
        auto sms = std::make_shared<const SmsDictionary>(SmsConversations(ListOf<SmsThreadNode>(result), pause));
        c.Post([sms](ScanFileDelegate& d) { d.ScanSMS(sms); });
        return;
    }
    case ToMask(ScanCategory::CallHistory): return SendRecords(c, code, result, pause, CallRecords, &ScanFileDelegate::ScanCallLog);
    case ToMask(ScanCategory::AddressBook): return SendRecords(c, code, result, pause, ContactRecords, &ScanFileDelegate::ScanContact);
    case ToMask(ScanCategory::BookMark): return SendRecords(c, code, result, pause, BookmarkRecords, &ScanFileDelegate::ScanBookmarks);
    case ToMask(ScanCategory::Reminder): return SendRecords(c, code, result, pause, ReminderRecords, &ScanFileDelegate::ScanReminders);
    case ToMask(ScanCategory::Memo): return SendRecords(c, code, result, pause, NoteRecords, &ScanFileDelegate::ScanMemo);
    case ToMask(ScanCategory::Calendar): return SendRecords(c, code, result, pause, CalendarRecords, &ScanFileDelegate::ScanCalendar);
    default: return;
    }
}

// Position and text count different things. Conversation 3 of 10 at message 40 of 200 calls
// Scanning(3, 10, text), with 40 and 200 filled into the text. Nothing is stored in the progress
// fields, so a report held back by the throttle is dropped, and a later ReportProgress still shows
// the engine's own values.
void DeviceScanManager::PostChatProgress(std::string_view formatKey, int chatNo, int chatCount, int messageNo,
                                         int messageCount) {
    // Formatting and posting only when the throttle lets a message through.
    if (!m_throttle.Allow()) return;
    std::string text =
        FillPlaceholders(LocalizedText(formatKey), {std::to_string(messageNo), std::to_string(messageCount)});
    m_channel->Post([chatNo, chatCount, text = std::move(text)](ScanFileDelegate& d) {
        d.Scanning(chatNo, chatCount, text);
    });
}

void DeviceScanManager::DeliverWxContacts(ScanNodeList<WxContactNode>* list) {
    EngineLog("<微信联系人>数据开始分析.........");
    if (!list) {
        // The receiver is told even when there is no list, with a null pointer instead of an empty
        // collection. The tree takes the list by reference, so null must be handled before it is
        // called.
        m_channel->Post([](ScanFileDelegate& d) { d.ScanWXAddressBook(nullptr); });
        return;
    }
    const auto hidden = [this](const WxContactNode& node) { return m_suffix.isWXChar(node.sWxId, node.sNickName); };
    // Works on the account roots that PrepareDelivery reset for this scan.
    auto accounts = m_wxContacts.Deliver(*list, hidden, Pause());
    EngineLog("<微信联系人>数据分析完成.........");
    m_channel->Post([accounts](ScanFileDelegate& d) { d.ScanWXAddressBook(accounts); });
}

void DeviceScanManager::DeliverWxChats(ScanNodeList<WxChatNode>* list) {
    EngineLog("<微信聊天记录>数据开始分析.........");
    // Here the tree takes the pointer itself, null included. Progress is posted from inside this
    // call, on the worker, and so ahead of the result message below.
    auto accounts = m_wxChats.Deliver(list, Pause(), [this](int chatNo, int chatCount, int messageNo, int messageCount) {
        PostChatProgress(kWxChatProgressKey, chatNo, chatCount, messageNo, messageCount);
    });
    m_channel->Post([accounts](ScanFileDelegate& d) { d.ScanWXChat(accounts); });
    EngineLog("<微信聊天记录>数据分析完成.........");
}

void DeviceScanManager::DeliverWhatsAppChats(ScanNodeList<WaChatNode>* list) {
    EngineLog("<WhatsApp>数据开始分析.........");
    // Same course as DeliverWxChats, on the store roots that PrepareDelivery took from
    // GetWaStoreList.
    auto accounts =
        m_whatsApp.Deliver(list, Pause(), [this](int chatNo, int chatCount, int messageNo, int messageCount) {
            PostChatProgress(kWaChatProgressKey, chatNo, chatCount, messageNo, messageCount);
        });
    m_channel->Post([accounts](ScanFileDelegate& d) { d.ScanWhatsApp(accounts); });
}
