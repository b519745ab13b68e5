// BplistFileInfoReader: the reader of a Manifest.db `file` blob that is a binary property list.
// It reads just the four values of $objects[1] (Size, LastModified, LastStatusChange, Birth)
// straight from the bytes, without building a tree: only the objects on the way to them are
// looked at, each once, so a blob costs what those objects hold whatever the rest of it spells
// out. Where libplist would read the same bytes, it reads the same values. What it cannot read
// is reported by rule number. Stateless apart from the caller's bytes, which must outlive the
// call; any thread.
//
// The bytes' trailer, offset table and rules 1 to 5 are those of BplistObjectTable.
// Markers used here (high nibble: kind, low nibble: size or count):
//   0x1n   | 2^n bytes  | integer (1, 2, 4 bytes unsigned; 8 bytes two's complement; of 16
//          |            | bytes the last 8, as libplist reads it)
//   0x2n   | 2^n bytes  | real (4 or 8 bytes, IEEE 754, big-endian)
//   0x5n   | n bytes    | ASCII string
//   0x6n   | 2n bytes   | UTF-16 string (big-endian units)
//   0xAn   | n×R bytes  | array of object references (a set, 0xCn, is read as an array)
//   0xDn   | 2n×R bytes | dictionary: n key references, then n value references
// Rules (a failed check reports its number; 1 to 4 as in BplistObjectTable):
//   5. A count (inline or extended) is a non-negative integer and its references fit before
//      the offset table.
//   6. The top object is a dictionary with a key "$objects" whose value is an array (or set) of
//      at least two elements; element 1 is a dictionary.
//   7. Every key examined in the two dictionaries (up to the last one wanted) is an ASCII or
//      UTF-16 string (libplist reads no other key); a key is compared up to its first NUL
//      character, as libplist compares it. With duplicate keys the first one counts.
//   8. A value is an integer or a real (as a whole number, truncated; NaN or a real outside 64
//      bits is none). A missing key, or a value of another kind or that cannot be read, gives
//      no value: an unknown size (ManifestFileInfo), a time of 0.
#pragma once

#include "BplistObjectTable.h"
#include "ManifestFileInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct BplistFileInfoResult {
    ManifestFileInfo info;
    int nFailedRule = 0;  // 0: read; otherwise the number of the rule that rejected the bytes
    bool bBinary = false; // the bytes begin with the signature of a binary list

    bool Ok() const { return nFailedRule == 0; }
    bool Binary() const { return bBinary; }
};

class BplistFileInfoReader {
public:
    static BplistFileInfoResult Read(std::span<const uint8_t> blob);

private:
    struct Container {
        uint64_t count = 0;
        size_t refsAt = 0;  // offset of the first reference
    };

    explicit BplistFileInfoReader(const BplistObjectTable& table) : m_table(table) {}

    // An array (0xA, or a set 0xC with `orSet`) or dictionary (0xD) object; refsPerEntry is 1
    // or 2 (rules 4 and 5).
    std::optional<Container> OpenContainer(uint64_t ref, uint8_t kind, int refsPerEntry, int& failedRule,
                                           bool orSet = false) const;
    // Looks up the keys in a dictionary; found[i] receives the value reference of keys[i] (rule 7).
    int FindKeys(const Container& dict, std::span<const std::string_view> keys,
                 std::span<std::optional<uint64_t>> found) const;
    // The text of a key object (an ASCII or UTF-16 string; a UTF-16 one up to its first NUL);
    // nullopt when it is no string. A UTF-16 text is written into the buffer, which holds the
    // longest key wanted.
    using KeyBuffer = std::array<char, 16>;
    std::optional<std::string_view> KeyText(uint64_t ref, KeyBuffer& buffer) const;
    // The value of an integer or real object as a whole number (rule 8).
    std::optional<int64_t> Number(uint64_t ref) const;
    BplistFileInfoResult Run();

    const BplistObjectTable& m_table;
};
