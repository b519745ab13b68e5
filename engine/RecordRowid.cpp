/*
 * Works backwards from a record's serial types, each varint found fixing where the one before it
 * must end. The header length is computed first and then compared with the bytes, so a chance
 * match is rejected before the rowid is read.
 */
#include "RecordRowid.h"

#include "SqliteRecordFormat.h"

uint32_t HeaderLengthVarintSize(uint64_t rest) {
    if (rest < 0x7F) return 1;  // the usual header of fewer than 127 bytes
    // The varint counts itself, so its length can push the total over a size limit: for 16382, two
    // bytes would make 16384, which needs three, so the answer is 3.
    uint32_t n = sqlitefmt::VarintLength(rest + 1);
    while (sqlitefmt::VarintLength(rest + n) != n) ++n;
    return n;
}

int64_t EstablishRowid(std::span<const uint8_t> page, uint32_t offset, uint64_t serialTypeBytes,
                       uint64_t bodyBytes, uint32_t keyColumns) {
    if (offset < 3 || offset > page.size()) return 0;  // R1
    if (keyColumns == 1 && page[offset - 1] != 0) return 0;  // R2
    const uint32_t headerEnd = offset - keyColumns;
    const uint64_t rest = serialTypeBytes + keyColumns;
    const uint32_t hlvLen = HeaderLengthVarintSize(rest);
    const auto headerLen = sqlitefmt::ReadVarintEndingAt(page, headerEnd, hlvLen);  // R3
    if (!headerLen || headerLen->length != hlvLen || headerLen->value != rest + hlvLen) return 0;
    const uint32_t rowidEnd = headerEnd - hlvLen;
    const auto rowid = sqlitefmt::ReadVarintEndingAt(page, rowidEnd, 9);  // R4
    if (!rowid) return 0;
    const auto payload = sqlitefmt::ReadVarintEndingAt(page, rowidEnd - rowid->length, 9);  // R5
    if (payload && payload->value != rest + hlvLen + bodyBytes) return 0;
    return static_cast<int64_t>(rowid->value);
}
