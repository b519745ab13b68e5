// BplistObjectTable: the trailer, offset table and object markers of a binary property list,
// read straight from the bytes: the part that every reader of such bytes in the engine shares
// (the fast file-blob reader, the shape check before libplist). Holds a view of the caller's
// bytes, which must outlive it; any thread.
//
// Layout (integers big-endian; N = size of the bytes):
//   offset | size | meaning
//   0      | 8    | "bplist00"
//   8      | ...  | objects, each a marker byte and its payload
//   T      | k×S  | offset table: k offsets of S bytes, one per object
//   N-32   | 6    | unused, sort version
//   N-26   | 1    | S: size of an offset in the offset table (1..8)
//   N-25   | 1    | R: size of an object reference (1..8)
//   N-24   | 8    | k: number of objects
//   N-16   | 8    | index of the top object
//   N-8    | 8    | T: offset of the offset table
// A marker's high nibble is the object's kind, its low nibble a size or count; a count of 0xF
// means an integer object (marker 0x1n, 2^n bytes, n <= 3) follows with the real count.
// Rules (numbered as the readers report them):
//   1. The bytes start with "bplist00" and are long enough for header, one object and trailer.
//   2. S and R are 1..8; k >= 1; the top index is below k.
//   3. The offset table lies between the header and the trailer: T >= 8, T + k×S <= N-32.
//   4. An object reference is below k; its offset points between the header and the offset table.
//   5. An extended count is an integer of 1, 2, 4 or 8 bytes before the offset table.
#pragma once

#include "ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class BplistObjectTable {
public:
    // Object kinds (a marker's high nibble) the engine's readers look at.
    static constexpr uint8_t kKindInteger = 0x1;
    static constexpr uint8_t kKindData = 0x4;
    static constexpr uint8_t kKindAscii = 0x5;
    static constexpr uint8_t kKindUtf16 = 0x6;
    static constexpr uint8_t kKindUtf8 = 0x7;
    static constexpr uint8_t kKindArray = 0xA;
    static constexpr uint8_t kKindOrderedSet = 0xB;
    static constexpr uint8_t kKindSet = 0xC;
    static constexpr uint8_t kKindDict = 0xD;

    // The table of the bytes (rules 1 to 3); nullopt with the failed rule in failedRule.
    static std::optional<BplistObjectTable> Read(std::span<const uint8_t> bytes, int& failedRule);

    uint64_t ObjectCount() const { return m_objectCount; }
    uint64_t TopObject() const { return m_topObject; }
    uint8_t RefSize() const { return m_refSize; }
    // The bytes before the offset table: every object and reference lies in them.
    std::span<const uint8_t> ObjectArea() const { return m_bytes.first(m_offsetTable); }

    // Offset of an object (rule 4).
    std::optional<size_t> ObjectOffset(uint64_t ref) const;
    // The reference of R bytes at an offset in the object area.
    std::optional<uint64_t> RefAt(size_t at) const;

    struct Object {
        uint8_t kind = 0;     // the marker's high nibble
        uint8_t nibble = 0;   // the marker's low nibble
        size_t afterMarker = 0;
    };
    // The marker of an object (rule 4: its offset; the marker byte is then always there).
    std::optional<Object> ObjectAt(uint64_t ref) const;
    struct Count {
        uint64_t value = 0;
        size_t payloadAt = 0;  // the first byte after the marker and any extended count
    };
    // The count of a counted object: the low nibble, or the extended count after it (rule 5).
    std::optional<Count> CountOf(const Object& object) const;

private:
    explicit BplistObjectTable(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    std::span<const uint8_t> m_bytes;
    uint8_t m_offsetSize = 0;
    uint8_t m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_topObject = 0;
    size_t m_offsetTable = 0;
};
