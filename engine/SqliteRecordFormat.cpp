/*
 * Decodes the sizes and numbers that SQLite's file format packs into bytes: the database header,
 * varints read forwards or backwards, and the share of a payload kept on its page. The functions
 * hold no state, and unreadable input comes back as nullopt or -1.
 */
#include "SqliteRecordFormat.h"

#include "ByteReader.h"

namespace sqlitefmt {

std::optional<DatabaseHeader> ParseDatabaseHeader(std::span<const uint8_t> first100) {
    if (first100.size() < kFileHeaderSize) return std::nullopt;
    ByteReader r(first100);
    DatabaseHeader h;
    r.Seek(16);
    const uint32_t raw = *r.U16();
    // 65536 does not fit in 16 bits, so the format stores it as 1.
    h.pageSize = raw == 1 ? 65536u : raw;
    // Rule H1: a power of two from 512 to 65536.
    if (h.pageSize < 512 || (h.pageSize & (h.pageSize - 1)) != 0) return std::nullopt;
    r.Seek(20);
    const uint8_t reserved = *r.U8();
    h.usableSize = h.pageSize - reserved;
    // Rule H2: SQLite refuses usable sizes below 480.
    if (h.usableSize < 480) return std::nullopt;
    r.Seek(56);
    const uint32_t enc = *r.U32();
    // Rule H3.
    if (enc == 2) h.encoding = TextEncoding::Utf16le;
    else if (enc == 3) h.encoding = TextEncoding::Utf16be;
    return h;
}

int ReadVarint(std::span<const uint8_t> data, uint64_t& value) {
    if (data.empty()) return -1;
    ByteReader r(data);
    auto v = r.SqliteVarint(9);
    if (!v) return -1;
    value = *v;
    return static_cast<int>(r.Position());
}

std::optional<BackwardVarint> ReadVarintEndingAt(std::span<const uint8_t> page, uint32_t end,
                                                 uint32_t maxLen) {
    if (end > page.size()) return std::nullopt;
    // Tries the longest length first, so continuation bytes before the last one are included: 81
    // 05 after a byte below 0x80 gives 133 in two bytes, not 5 in one.
    for (uint32_t k = maxLen > 9 ? 9 : maxLen; k >= 1; --k) {
        if (k > end) continue;
        ByteReader r(page.first(end), end - k);
        auto v = r.SqliteVarint(k);
        if (v && r.Position() == end) return BackwardVarint{*v, k};
    }
    return std::nullopt;
}

uint32_t VarintLength(uint64_t value) {
    // Eight bytes carry 7 bits each, 56 in all; a larger value needs the ninth byte.
    if (value > (uint64_t{1} << 56) - 1) return 9;
    uint32_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

uint32_t LocalPayloadSize(uint64_t payloadSize, uint32_t usableSize, bool indexPage) {
    const uint64_t u = usableSize;
    const uint64_t maxLocal = indexPage ? ((u - 12) * 64 / 255) - 23 : u - 35;
    if (payloadSize <= maxLocal) return static_cast<uint32_t>(payloadSize);
    const uint64_t minLocal = ((u - 12) * 32 / 255) - 23;
    // With 4096 usable bytes, a table payload of 5000 keeps 489 + 4511 % 4092 = 908 bytes, and the
    // other 4092 fill one overflow page exactly. For 4100 the sum is 4100, above the limit of
    // 4061, so only 489 stay.
    const uint64_t k = minLocal + ((payloadSize - minLocal) % (u - 4));
    return static_cast<uint32_t>(k <= maxLocal ? k : minLocal);
}

}  // namespace sqlitefmt
