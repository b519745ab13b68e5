// MbdbReader: reads the records of an older backup manifest, Manifest.mbdb, one at a time
// from its whole image in memory. The caller owns the image and keeps it alive while reading.
// Not thread-safe; one reader per parse.
//
// Layout (all integers big-endian):
//   offset | size | meaning
//   0      | 4    | "mbdb"
//   4      | 2    | 05 00 (format version)
//   6      | ...  | records, one after another up to the end of the file
// A record:
//   string | domain          (a string is a u16 length and that many bytes;
//   string | relative path    0xFFFF stands for no string: only the two length bytes)
//   string | link target (skipped)
//   string | content hash (skipped)
//   string | encryption key (skipped)
//   +0     | 2    | file mode (not read)
//   +2     | 8    | inode number (not read)
//   +10    | 4    | user id (not read)
//   +14    | 4    | group id (not read)
//   +18    | 4    | modification time, unsigned Unix seconds
//   +22    | 4    | last access time
//   +26    | 4    | creation time
//   +30    | 8    | size in bytes, unsigned
//   +38    | 1    | protection class (not read)
//   +39    | 1    | number of properties N
//   N × (string name, string value), skipped
// Rules:
//   1. The image starts with the six signature bytes, else it is no Manifest.mbdb.
//   2. A string whose length runs past the end of the image ends the parse: the record in
//      hand is dropped, nothing after it is read.
//   3. Fewer than 40 bytes after the five strings: the last record is cut short and dropped.
//   4. A property string cut short ends the parse the same way (rule 2).
#pragma once

#include "ByteReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct MbdbEntry {
    std::string sDomain;
    std::string sRelativePath;
    uint64_t nSize = 0;
    int64_t nMtime = 0;
    int64_t nAtime = 0;
    int64_t nCtime = 0;
};

class MbdbReader {
public:
    static constexpr size_t kHeaderSize = 6;

    explicit MbdbReader(std::span<const uint8_t> image);

    static bool HasSignature(std::span<const uint8_t> image);

    // The next record; nullopt at the end of the image or where a rule above ends the parse.
    std::optional<MbdbEntry> Next();
    size_t Position() const { return m_reader.Position(); }
    size_t Size() const { return m_reader.Size(); }
    // Where a rule ended the parse (the start of the record dropped); nullopt while none did.
    std::optional<size_t> DamageAt() const { return m_damageAt; }

private:
    std::nullopt_t Damage() {
        if (!m_damageAt) m_damageAt = m_recordStart;
        return std::nullopt;
    }
    // One string (rules 2 and 4): nullopt when it runs past the end.
    std::optional<std::string_view> ReadString();

    ByteReader m_reader;
    size_t m_recordStart = 0;
    std::optional<size_t> m_damageAt;
};
