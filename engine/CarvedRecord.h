// CarvedRecord: one row carved from free space, handed by the carver to a parser's
// OnRecordRecovered. Each column has an 8-byte value cell, a value kind (SqliteRecordFormat's
// ValueKind) and a byte size; text and blob values own their bytes. The carver owns the record
// and reuses it for the next candidate, so a parser copies what it keeps. Scan worker only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The value cell of one carved column. Kinds 2..7 hold a signed 32-bit integer in the low half
// (the high half stays 0, so the 64-bit view of a negative one is 2^32 plus the value); kinds
// 8..10 hold a signed 64-bit integer; kinds 11 (blob: all bytes) and 12 (text: the bytes up to
// the first 0 byte, as UTF-8) hold their bytes in `bytes`. A parser may rewrite either.
struct CarvedValue {
    uint64_t cell = 0;
    std::string bytes;

    int32_t Int32() const { return static_cast<int32_t>(static_cast<uint32_t>(cell)); }
    int64_t Int64() const { return static_cast<int64_t>(cell); }
    void SetInt32(int32_t v) { cell = static_cast<uint32_t>(v); }
    void SetInt64(int64_t v) { cell = static_cast<uint64_t>(v); }
    void Clear() {
        cell = 0;
        bytes.clear();
    }
};

struct CarvedRecord {
    uint8_t bDeleted = 1;
    // 1 when a part of the record's overflow chain was missing: the columns past the bytes kept on
    // the page read as zeros (texts end there). Parsers that need whole rows drop such records.
    uint8_t bTruncated = 0;
    // 1 when the record is a whole cell of an intact table leaf that no walk read as a live row (the
    // page check gave it): a row the file holds, handed out as deleted. A parser drops it only where
    // a row it listed holds the very same content, never for a shared key or identity alone.
    uint8_t bWhole = 0;
    uint32_t nPage = 0;
    int32_t nColumns = 0;
    std::vector<CarvedValue> pValues;
    std::vector<uint32_t> pKinds;
    std::vector<uint32_t> pSizes;

    // Sizes the arrays for a table of n columns, keeping capacity. Cells are not cleared here:
    // the carver clears and fills each column just before offering it to the parser.
    void Reset(uint32_t page, int32_t n) {
        bDeleted = 1;
        bTruncated = 0;
        bWhole = 0;
        nPage = page;
        nColumns = n;
        const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
        if (pValues.size() != count) {
            pValues.assign(count, CarvedValue{});
            pKinds.assign(count, 0);
            pSizes.assign(count, 0);
        }
    }
};
