#include "PersonName.h"

#include <optional>

namespace {

// The code point of a well-formed UTF-8 sequence of `length` bytes starting at s[at]; nullopt
// for anything else (bytes that no CJK character is written with).
std::optional<uint32_t> DecodeAt(std::string_view s, size_t at, size_t length) {
    if (at + length > s.size() || length < 1 || length > 4) return std::nullopt;
    const auto lead = static_cast<uint8_t>(s[at]);
    static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t cp = lead & kLeadMask[length];
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<uint8_t>(s[at + i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    return cp;
}

size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

std::optional<uint32_t> FirstCodePoint(std::string_view s) {
    return s.empty() ? std::nullopt : DecodeAt(s, 0, SequenceLength(static_cast<uint8_t>(s[0])));
}

std::optional<uint32_t> LastCodePoint(std::string_view s) {
    size_t at = s.size();
    // Back over at most three continuation bytes to the lead byte of the last character.
    for (size_t n = 0; at > 0 && n < 4; ++n) {
        --at;
        if ((static_cast<uint8_t>(s[at]) & 0xC0) != 0x80) break;
    }
    if (at >= s.size()) return std::nullopt;
    const size_t length = SequenceLength(static_cast<uint8_t>(s[at]));
    return at + length == s.size() ? DecodeAt(s, at, length) : std::nullopt;
}

}  // namespace

bool IsCjkCodePoint(uint32_t cp) {
    struct Range {
        uint32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x1100, 0x11FF},    // Hangul Jamo
        {0x3005, 0x3007},    // ideographic iteration mark, closing mark, number zero
        {0x3040, 0x30FF},    // Hiragana, Katakana
        {0x3130, 0x318F},    // Hangul compatibility Jamo
        {0x31F0, 0x31FF},    // Katakana phonetic extensions
        {0x3400, 0x4DBF},    // CJK extension A
        {0x4E00, 0x9FFF},    // CJK unified ideographs
        {0xA960, 0xA97F},    // Hangul Jamo extended A
        {0xAC00, 0xD7FF},    // Hangul syllables, Jamo extended B
        {0xF900, 0xFAFF},    // CJK compatibility ideographs
        {0xFF66, 0xFF9F},    // half-width Katakana
        {0x20000, 0x3134F},  // CJK extensions B to G and compatibility supplement
    };
    for (const Range& r : kRanges)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

std::string JoinPersonName(std::string_view last, std::string_view first) {
    std::string name(last);
    if (last.empty() || first.empty()) return name.append(first);
    const auto end = LastCodePoint(last);
    const auto start = FirstCodePoint(first);
    if (!(end && start && IsCjkCodePoint(*end) && IsCjkCodePoint(*start))) name.push_back(' ');
    return name.append(first);
}
