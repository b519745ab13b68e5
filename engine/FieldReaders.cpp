#include "FieldReaders.h"

#include "CCommonInterFace.h"

#include <array>

int32_t ReadProtoVarint(std::span<const uint8_t> data, uint64_t& out, bool fitCheck) {
    if (data.empty()) return -1;
    out = 0;
    ByteReader r(data);
    uint64_t value = 0;
    for (int32_t k = 0; k < 9; ++k) {
        const auto b = r.U8();
        if (!b) return -1;
        // Rule F1: the ninth byte contributes all of its 8 bits.
        value |= k == 8 ? uint64_t{*b} << 56 : uint64_t(*b & 0x7F) << (7 * k);
        if (*b < 0x80) {
            out = value;
            const uint64_t used = static_cast<uint64_t>(k) + 1;
            if (fitCheck && value > data.size() - used) return -1;  // rule F2
            return k + 1;
        }
    }
    return -1;
}

namespace {

struct FieldHead {
    size_t headEnd = 0;  // position of the payload
    size_t length = 0;
};

std::optional<FieldHead> ReadFieldHead(ByteReader& cursor, bool moveAfterTag) {
    if (cursor.Remaining() < 2) return std::nullopt;
    const size_t start = cursor.Position();
    uint64_t tag = 0;
    const int32_t tagLen = ReadProtoVarint(cursor.Bytes().subspan(start), tag, false);
    if (tagLen < 0) return std::nullopt;
    if (moveAfterTag) cursor.Skip(static_cast<size_t>(tagLen));
    const size_t lenAt = start + static_cast<size_t>(tagLen);
    uint64_t length = 0;
    const int32_t lenLen = ReadProtoVarint(cursor.Bytes().subspan(lenAt), length, true);
    if (lenLen < 0) return std::nullopt;
    return FieldHead{lenAt + static_cast<size_t>(lenLen), static_cast<size_t>(length)};
}

}  // namespace

bool ReadTagLenTextField(ByteReader& cursor, std::string* out, bool copy) {
    const auto head = ReadFieldHead(cursor, true);
    if (!head) return false;
    cursor.Seek(head->headEnd);
    const auto payload = cursor.Bytes().subspan(head->headEnd, head->length);
    if (copy && out) {
        size_t n = 0;
        while (n < payload.size() && payload[n] != 0) ++n;
        out->assign(reinterpret_cast<const char*>(payload.data()), n);
    }
    if (!payload.empty() && payload[0] == 0x0A) return true;  // rule F3
    cursor.Skip(head->length);
    return true;
}

bool ReadTagLenBytesField(ByteReader& cursor, std::string* out, bool copy) {
    const auto head = ReadFieldHead(cursor, false);
    if (!head) return false;
    const auto payload = cursor.Bytes().subspan(head->headEnd, head->length);
    if (copy && out) out->assign(reinterpret_cast<const char*>(payload.data()), payload.size());
    cursor.Seek(head->headEnd + head->length);
    return true;
}

bool IsWxUserName(std::string_view text) {
    auto endsWithFirst = [&](std::string_view suffix) {
        const size_t at = text.find(suffix);
        return at != std::string_view::npos && at + suffix.size() == text.size();
    };
    if (endsWithFirst("@chatroom") || endsWithFirst("@openim")) return true;
    static constexpr std::array<std::string_view, 3> kSpecial = {
        "notification_messages", "opencustomerservicemsg", "brandsessionholder_weapp"};
    for (auto s : kSpecial) {
        if (text == s) return true;
    }
    if (text.size() < 6 || text.size() > 20) return false;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!isLetter(text[0]) && text[0] != '_') return false;
    for (char c : text.substr(1)) {
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '_') return false;
    }
    return true;
}

bool CCommonInterFace::ReadTagLenText(ByteReader& cursor, std::string* out, bool copy) {
    return ReadTagLenTextField(cursor, out, copy);
}

bool CCommonInterFace::ReadTagLenBytes(ByteReader& cursor, std::string* out, bool copy) {
    return ReadTagLenBytesField(cursor, out, copy);
}
