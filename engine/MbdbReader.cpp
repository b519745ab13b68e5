#include "MbdbReader.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<uint8_t, MbdbReader::kHeaderSize> kSignature = {'m', 'b', 'd', 'b', 0x05, 0x00};
constexpr size_t kFixedSize = 40;
constexpr uint16_t kNoString = 0xFFFF;
constexpr size_t kStringCount = 5;

// Rule 5: the mode of a folder, a regular file or a link.
bool IsKnownMode(uint16_t mode) {
    const unsigned type = mode & 0xF000u;
    return type == 0x4000u || type == 0x8000u || type == 0xA000u;
}

}  // namespace

MbdbReader::MbdbReader(std::span<const uint8_t> image)
    : m_reader(image, HasSignature(image) ? kHeaderSize : image.size()) {}

bool MbdbReader::IsText(std::string_view s, size_t maxBytes) {
    if (s.size() > maxBytes) return false;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) return false;
            ++i;
            continue;
        }
        // A lead byte of a two- to four-byte sequence, then that many continuation bytes.
        const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > s.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

bool MbdbReader::HasSignature(std::span<const uint8_t> image) {
    return image.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), image.begin());
}

std::optional<std::string_view> MbdbReader::ReadString() {
    const auto length = m_reader.U16();
    if (!length) return std::nullopt;
    if (*length == kNoString) return std::string_view();
    return m_reader.TakeText(*length);  // rule 2: past the end -> nullopt
}

std::optional<MbdbReader::Fields> MbdbReader::ReadRecord(Check check) {
    auto fields = ReadRecordHead(check);
    if (!fields) return std::nullopt;
    const uint8_t properties = *m_reader.U8();
    for (int i = 0; i < properties * 2; ++i)
        if (!ReadString()) return std::nullopt;  // rule 4
    return fields;
}

std::optional<MbdbReader::Fields> MbdbReader::ReadRecordHead(Check check) {
    const bool textsChecked = check != Check::kInOrder;
    const bool domainNeeded = check == Check::kRecordStart;
    std::array<std::string_view, kStringCount> strings;
    for (size_t i = 0; i < kStringCount; ++i) {
        auto text = ReadString();
        if (!text) return std::nullopt;  // rule 2
        strings[i] = *text;
        if (!textsChecked) continue;
        // Rules 5 and 7, tested as soon as each text is read: most bytes fail here at once.
        if (i == 0 && (strings[0].empty() ? domainNeeded : !IsText(strings[0], kMaxDomainBytes)))
            return std::nullopt;
        if (i == 1 && !IsText(strings[1], kMaxPathBytes)) return std::nullopt;
    }
    if (m_reader.Remaining() < kFixedSize) return std::nullopt;  // rule 3
    const uint16_t mode = *m_reader.U16();
    if (!IsKnownMode(mode)) return std::nullopt;  // rules 5 and 7
    m_reader.Skip(16);
    Fields fields{strings[0], strings[1], {}};
    fields.times.nMtime = *m_reader.U32();
    fields.times.nAtime = *m_reader.U32();
    fields.times.nCtime = *m_reader.U32();
    fields.times.nSize = *m_reader.U64();
    m_reader.Skip(1);  // the property count, read by ReadRecord, is left in place
    return fields;
}

bool MbdbReader::RecordStartsHere() {
    if (m_reader.AtEnd()) return true;
    const size_t here = m_reader.Position();
    const bool starts = ReadRecordHead(Check::kFollowing).has_value();
    m_reader.Seek(here);
    return starts;
}

size_t MbdbReader::NextRecordStart(size_t from, size_t to) {
    for (size_t at = from; at < to; ++at) {
        m_reader.Seek(at);
        if (ReadRecord(Check::kRecordStart)) return at;
    }
    return to;
}

std::optional<MbdbEntry> MbdbReader::Next() {
    auto entryOf = [](const Fields& fields) {
        MbdbEntry entry = fields.times;
        entry.sDomain = fields.domain;
        entry.sRelativePath = fields.path;
        return entry;
    };
    while (!m_reader.AtEnd()) {
        const size_t start = m_reader.Position();
        const auto fields = ReadRecord(Check::kInOrder);
        if (fields && RecordStartsHere()) return entryOf(*fields);
        const size_t end = m_reader.Position();
        // Rule 5; for a record read, rule 7 searches its own bytes only, so that a run of records
        // whose texts fail rule 5's checks costs each of them once.
        const size_t next = NextRecordStart(start + 1, fields ? end : m_reader.Size());
        // Rule 7: no record begins after this one, but none begins inside it either: the damage,
        // or a record whose texts fail rule 5's checks, lies in what follows and is met from there.
        if (fields && next == end) {
            m_reader.Seek(end);
            return entryOf(*fields);
        }
        // Rule 6: the strings and fixed bytes of the damaged record, when they pass rule 5's
        // checks and end before the next record.
        m_reader.Seek(start);
        auto head = ReadRecordHead(Check::kRecordStart);
        const bool kept = head && m_reader.Position() < next;
        m_skipped.push_back({start, next, kept});
        m_reader.Seek(next);
        if (kept) return entryOf(*head);
    }
    return std::nullopt;
}
