// SqliteRecordFormat: the pieces of SQLite's on-disk record and b-tree format that the
// carver needs, as pure functions over bytes: varints, serial types, the local-payload rule
// and the database header. Stateless; callable from any thread.
//
// Database header (first 100 bytes of page 1):
//   offset | size | meaning
//   0      | 16   | "SQLite format 3\0"
//   16     | 2    | page size; 1 means 65536                               (rule H1)
//   20     | 1    | reserved bytes at the end of every page                (rule H2)
//   56     | 4    | text encoding: 1 UTF-8, 2 UTF-16le, 3 UTF-16be          (rule H3)
// Rules: H1 the page size must be a power of two from 512 to 65536; H2 the usable size
// (page size minus reserved bytes) must be at least 480; H3 any other encoding value reads
// as UTF-8 (SQLite treats 0 the same way for an empty database).
//
// B-tree page header (at byte 0, or at byte 100 on page 1):
//   offset | size | meaning
//   0      | 1    | page type: 2 interior index, 5 interior table, 10 leaf index, 13 leaf table
//   3      | 2    | cell count
//   8      | 4    | right-most child (interior pages only; their header is 12 bytes)
//   8/12   | 2×n  | cell-pointer array, one offset per cell
#pragma once

#include "ByteReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sqlitefmt {

inline constexpr uint8_t kInteriorIndex = 2;
inline constexpr uint8_t kInteriorTable = 5;
inline constexpr uint8_t kLeafIndex = 10;
inline constexpr uint8_t kLeafTable = 13;
inline constexpr uint32_t kLeafHeaderSize = 8;
inline constexpr uint32_t kInteriorHeaderSize = 12;
inline constexpr uint32_t kFileHeaderSize = 100;

constexpr bool IsLeafPage(uint8_t type) { return type == kLeafIndex || type == kLeafTable; }
constexpr bool IsInteriorPage(uint8_t type) { return type == kInteriorIndex || type == kInteriorTable; }
// The b-tree header's size by page type: 12 bytes on interior pages, 8 on every other.
constexpr uint32_t BtreeHeaderSize(uint8_t type) { return IsInteriorPage(type) ? kInteriorHeaderSize : kLeafHeaderSize; }

enum class TextEncoding : uint8_t { Utf8 = 1, Utf16le = 2, Utf16be = 3 };

struct DatabaseHeader {
    uint32_t pageSize = 0;    // 512..65536
    uint32_t usableSize = 0;  // page size minus reserved bytes
    TextEncoding encoding = TextEncoding::Utf8;
};

// Reads the first 100 bytes of a database file (rules H1 to H3); nullopt when they break H1/H2
// or are fewer than 100.
std::optional<DatabaseHeader> ParseDatabaseHeader(std::span<const uint8_t> first100);

// Reads a SQLite varint at the start of data, using at most data.size() bytes (and at most 9).
// Returns the number of bytes used (1..9) and stores the value, or -1 when the bytes run out
// before the integer ends (value untouched).
int ReadVarint(std::span<const uint8_t> data, uint64_t& value);

// Reads the varint that ends exactly at `end` (exclusive) and is exactly k bytes long: the
// first k-1 bytes carry the continuation bit, the last does not (for k = 9 the first 8 carry
// it). Tries k from maxLen down to 1 and returns the first fit; nullopt when none lies inside
// [0, end). Used to read a cell's prefix backwards from its record header.
struct BackwardVarint {
    uint64_t value = 0;
    uint32_t length = 0;
};
std::optional<BackwardVarint> ReadVarintEndingAt(std::span<const uint8_t> page, uint32_t end,
                                                 uint32_t maxLen);

// Number of bytes a varint of this value takes.
uint32_t VarintLength(uint64_t value);

// Value kinds of a carved column (CarvedRecord), derived from the serial type.
enum ValueKind : uint32_t {
    kKindRowidAlias = 0,  // INTEGER PRIMARY KEY first column; the value is the rowid
    kKindNull = 1,
    kKindZero = 2,
    kKindOne = 3,
    kKindInt8 = 4,
    kKindInt16 = 5,
    kKindInt24 = 6,
    kKindInt32 = 7,
    kKindInt48 = 8,
    kKindInt64 = 9,
    kKindReal = 10,
    kKindBlob = 11,
    kKindText = 12,
};

struct SerialTypeInfo {
    uint32_t kind = 0;
    uint64_t size = 0;  // bytes in the record body
};
// Serial type -> kind and body size; nullopt for the reserved types 10 and 11. Inline: the
// carver calls it for every column of every candidate.
inline constexpr SerialTypeInfo kFixedSerialTypes[12] = {
    {kKindNull, 0}, {kKindInt8, 1},  {kKindInt16, 2}, {kKindInt24, 3}, {kKindInt32, 4}, {kKindInt48, 6},
    {kKindInt64, 8}, {kKindReal, 8}, {kKindZero, 0},  {kKindOne, 0},   {0, 0},          {0, 0}};
constexpr std::optional<SerialTypeInfo> SerialTypeKind(uint64_t serialType) {
    if (serialType >= 12) {
        return serialType % 2 == 0 ? SerialTypeInfo{kKindBlob, (serialType - 12) / 2}
                                   : SerialTypeInfo{kKindText, (serialType - 13) / 2};
    }
    if (serialType == 10 || serialType == 11) return std::nullopt;
    return kFixedSerialTypes[serialType];
}

// The serial types that fit in one varint byte (0..127), looked up instead of computed.
struct OneByteSerialType {
    uint8_t kind = 0;
    uint8_t reserved = 0;  // 10 and 11
    uint8_t size = 0;
};
inline constexpr auto kOneByteSerialTypes = [] {
    std::array<OneByteSerialType, 128> table{};
    for (uint32_t t = 0; t < table.size(); ++t) {
        const auto info = SerialTypeKind(t);
        table[t] = info ? OneByteSerialType{static_cast<uint8_t>(info->kind), 0, static_cast<uint8_t>(info->size)}
                        : OneByteSerialType{0, 1, 0};
    }
    return table;
}();

// The serial type whose varint starts at `pos`: its length in bytes (0 when it runs off the
// bytes) and its kind and size (nullopt for the reserved types). Inline for the same reason.
struct SerialTypeAt {
    uint32_t length = 0;
    std::optional<SerialTypeInfo> info;
};
inline SerialTypeAt ReadSerialType(std::span<const uint8_t> bytes, size_t pos) {
    ByteReader r(bytes, pos);
    const auto first = r.U8();
    if (!first) return {};
    if (*first < 0x80) {
        const OneByteSerialType t = kOneByteSerialTypes[*first];
        if (t.reserved) return {1, std::nullopt};
        return {1, SerialTypeInfo{t.kind, t.size}};
    }
    // The rare serial type of more than one byte.
    r.Seek(pos);
    const auto wide = r.SqliteVarint();
    if (!wide) return {};
    return {static_cast<uint32_t>(r.Position() - pos), SerialTypeKind(*wide)};
}

// How much of a payload of `payloadSize` bytes stays on a leaf page of the given usable size
// (SQLite's rule; index pages keep less than table pages). Equal to the payload size when
// nothing spills.
uint32_t LocalPayloadSize(uint64_t payloadSize, uint32_t usableSize, bool indexPage);

}  // namespace sqlitefmt
