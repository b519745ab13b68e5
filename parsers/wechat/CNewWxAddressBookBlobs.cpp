// The readers of the protocol-buffer blobs of table Friend (WCDB_Contact.sqlite). Each reads a
// blob as a run of fields (tag byte | length varint | payload); a length that does not fit in
// what is left ends the reading, keeping what was read.
#include "CNewWxAddressBook.h"

#include "ChatRecordFile.h"
#include "FieldReaders.h"

#include <array>
#include <string>

namespace {

constexpr size_t kTextBuffer = 260;  // the region and phone buffers hold at most 259 bytes

bool Has(std::span<const uint8_t> blob, size_t pos, size_t n) { return pos <= blob.size() && blob.size() - pos >= n; }

// The byte at pos, or 0 past the end.
uint8_t ByteAt(std::span<const uint8_t> blob, size_t pos) { return pos < blob.size() ? blob[pos] : 0; }

}  // namespace

// dbContactRemark: 0x0A nickname, 0x12 WeChat ID, 0x1A remark; other fields passed over.
bool CNewWxAddressBook::ParseRemark(std::span<const uint8_t> blob, WxFriendRecord& record) {
    size_t pos = 0;
    while (Has(blob, pos, 2)) {
        const uint8_t tag = blob[pos];
        if (tag == 0x0A || tag == 0x12 || tag == 0x1A) {
            const auto field = ReadByteTagField(blob, pos);
            if (!field) return false;
            std::string& target = tag == 0x0A ? record.sNickName : tag == 0x12 ? record.sWxId : record.sRemarkName;
            target = field->Text();
            pos = field->end;
        } else {
            const auto field = ReadLengthField(blob, pos);
            if (!field) return false;
            pos = field->end;
        }
    }
    return true;
}

// dbContactHeadImage: the URL is the payload of one field: the first when it is 0x12 or 0x1A,
// the one after "08 xx", or after one or two fields passed over.
bool CNewWxAddressBook::ParseHeadImage(std::span<const uint8_t> blob, WxFriendRecord& record) {
    if (blob.empty()) return false;
    std::optional<size_t> at;
    auto chooseAt = [&](size_t pos) -> bool {
        const uint8_t b = ByteAt(blob, pos);
        if (pos < blob.size() && (b == 0x12 || b == 0x1A)) at = pos;
        else if (pos < blob.size() && b == 0x08) at = pos + 2;
        return at.has_value();
    };
    if (blob[0] == 0x12 || blob[0] == 0x1A) {
        at = 0;
    } else if (blob[0] == 0x08) {
        at = 2;
    } else if (const auto first = ReadByteTagField(blob, 0)) {
        if (ByteAt(blob, first->end) == 0x08 && first->end < blob.size()) {
            at = first->end + 2;
        } else if (const auto second = ReadByteTagField(blob, first->end)) {
            chooseAt(second->end);
        }
    }
    if (!at) return false;
    const auto url = ReadByteTagField(blob, *at);
    if (!url) return false;
    record.sHeadImageUrl = url->Text();
    return true;
}

// dbContactProfile: up to four rounds of [08 xx] 12 country, 1A province, 22 city, 2A signature;
// the region is country/province/city and is set by the 0x22 field.
bool CNewWxAddressBook::ParseProfile(std::span<const uint8_t> blob, WxFriendRecord& record) {
    std::string region;
    size_t pos = 0;
    auto appendPart = [&](const std::string& part) -> bool {
        const size_t grown = region.size() + (region.empty() ? 0 : 1) + part.size();
        if (grown > kTextBuffer - 1) return false;
        if (!region.empty()) region += '/';
        region += part;
        return true;
    };
    for (int round = 0; round < 4; ++round) {
        if (Has(blob, pos, 2) && blob[pos] == 0x08) pos += 2;
        for (uint8_t tag : {uint8_t(0x12), uint8_t(0x1A), uint8_t(0x22), uint8_t(0x2A)}) {
            if (ByteAt(blob, pos) != tag || pos >= blob.size()) continue;
            const auto field = ReadByteTagField(blob, pos);
            if (!field) return false;
            const std::string text = field->Text();
            if (tag == 0x12) {
                if (text.size() >= kTextBuffer) return false;
                region = text;
            } else if (tag == 0x1A || tag == 0x22) {
                if (!appendPart(text)) return false;
                if (tag == 0x22 && !region.empty()) record.sAddress = region;
            } else {
                record.sSignature = text;
            }
            pos = field->end;
            if (pos >= blob.size()) return true;
        }
    }
    return true;
}

// dbContactSocial: 0A <length> then up to ten fields; the 0x5A field holds the phone list,
// (length, text) pairs joined by spaces into the phone.
bool CNewWxAddressBook::ParseSocial(std::span<const uint8_t> blob, WxFriendRecord& record) {
    if (blob.empty() || blob[0] != 0x0A) return false;
    uint64_t value = 0;
    const int32_t outer = ReadProtoVarint(blob.subspan(1), value, false);
    if (outer < 0) return false;
    size_t pos = 1 + size_t(outer);
    std::array<uint8_t, kTextBuffer> buffer{};
    size_t listSize = 0;
    for (int n = 0; n < 10 && Has(blob, pos, 2); ++n) {
        const uint8_t tag = blob[pos];
        const int32_t used = ReadProtoVarint(blob.subspan(pos + 1), value, true);
        if (used < 0) return false;
        const size_t payloadAt = pos + 1 + size_t(used);
        if (tag == 0x38) {
            pos = payloadAt;
            continue;
        }
        if (tag == 0x5A) {
            if (value > kTextBuffer - 1) return false;
            for (size_t i = 0; i < value; ++i) buffer[i] = blob[payloadAt + i];
            listSize = size_t(value);
            break;
        }
        pos = payloadAt + size_t(value);
    }
    size_t end = 0;
    while (end < listSize && buffer[end] != 0) ++end;
    const std::span<const uint8_t> list(buffer.data(), end);
    std::string phones;
    for (size_t at = 0; at < list.size();) {
        uint64_t length = 0;
        const int32_t used = ReadProtoVarint(list.subspan(at), length, true);
        if (used < 0) break;
        const size_t textAt = at + size_t(used);
        if (length > 0) {
            if (!phones.empty()) phones += ' ';
            phones.append(reinterpret_cast<const char*>(list.data() + textAt), size_t(length));
        }
        at = textAt + size_t(length);
    }
    if (!phones.empty()) record.sPhone = std::move(phones);
    return true;
}

// First member-list layout: after the marker 20 F4 03, the first 0x0A field holds the names.
bool CNewWxAddressBook::ParseMarkedMemberList(std::span<const uint8_t> blob, WxFriendRecord& record) {
    if (blob.empty()) return false;
    size_t at = 0;
    if (blob.size() >= 4) {
        static constexpr std::array<uint8_t, 3> kMarker = {0x20, 0xF4, 0x03};
        for (at = 0; at + kMarker.size() < blob.size(); ++at) {
            if (blob[at] == kMarker[0] && blob[at + 1] == kMarker[1] && blob[at + 2] == kMarker[2]) break;
        }
        const bool marked = at + kMarker.size() < blob.size();
        if (marked) {
            while (at < blob.size() && blob[at] != 0x0A) ++at;
        }
    }
    if (ByteAt(blob, at) != 0x0A || at >= blob.size()) return false;
    const auto field = ReadLengthField(blob, at);
    if (!field || field->payload.empty()) return false;
    record.MemberNames.Add(field->Text());
    return true;
}

// dbContactChatRoom: the marked layout, else the plain one.
bool CNewWxAddressBook::ParseChatRoom(std::span<const uint8_t> blob, WxFriendRecord& record) {
    return ParseMarkedMemberList(blob, record) || ParsePlainMemberList(blob, record);
}

bool CNewWxAddressBook::ParsePlainMemberList(std::span<const uint8_t> blob, WxFriendRecord& record) {
    size_t pos = 0;
    for (uint8_t optional : {uint8_t(0x32), uint8_t(0x12)}) {
        if (pos >= blob.size() || blob[pos] != optional) continue;
        const auto field = ReadByteTagField(blob, pos);
        if (!field) return false;
        pos = field->end;
    }
    const auto members = ReadByteTagField(blob, pos);
    if (!members) return false;
    const std::string_view names(reinterpret_cast<const char*>(members->payload.data()), members->payload.size());
    record.MemberNames.Add(names);
    return true;
}
