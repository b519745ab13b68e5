#include "MbdbReader.h"

#include <algorithm>
#include <array>
#include <utility>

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

MbdbReader::MbdbReader(std::span<const uint8_t> image, std::function<bool()> stopRequested)
    : m_reader(image, HasSignature(image) ? kHeaderSize : image.size()), m_stopRequested(std::move(stopRequested)) {}

bool MbdbReader::IsText(std::string_view s, size_t maxBytes) {
    if (s.size() > maxBytes) return false;
    for (size_t i = 0; i < s.size();) {
        const size_t length = TextCharAt(s, i);
        if (length == 0) return false;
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
        if (i == 0 && !DomainPasses(strings[0], !domainNeeded)) return std::nullopt;
        if (i == 1 && !PathPasses(strings[1])) return std::nullopt;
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

bool MbdbReader::DomainPasses(std::string_view domain, bool emptyAllowed) {
    return domain.empty() ? emptyAllowed : IsText(domain, kMaxDomainBytes);
}

bool MbdbReader::PathPasses(std::string_view path) { return IsText(path, kMaxPathBytes); }

bool MbdbReader::Confirmed(size_t start, size_t end) {
    if (start == m_chainAt && end <= m_chainEnd) {
        m_chainAt = end;
        return true;
    }
    // Each step moves on by a whole record, so the walk ends within the image.
    for (size_t at = end;;) {
        m_reader.Seek(at);
        if (m_reader.AtEnd() || ReadRecordHead(Check::kFollowing)) {
            m_chainAt = end;
            m_chainEnd = at;
            m_reader.Seek(end);
            return true;
        }
        m_reader.Seek(at);
        if (!ReadRecord(Check::kInOrder)) break;
        at = m_reader.Position();
    }
    m_reader.Seek(end);
    return false;
}

size_t MbdbReader::NextRecordStart(size_t from, size_t to) {
    for (size_t at = from; at < to; ++at) {
        if ((at - from) % kStopCheckBytes == kStopCheckBytes - 1 && m_stopRequested && m_stopRequested()) {
            m_stopped = true;  // rule 8
            return to;
        }
        // A domain of 1 to kMaxDomainBytes bytes: its length's first byte is at most 2, which most
        // bytes of damage fail at once.
        if (m_reader.Bytes()[at] > kMaxDomainBytes >> 8) continue;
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
        const size_t end = m_reader.Position();
        if (fields && Confirmed(start, end)) {
            MbdbEntry entry = entryOf(*fields);
            entry.bOddName = !DomainPasses(fields->domain, true) || !PathPasses(fields->path);
            entry.nStart = start;
            entry.nEnd = end;
            return entry;
        }
        // Rule 7: a record not confirmed whose texts pass rule 5's checks, and not at a byte rule 5
        // chose, is searched for a record start inside its own bytes; anything else is damaged,
        // and rule 5 seeks the next record.
        const bool guessed = start == m_resumedAt;
        const bool mayStand =
            fields && !guessed && DomainPasses(fields->domain, true) && PathPasses(fields->path);
        const size_t next = NextRecordStart(start + 1, mayStand ? end : m_reader.Size());
        if (m_stopped) return std::nullopt;
        // Rule 7: no record begins inside this one: the damage lies in what follows, and is met
        // from there.
        if (mayStand && next == end) {
            m_reader.Seek(end);
            return entryOf(*fields);
        }
        // Rule 6: the strings and fixed bytes of the damaged record, when they pass rule 5's
        // checks and end before the next record, and the record was not a guess of rule 5.
        m_reader.Seek(start);
        auto head = guessed ? std::nullopt : ReadRecordHead(Check::kRecordStart);
        const bool kept = head && m_reader.Position() < next;
        m_skipped.push_back({start, next, kept});
        m_resumedAt = next;
        m_reader.Seek(next);
        if (kept) return entryOf(*head);
    }
    return std::nullopt;
}
