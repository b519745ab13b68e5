#include "ChatRecordContact.h"

#include "FieldReaders.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view kGroupMarker = "@chatroom";
// Keys of the store's own holder records: only their names are taken.
constexpr std::array<std::string_view, 4> kHolderKeys = {"brandsessionholder_weapp", "chatroom_session_box",
                                                         "brandsessionholder", "fav_weapp_messages"};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

class ContactScan {
public:
    ContactScan(std::span<const uint8_t> file, const ChatRecordHead& head, const std::atomic<bool>* stop)
        : m_file(file), m_head(head), m_stop(stop), m_group(head.key.find(kGroupMarker) != std::string::npos) {
        m_contact.sUserName = head.key;
        m_contact.eType = ChatRecordKeyKind(head.key);
    }

    std::optional<ChatRecordContact> Read();

private:
    size_t Rem(size_t pos) const { return pos < m_file.size() ? m_file.size() - pos : 0; }
    bool Stopped() const { return IsStopSet(m_stop); }
    bool ProfileLayout();
    bool MessageLayout(bool startsWith50);
    // A 0x0A field at pos whose payload is a user name.
    std::optional<ChatField> UserNameField(size_t pos) const {
        auto field = ReadLengthField(m_file, pos);
        if (field && IsWxUserName(field->Text())) return field;
        return std::nullopt;
    }

    std::span<const uint8_t> m_file;
    const ChatRecordHead& m_head;
    const std::atomic<bool>* m_stop;
    bool m_group;
    ChatRecordContact m_contact;
};

// 0x0A layout: field 1 holds the contact's fields and is followed by 0x12.
bool ContactScan::ProfileLayout() {
    const auto outer = ReadLengthField(m_file, m_head.valueAt);
    if (!outer || outer->end >= m_file.size() || m_file[outer->end] != 0x12) return false;
    for (auto holder : kHolderKeys)
        if (m_head.key == holder) return true;

    const size_t last = outer->end;  // the 0x12 byte after field 1 is walked too
    size_t pos = outer->end - outer->payload.size();
    bool metUserName = false, haveNick = false, haveWxId = false, haveUrl = false, haveSign = false;
    bool passedE2 = false, passed7A = false;
    while (pos <= last && !Stopped()) {
        const uint8_t b = m_file[pos];
        if (b == 0x0A) {
            metUserName = true;
            if (const auto name = UserNameField(pos)) {
                pos = name->end;
                continue;
            }
            ++pos;
            continue;
        }
        if (!metUserName) {
            ++pos;
            continue;
        }
        std::optional<ChatField> field;
        if ((b == 0x22 && !haveNick) || (b == 0x12 && !haveWxId) || (b == 0x72 && !haveUrl) ||
            (b == 0x4A && !haveSign) || (b == 0x7A && !passed7A) ||
            (b == 0xE2 && !passedE2 && Rem(pos) >= 3 && m_file[pos + 1] == 0x01))
            field = ReadLengthField(m_file, pos);
        if (!field) {
            ++pos;
            continue;
        }
        std::string text = field->Text();
        bool taken = true;
        switch (b) {
        case 0x22:
            m_contact.sNickName = std::move(text);
            haveNick = true;
            break;
        case 0x12:
            taken = text.empty() || IsWxUserName(text);
            if (taken) m_contact.sWxId = std::move(text), haveWxId = true;
            break;
        case 0x72:
            taken = text.empty() || (text.size() >= 5 && StartsWith(text, "http"));
            if (taken) m_contact.sHeadImageUrl = std::move(text), haveUrl = true;
            break;
        case 0x4A:
            taken = field->end < m_file.size() && m_file[field->end] == 0x58;
            if (taken) m_contact.sSignature = std::move(text), haveSign = true;
            break;
        case 0x7A:
            passed7A = true;
            break;
        default:  // 0xE2 0x01
            passedE2 = true;
            break;
        }
        pos = taken ? field->end : pos + 1;
    }
    return true;
}

// 0x50 / 0x18 layout: a message, then E0 01 00 0A and the contact's fields.
bool ContactScan::MessageLayout(bool startsWith50) {
    const size_t floor2 = std::max<size_t>(m_head.bound, 2);
    const size_t floor4 = std::max<size_t>(m_head.bound, 4);
    std::optional<ChatField> content;
    size_t pos = m_head.valueAt;
    for (; Rem(pos) >= floor2 && !Stopped(); ++pos) {
        if (m_file[pos] != 0x5A) continue;
        content = ReadLengthField(m_file, pos);
        if (content && content->end < m_file.size() && m_file[content->end] == 0x38) break;
        content.reset();
    }
    if (!content) return false;
    const auto time = ReadTagVarint(m_file, content->end);
    if (!time) return true;
    const size_t afterTime = time->end;
    if (Rem(afterTime) < floor4) return true;

    static constexpr std::array<uint8_t, 4> kMark = {0xE0, 0x01, 0x00, 0x0A};
    size_t mark = afterTime;
    bool found = false;
    for (; Rem(mark) >= floor4 && !Stopped(); ++mark) {
        if (std::equal(kMark.begin(), kMark.end(), m_file.subspan(mark, kMark.size()).begin())) {
            found = true;
            break;
        }
    }
    if (!found) return true;
    // The nickname: the first 0x22 field below the mark, above the message.
    for (size_t p = mark; p > afterTime && !Stopped();) {
        --p;
        if (m_file[p] != 0x22) continue;
        if (const auto nick = ReadLengthField(m_file, p)) m_contact.sNickName = nick->Text();
        break;
    }
    for (pos = mark + 3; Rem(pos) >= floor2 && !Stopped();) {
        const uint8_t b = m_file[pos];
        if (b == 0x1A && m_group) {
            const auto members = ReadLengthField(m_file, pos);
            if (!members) return false;
            m_contact.sMembers = members->Text();
            return true;
        }
        if (b == 0x12) {
            const auto id = ReadLengthField(m_file, pos);
            if (!id) return false;
            m_contact.sWxId = id->Text();
            if (!m_group) return true;
            pos = id->end;
            continue;
        }
        if (b == 0x0A) {
            const auto passed = ReadLengthField(m_file, pos);
            if (!passed) return false;
            if (startsWith50 && !m_group) return true;
            pos = passed->end;
            continue;
        }
        ++pos;
    }
    return true;
}

std::optional<ChatRecordContact> ContactScan::Read() {
    const uint8_t first = m_file[m_head.valueAt];
    bool ok = false;
    if (first == 0x0A) ok = ProfileLayout();
    else if (first == 0x50 || first == 0x18) ok = MessageLayout(first == 0x50);
    if (!ok) return std::nullopt;
    if (m_contact.eType == 1) m_contact.sSignature.clear();
    return std::move(m_contact);
}

}  // namespace

int32_t ChatRecordKeyKind(std::string_view key) {
    if (StartsWith(key, "wxid_")) return 0;
    if (key.find(kGroupMarker) != std::string_view::npos) return 2;
    if (key.find("gh_") != std::string_view::npos) return 1;
    return 3;
}

std::optional<ChatRecordContact> ReadChatRecordContact(std::span<const uint8_t> file, const ChatRecordHead& head,
                                                       const std::atomic<bool>* stop) {
    return ContactScan(file, head, stop).Read();
}

void CarveChatRecordContacts(ChatRecordImage& image, int64_t now, const std::atomic<bool>* stop,
                             const std::function<void(ChatRecordContact&)>& onContact,
                             const std::function<void(size_t consumed)>& onProgress) {
    ForEachRecordHead(
        image, kContactHeadLow, now, stop,
        [&](std::span<const uint8_t> view, const ChatRecordHead& head) {
            if (auto contact = ReadChatRecordContact(view, head, stop)) onContact(*contact);
        },
        onProgress);
}

void CarveChatRecordContacts(std::span<const uint8_t> file, int64_t now, const std::atomic<bool>* stop,
                             const std::function<void(ChatRecordContact&)>& onContact,
                             const std::function<void(size_t consumed)>& onProgress) {
    ChatRecordImage image(file);
    CarveChatRecordContacts(image, now, stop, onContact, onProgress);
}
