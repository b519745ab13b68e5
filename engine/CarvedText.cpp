/*
 * Copies UTF-8 unchanged up to the first 0 byte, or decodes UTF-16 unit by unit into code points
 * and appends each as UTF-8.
 */
#include "CarvedText.h"

#include "ByteReader.h"

#include <cstring>

#include "Utf8Append.h"

namespace {

std::optional<uint16_t> NextUnit(ByteReader& r, bool littleEndian) {
    auto u = r.U16();
    if (!u) return std::nullopt;
    // The reader delivers the high byte first, so little-endian units are swapped: bytes 41 00
    // arrive as 0x4100 and become 0x0041.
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
                // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            } else {
                // The unit after a lone high surrogate is read again as a character of its own;
                // otherwise D800 0041 would lose its "A".
                r.Seek(back);
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
}
