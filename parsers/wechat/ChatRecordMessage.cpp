#include "ChatRecordMessage.h"

#include "FieldReaders.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr uint8_t kContent = 0x5A;
constexpr uint8_t kTime = 0x38;
constexpr uint8_t kFieldsBefore = 0x60;
constexpr uint8_t kSender = 0x42;
constexpr uint8_t kSenderFirst = 0x78;
constexpr uint8_t kTimeBeforeSender = 0x28;
constexpr uint8_t kLocalId = 0x10;
constexpr uint8_t kKind = 0x18;
constexpr uint8_t kMember = 0x52;
constexpr uint8_t kBetween = 0x08;

constexpr std::string_view kGroupMarker = "@chatroom";

// Empty, or a plausible user name.
bool IsNameOrEmpty(const std::string& s) { return s.empty() || IsWxUserName(s); }

// The scans of one record. Positions are file offsets; a forward scan examines a position only
// while its remaining length is at least the floor (the next head's remaining length, and at
// least 2), so it never passes the next record head.
class RecordScan {
public:
    RecordScan(std::span<const uint8_t> file, const ChatRecordHead& head, int64_t now, const std::atomic<bool>* stop)
        : m_file(file), m_head(head), m_now(now), m_stop(stop), m_floor(std::max<size_t>(head.bound, 2)) {}

    std::optional<ChatRecordMessage> Read();

private:
    size_t Rem(size_t pos) const { return pos < m_file.size() ? m_file.size() - pos : 0; }
    bool InScan(size_t pos) const { return Rem(pos) >= m_floor && !IsStopSet(m_stop); }
    uint8_t At(size_t pos) const { return m_file[pos]; }
    // The byte after a field, or nullopt at the end of the file.
    std::optional<uint8_t> After(size_t end) const {
        if (end >= m_file.size()) return std::nullopt;
        return m_file[end];
    }
    // A content field at pos: 0x5A, readable, directly followed by 0x38 or 0x60.
    std::optional<ChatField> ContentAt(size_t pos) const;

    bool FirstScan(size_t& cursor);
    void SenderBeforeTime(size_t senderAt, const ChatField& sender, size_t& cursor);
    // From pos, the first readable varint field of this tag; pos moves past it (or to where the
    // scan ended). With stopAtContent, any 0x5A byte ends the scan there.
    std::optional<uint64_t> ScanVarint(uint8_t tag, size_t& pos, bool stopAtContent, bool& hitContent) const;
    bool ScanFieldsBackward(size_t contentAt);
    void LastResortPattern(size_t contentAt);

    std::span<const uint8_t> m_file;
    const ChatRecordHead& m_head;
    int64_t m_now;
    const std::atomic<bool>* m_stop;
    size_t m_floor;

    ChatRecordMessage m_msg;
    bool m_senderSettled = false;
    bool m_fieldsSettled = false;
    bool m_haveSender = false;
};

std::optional<ChatField> RecordScan::ContentAt(size_t pos) const {
    if (At(pos) != kContent) return std::nullopt;
    auto field = ReadLengthField(m_file, pos);
    if (!field) return std::nullopt;
    const auto next = After(field->end);
    if (!next || (*next != kTime && *next != kFieldsBefore)) return std::nullopt;
    return field;
}

// First scan: finds the content, or a sender field that settles the layout. False when the
// record is to be skipped (never here); cursor is where the content search starts.
bool RecordScan::FirstScan(size_t& cursor) {
    const size_t floor = m_head.bound ? m_head.bound + 1 : 2;  // remaining length greater than g (or 1)
    size_t pos = m_head.valueAt;
    while (Rem(pos) >= floor && !IsStopSet(m_stop)) {
        const uint8_t b = At(pos);
        if (b == kContent && ContentAt(pos)) {
            cursor = pos;
            return true;
        }
        if (b == kSender) {
            if (const auto sender = ReadLengthField(m_file, pos)) {
                const auto next = After(sender->end);
                if (next == kSenderFirst) {
                    m_msg.sSender = sender->Text();
                    m_haveSender = m_senderSettled = true;
                    cursor = sender->end;
                    return true;
                }
                if (next == kTimeBeforeSender) {
                    SenderBeforeTime(pos, *sender, cursor);
                    return true;
                }
                pos = sender->end + 1;  // the byte right after the field is not examined
                continue;
            }
        }
        ++pos;
    }
    cursor = m_head.valueAt;
    return true;
}

std::optional<uint64_t> RecordScan::ScanVarint(uint8_t tag, size_t& pos, bool stopAtContent, bool& hitContent) const {
    while (!hitContent && InScan(pos)) {
        const uint8_t b = At(pos);
        if (stopAtContent && b == kContent) {
            hitContent = true;
            return std::nullopt;
        }
        if (b == tag) {
            if (const auto v = ReadTagVarint(m_file, pos)) {
                pos = v->end;
                return v->value;
            }
        }
        ++pos;
    }
    return std::nullopt;
}

// The layout 38 .. 42 .. 28 .. 10 .. 18 [.. 52] .. 5A.
void RecordScan::SenderBeforeTime(size_t senderAt, const ChatField& sender, size_t& cursor) {
    m_msg.sSender = sender.Text();
    m_haveSender = m_senderSettled = m_fieldsSettled = true;
    // The first 0x38 byte below the sender decides the time.
    for (size_t p = senderAt; p > m_head.valueAt && !IsStopSet(m_stop);) {
        --p;
        if (At(p) != kTime) continue;
        if (const auto t = ReadTimeField(m_file, p, m_now)) m_msg.CreateTime = *t;
        break;
    }
    size_t pos = sender.end;
    bool hitContent = false;
    if (const auto id = ScanVarint(kLocalId, pos, true, hitContent)) m_msg.MesLocalID = int32_t(*id);
    if (const auto kind = ScanVarint(kKind, pos, true, hitContent)) m_msg.Type = int32_t(*kind);
    if (m_head.key.find(kGroupMarker) != std::string::npos) {
        while (!hitContent && InScan(pos)) {
            const uint8_t b = At(pos);
            if (b == kContent) {
                hitContent = true;
                break;
            }
            if (b == kMember) {
                if (const auto member = ReadLengthField(m_file, pos)) {
                    m_msg.sMember = member->Text();
                    pos = member->end;
                    break;
                }
            }
            ++pos;
        }
    }
    cursor = pos;
}

// The layout in which the content is followed by 0x60: every field lies before the content.
// Backward from the content to the record's first byte; the lowest field of each kind wins.
bool RecordScan::ScanFieldsBackward(size_t contentAt) {
    if (Rem(contentAt) < 2 || Rem(contentAt) <= m_head.bound) return false;
    std::optional<std::string> sender, member;
    bool senderSeen = false;
    int64_t time = 0;
    uint64_t localId = 0, kind = 0;
    for (size_t p = contentAt + 1; p > m_head.start && !IsStopSet(m_stop);) {
        --p;
        const uint8_t b = At(p);
        if (b == kSender || b == kMember) {
            const auto field = ReadLengthField(m_file, p);
            if (!field) continue;
            std::string text = field->Text();
            auto& slot = b == kSender ? sender : member;
            if (IsNameOrEmpty(text)) {
                slot = std::move(text);
                if (b == kSender) senderSeen = true;
            } else {
                slot.reset();
            }
        } else if (b == kTime) {
            time = ReadTimeField(m_file, p, m_now).value_or(0);
        } else if (b == kLocalId) {
            if (const auto v = ReadTagVarint(m_file, p)) localId = v->value;
            if (senderSeen) break;
        } else if (b == kKind) {
            if (const auto v = ReadTagVarint(m_file, p)) kind = v->value;
        }
    }
    if (!sender || time == 0) return false;
    m_msg.CreateTime = time;
    m_msg.MesLocalID = int32_t(localId);
    m_msg.Type = int32_t(kind);
    m_msg.sSender = std::move(*sender);
    m_haveSender = true;
    if (member) m_msg.sMember = std::move(*member);
    return true;
}

// Local id and kind from the pattern 10 <v> 08 <v> 18 <v>, searched backward from the content
// down to (not including) the record's first byte.
void RecordScan::LastResortPattern(size_t contentAt) {
    for (size_t p = contentAt + 1; p > m_head.start + 1 && !IsStopSet(m_stop);) {
        --p;
        if (At(p) != kLocalId) continue;
        const auto id = ReadTagVarint(m_file, p);
        if (!id || After(id->end) != kBetween) continue;
        const auto between = ReadTagVarint(m_file, id->end);
        if (!between || After(between->end) != kKind) continue;
        const auto kind = ReadTagVarint(m_file, between->end);
        if (!kind) continue;
        m_msg.MesLocalID = int32_t(id->value);
        m_msg.Type = int32_t(kind->value);
        return;
    }
}

std::optional<ChatRecordMessage> RecordScan::Read() {
    m_msg.sKey = m_head.key;
    m_msg.CreateTime = m_head.time;
    size_t cursor = m_head.valueAt;
    FirstScan(cursor);

    // The content: the first 0x5A field from the cursor followed by 0x38 or 0x60.
    std::optional<ChatField> content;
    size_t contentAt = cursor;
    for (; InScan(contentAt); ++contentAt) {
        if ((content = ContentAt(contentAt))) break;
    }
    if (!content) return std::nullopt;
    m_msg.Message = content->Text();
    if (m_msg.Message.empty()) return std::nullopt;
    cursor = content->end;
    bool fieldsBefore = false;
    if (Rem(content->end) >= 2) {
        if (At(content->end) == kTime) {
            if (const auto v = ReadTagVarint(m_file, content->end)) {
                if (v->valueBytes == 5 && v->value <= uint64_t(INT64_MAX) && IsRecordTime(int64_t(v->value), m_now))
                    m_msg.CreateTime = int64_t(v->value);
                cursor = v->end;
            }
        } else if (At(content->end) == kFieldsBefore) {
            if (!ScanFieldsBackward(contentAt)) return std::nullopt;
            fieldsBefore = true;
        }
    }

    if (!fieldsBefore) {
        if (!m_senderSettled) {
            bool found = false;
            for (size_t p = cursor; InScan(p); ++p) {
                if (At(p) != kSender) continue;
                const auto field = ReadLengthField(m_file, p);
                if (!field) continue;
                std::string text = field->Text();
                if (!IsNameOrEmpty(text)) continue;  // dropped; the scan goes on at the next byte
                m_msg.sSender = std::move(text);
                m_haveSender = found = true;
                cursor = field->end;
                break;
            }
            if (!found) return std::nullopt;
        }
        if (!m_fieldsSettled) {
            size_t pos = cursor;
            bool never = false;
            if (const auto id = ScanVarint(kLocalId, pos, false, never)) m_msg.MesLocalID = int32_t(*id);
            if (const auto kind = ScanVarint(kKind, pos, false, never)) m_msg.Type = int32_t(*kind);
            if (m_head.key.find(kGroupMarker) != std::string::npos) {
                for (; InScan(pos); ++pos) {
                    if (At(pos) != kMember) continue;
                    const auto field = ReadLengthField(m_file, pos);
                    if (!field) continue;
                    std::string text = field->Text();
                    if (!IsNameOrEmpty(text)) continue;
                    m_msg.sMember = std::move(text);
                    break;
                }
            }
        }
        if (m_msg.MesLocalID == 0 && m_msg.Type == 0) {
            if (Rem(contentAt) != m_head.bound) LastResortPattern(contentAt);
            if (m_msg.Type == 0) m_msg.Type = 1;
        }
    }
    if (!m_haveSender || m_msg.sSender.empty() || m_msg.sKey.empty()) return std::nullopt;
    return std::move(m_msg);
}

}  // namespace

std::optional<ChatRecordMessage> ReadChatRecordMessage(std::span<const uint8_t> file, const ChatRecordHead& head,
                                                       int64_t now, const std::atomic<bool>* stop) {
    return RecordScan(file, head, now, stop).Read();
}

size_t CarveChatRecordMessages(ChatRecordImage& image, int64_t now, const std::atomic<bool>* stop,
                               const std::function<void(ChatRecordMessage&)>& onMessage,
                               const std::function<void(size_t consumed)>& onProgress) {
    return ForEachRecordHead(
        image, kMessageHeadLow, now, stop,
        [&](std::span<const uint8_t> view, const ChatRecordHead& head) {
            if (auto message = ReadChatRecordMessage(view, head, now, stop)) onMessage(*message);
        },
        onProgress);
}

size_t CarveChatRecordMessages(std::span<const uint8_t> file, int64_t now, const std::atomic<bool>* stop,
                               const std::function<void(ChatRecordMessage&)>& onMessage,
                               const std::function<void(size_t consumed)>& onProgress) {
    ChatRecordImage image(file);
    return CarveChatRecordMessages(image, now, stop, onMessage, onProgress);
}
