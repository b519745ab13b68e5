#include "StoredText.h"

#include "ByteReader.h"

#include <cstdint>
#include <span>

namespace {

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// One UTF-8 sequence from the reader; false when it is malformed.
//   1. lead 00-7F: one byte;
//   2. lead C2-DF: one continuation byte (C0, C1 would be overlong);
//   3. lead E0-EF: two; after E0 the second byte is A0-BF (overlong), after ED 80-9F (surrogates);
//   4. lead F0-F4: three; after F0 the second byte is 90-BF, after F4 80-8F (above U+10FFFF);
//   5. any other lead byte, or a continuation outside 80-BF, is malformed.
bool NextSequence(ByteReader& reader) {
    const uint8_t lead = *reader.U8();
    if (lead < 0x80) return true;
    size_t continuation = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return false;
    }
    for (size_t i = 0; i < continuation; ++i) {
        const auto byte = reader.U8();
        if (!byte || *byte < low || *byte > high) return false;
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    ByteReader reader(AsBytes(bytes));
    while (!reader.AtEnd())
        if (!NextSequence(reader)) return false;
    return true;
}

std::string TextFromStoredBytes(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    ByteReader reader(AsBytes(bytes));
    while (const auto byte = reader.U8()) {
        if (*byte < 0x80) {
            text.push_back(static_cast<char>(*byte));
        } else {
            text.push_back(static_cast<char>(0xC0 | (*byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (*byte & 0x3F)));
        }
    }
    return text;
}
