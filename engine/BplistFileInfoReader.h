// BplistFileInfoReader: the fast path for a Manifest.db `file` blob. It reads just the four
// values of $objects[1] (Size, LastModified, LastStatusChange, Birth) straight from the bytes
// of a binary property list, without building a tree. Anything it does not recognise is
// reported by rule number, and the caller falls back to the full property-list library.
// Stateless apart from the caller's bytes, which must outlive the call; any thread.
//
// The bytes' trailer, offset table and rules 1 to 5 are those of BplistObjectTable.
// Markers used here (high nibble: kind, low nibble: size or count):
//   0x1n   | 2^n bytes  | integer (1, 2, 4 bytes unsigned; 8 bytes two's complement)
//   0x5n   | n bytes    | ASCII string
//   0xAn   | n×R bytes  | array of object references
//   0xDn   | 2n×R bytes | dictionary: n key references, then n value references
// Rules (a failed check reports its number; 1 to 4 as in BplistObjectTable):
//   5. A count (inline or extended) is a non-negative integer and its references fit before
//      the offset table.
//   6. The top object is a dictionary with an ASCII key "$objects" whose value is an array
//      of at least two elements; element 1 is a dictionary.
//   7. Every key examined in the two dictionaries (up to the last one wanted) is an ASCII
//      string; other key kinds are not recognised.
//   8. Each of the four values, when present, is an integer of 1, 2, 4 or 8 bytes; a missing
//      key reads as 0. With duplicate keys the first one counts.
#pragma once

#include "BplistObjectTable.h"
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

    explicit BplistFileInfoReader(const BplistObjectTable& table) : m_table(table) {}

    // An array (0xA) or dictionary (0xD) object; refsPerEntry is 1 or 2 (rules 4 and 5).
    std::optional<Container> OpenContainer(uint64_t ref, uint8_t kind, int refsPerEntry, int& failedRule) const;
    // Looks up the ASCII keys in a dictionary; found[i] receives the value reference of keys[i].
    int FindKeys(const Container& dict, std::span<const std::string_view> keys,
                 std::span<std::optional<uint64_t>> found) const;
    std::optional<std::string_view> AsciiString(uint64_t ref) const;
    std::optional<int64_t> Integer(uint64_t ref) const;
    BplistFileInfoResult Run();

    const BplistObjectTable& m_table;
};
