#include "CarvedText.h"

#include "ByteReader.h"

#include <cstring>

namespace {

void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::optional<uint16_t> NextUnit(ByteReader& r, bool littleEndian) {
    auto u = r.U16();
    if (!u) return std::nullopt;
    return littleEndian ? static_cast<uint16_t>((*u >> 8) | (*u << 8)) : *u;
}

}  // namespace

void CopyCarvedText(std::span<const uint8_t> bytes, sqlitefmt::TextEncoding encoding, std::string& out) {
    out.clear();
    if (encoding == sqlitefmt::TextEncoding::Utf8) {
        const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
        const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
        out.assign(reinterpret_cast<const char*>(bytes.data()), n);
        return;
    }
    const bool le = encoding == sqlitefmt::TextEncoding::Utf16le;
    ByteReader r(bytes);
    while (auto unit = NextUnit(r, le)) {
        if (*unit == 0) break;
        uint32_t cp = *unit;
        if (cp >= 0xD800 && cp < 0xDC00) {
            const size_t back = r.Position();
            auto low = NextUnit(r, le);
            if (low && *low >= 0xDC00 && *low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            } else {
                r.Seek(back);
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(cp, out);
    }
}
