// BplistFileInfoReader: the fast path for a Manifest.db `file` blob. It reads just the four
// values of $objects[1] (Size, LastModified, LastStatusChange, Birth) straight from the bytes
// of a binary property list, without building a tree. Anything it does not recognise is
// reported by rule number, and the caller falls back to the full property-list library.
// Stateless apart from the caller's bytes, which must outlive the call; any thread.
//
// Layout of a binary property list (integers big-endian; N = size of the blob):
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
// Markers used here (high nibble: kind, low nibble: size or count; count 0xF means an
// integer object follows with the real count):
//   0x1n   | 2^n bytes  | integer (1, 2, 4 bytes unsigned; 8 bytes two's complement)
//   0x5n   | n bytes    | ASCII string
//   0xAn   | n×R bytes  | array of object references
//   0xDn   | 2n×R bytes | dictionary: n key references, then n value references
// Rules (a failed check reports its number):
//   1. The blob starts with "bplist00" and is long enough for header, one object and trailer.
//   2. S and R are 1..8; k >= 1; the top index is below k.
//   3. The offset table lies between the header and the trailer: T >= 8, T + k×S <= N-32.
//   4. An object reference is below k; its offset points between the header and the offset table.
//   5. A count (inline or extended) is a non-negative integer and its references fit before
//      the offset table.
//   6. The top object is a dictionary with an ASCII key "$objects" whose value is an array
//      of at least two elements; element 1 is a dictionary.
//   7. Every key examined in the two dictionaries (up to the last one wanted) is an ASCII
//      string; other key kinds are not recognised.
//   8. Each of the four values, when present, is an integer of 1, 2, 4 or 8 bytes; a missing
//      key reads as 0. With duplicate keys the first one counts.
#pragma once

#include "ByteReader.h"
#include "ManifestFileInfo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct BplistFileInfoResult {
    ManifestFileInfo info;
    int nFailedRule = 0;  // 0: read; otherwise the number of the rule that rejected the bytes

    bool Ok() const { return nFailedRule == 0; }
};

class BplistFileInfoReader {
public:
    static BplistFileInfoResult Read(std::span<const uint8_t> blob);

private:
    struct Container {
        uint64_t count = 0;
        size_t refsAt = 0;  // offset of the first reference
    };

    explicit BplistFileInfoReader(std::span<const uint8_t> blob) : m_blob(blob) {}

    int ReadTrailer();
    // Offset of an object (rule 4).
    std::optional<size_t> ObjectOffset(uint64_t ref) const;
    std::optional<uint64_t> RefAt(size_t at) const;
    // An array (0xA) or dictionary (0xD) object; refsPerEntry is 1 or 2 (rules 4 and 5).
    std::optional<Container> OpenContainer(uint64_t ref, uint8_t kind, int refsPerEntry, int& failedRule) const;
    // Looks up the ASCII keys in a dictionary; found[i] receives the value reference of keys[i].
    int FindKeys(const Container& dict, std::span<const std::string_view> keys,
                 std::span<std::optional<uint64_t>> found) const;
    std::optional<std::string_view> AsciiString(uint64_t ref) const;
    std::optional<int64_t> Integer(uint64_t ref) const;
    BplistFileInfoResult Run();

    std::span<const uint8_t> m_blob;
    uint8_t m_offsetSize = 0;
    uint8_t m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_topObject = 0;
    size_t m_offsetTable = 0;
};
