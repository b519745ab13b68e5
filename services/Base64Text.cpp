/*
 * Converts bytes to Base64 text and back by packing three bytes, or four characters, into one
 * 24-bit number and shifting the pieces out.
 */
#include "Base64Text.h"

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns 0 to 63, or -1 for a character outside the alphabet, "=" included; Base64Decode stops at
// the -1.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The first byte goes on top: "Man" is 0x4d616e, whose sextets 19, 22, 5 and 46 give
        // "TWFu".
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) text.push_back(kAlphabet[(v >> shift) & 0x3f]);
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // Eight bits need two characters, the second filled up with zero bits: "M" gives "TQ==".
        const uint32_t v = uint32_t(bytes[i]) << 16;
        text += {kAlphabet[v >> 18 & 0x3f], kAlphabet[v >> 12 & 0x3f], '=', '='};
    } else if (rest == 2) {
        // Sixteen bits need three characters: "Ma" gives "TWE=".
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        text += {kAlphabet[v >> 18 & 0x3f], kAlphabet[v >> 12 & 0x3f], kAlphabet[v >> 6 & 0x3f], '='};
    }
    return text;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    std::vector<uint8_t> bytes;
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const int sextet = SextetOf(c);
        if (sextet < 0) break;  // "=", white space or anything else ends the text
        group = group << 6 | uint32_t(sextet);
        if (++count == 4) {
            bytes.push_back(uint8_t(group >> 16));
            bytes.push_back(uint8_t(group >> 8));
            bytes.push_back(uint8_t(group));
            group = 0;
            count = 0;
        }
    }
    // Two characters carry 12 bits, of which the low 4 are filling: "TQ" is 19 * 64 + 16 = 1232,
    // and 1232 >> 4 is 77, "M".
    if (count == 2) {
        bytes.push_back(uint8_t(group >> 4));
    } else if (count == 3) {
        // Three characters carry 18 bits; the low 2 are dropped.
        bytes.push_back(uint8_t(group >> 10));
        bytes.push_back(uint8_t(group >> 2));
    }
    return bytes;
}
