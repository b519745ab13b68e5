// MbdbReader: reads the records of an older backup manifest, Manifest.mbdb, one at a time
// from its whole image in memory, and steps over damaged records to the next whole one. The
// caller owns the image and keeps it alive while reading. Not thread-safe; one reader per parse.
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
//   +0     | 2    | file mode: type in the top four bits (4 folder, 8 file, A link)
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
//   2. A string whose length runs past the end of the image damages the record in hand.
//   3. Fewer than 40 bytes after the five strings damage the record the same way (a last
//      record cut short).
//   4. A property string that runs past the end damages the record the same way (rule 2).
//   5. A damaged record is dropped and the reader resynchronises: the next record starts at the
//      first later byte where a whole record can be read whose domain is a text of 1 to
//      kMaxDomainBytes bytes, whose path is empty or a text of at most kMaxPathBytes bytes (a text
//      is UTF-8 without control characters), and whose mode is that of a folder, a file or a link.
//      Without such a byte the rest of the image is passed over. Each stretch passed over is
//      noted (Skipped()).
//   6. A damaged record whose strings and fixed bytes pass the checks of rule 5 and end before
//      the next record is kept all the same: only its properties (which are skipped) were damaged.
//      Not so at a byte that rule 5 chose: that is a guess that only what follows confirms (in
//      damaged bytes the path of a record whose link target is empty reads as a record start).
//   7. A record read in order passes rules 2 to 4 and has a mode of rule 5, whatever bytes its
//      texts hold (a file name may hold a control character or a byte that is not UTF-8). It is
//      whole when what follows confirms it: the bytes after it end the image, or begin a record
//      by rule 5's checks (its domain may be empty in place), or begin records read in order
//      that lead to such a place. In a large image a damaged length or property count fits and
//      carries the read over the records after it, on to a byte where no record begins: the
//      damage is found there. A record not confirmed whose texts pass rule 5's checks is kept
//      unless rule 5 finds a record start inside it (then it was damaged itself), and the damage
//      after it is met from there; one whose texts fail them is damaged, and so is one at a byte
//      that rule 5 chose (see rule 6). Rule 5's checks of texts thus choose where to
//      resynchronise, and never refuse a record confirmed.
//   8. A stop request ends the reading: it is asked every kStopCheckBytes bytes of a search for
//      the next record start, and then Next gives no record and the stretch is not noted.
#pragma once

#include "ByteReader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MbdbEntry {
    std::string sDomain;
    std::string sRelativePath;
    uint64_t nSize = 0;
    int64_t nMtime = 0;
    int64_t nAtime = 0;
    int64_t nCtime = 0;
    // A record kept by rule 7 whose domain or path fails rule 5's checks of texts (a name with a
    // control character, or damage that rule 7 cannot tell from one), and the bytes it lies in.
    bool bOddName = false;
    size_t nStart = 0, nEnd = 0;
};

// Bytes [from, to) of the image were passed over: a damaged record began at `from`, and the
// next whole record at `to` (the image's size when none followed). `recordKept`: rule 6 kept
// the damaged record itself.
struct MbdbSkip {
    size_t from;
    size_t to;
    bool recordKept;
};

class MbdbReader {
public:
    static constexpr size_t kHeaderSize = 6;
    static constexpr size_t kMaxDomainBytes = 512;
    static constexpr size_t kMaxPathBytes = 4096;
    static constexpr size_t kStopCheckBytes = size_t{1} << 16;

    // `stopRequested` (may be empty) is rule 8's stop request.
    explicit MbdbReader(std::span<const uint8_t> image, std::function<bool()> stopRequested = {});

    static bool HasSignature(std::span<const uint8_t> image);
    // Rule 5's text: at most maxBytes of UTF-8 without control characters.
    static bool IsText(std::string_view s, size_t maxBytes);
    // The length of rule 5's character at s[at] (at < s.size()); 0 when none begins there.
    static size_t TextCharAt(std::string_view s, size_t at) {
        const auto b = static_cast<unsigned char>(s[at]);
        if (b < 0x80) return b < 0x20 || b == 0x7F ? 0 : 1;
        // A lead byte of a two- to four-byte sequence, then that many continuation bytes.
        const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (length == 0 || at + length > s.size()) return 0;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 0;
        return length;
    }

    // The next whole record, after stepping over damaged ones (rule 5); nullopt at the end.
    std::optional<MbdbEntry> Next();
    size_t Position() const { return m_reader.Position(); }
    size_t Size() const { return m_reader.Size(); }
    const std::vector<MbdbSkip>& Skipped() const { return m_skipped; }

private:
    struct Fields {
        std::string_view domain;
        std::string_view path;
        MbdbEntry times;  // times and size; texts empty
    };
    // The checks a record passes besides rules 2 to 4: kInOrder its mode (rule 7); kFollowing
    // also rule 5's texts, its domain may be empty (rule 7); kRecordStart also a domain (rule 5).
    enum class Check { kInOrder, kFollowing, kRecordStart };
    // The record at the position (which moves past it); nullopt when the checks refuse it.
    std::optional<Fields> ReadRecord(Check check);
    // Its five strings and 40 fixed bytes, up to the property count (left unread).
    std::optional<Fields> ReadRecordHead(Check check);
    // Rule 7: the record read in order from `start` to `end` is confirmed by what follows. The
    // reader is left at `end`.
    bool Confirmed(size_t start, size_t end);
    // Rule 5's checks of a domain (`emptyAllowed`: it may be empty) and of a path.
    static bool DomainPasses(std::string_view domain, bool emptyAllowed);
    static bool PathPasses(std::string_view path);
    // Rule 5: the first byte of [from, to) where a record starts; `to` when none, or when a stop
    // request ended the search (rule 8: m_stopped).
    size_t NextRecordStart(size_t from, size_t to);
    // One string (rules 2 and 4): nullopt when it runs past the end.
    std::optional<std::string_view> ReadString();

    ByteReader m_reader;
    std::function<bool()> m_stopRequested;
    bool m_stopped = false;
    size_t m_resumedAt = SIZE_MAX;  // where rule 5 last chose the next record start
    // Rule 7: records read in order from m_chainAt on were confirmed up to m_chainEnd (a walk
    // that confirmed one record confirms those it passed, each once).
    size_t m_chainAt = 0;
    size_t m_chainEnd = 0;
    std::vector<MbdbSkip> m_skipped;
};
