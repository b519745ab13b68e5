// SerialTypeWindow: the header and body sizes of the record candidate at each offset of a page,
// kept as a window of n serial types that slides with the offset, so that a scan over ascending
// offsets reads each byte about twice instead of n times. It also keeps the kind and size of
// every one-byte serial type it read, by position, to hand over the columns of a candidate
// without reading them again. Borrows the page bytes, which must not change while it is used
// (Reset after they did). One thread; one scan at a time.
//
// Candidate at offset o: n serial-type varints read one after the other from o.
//   header = bytes of the n varints, body = sum of their body sizes (SerialTypeKind).
// Rules:
//   W1 a varint that runs off the page, or the reserved types 10 and 11, make the candidate
//      unreadable (nullopt).
//   W2 moving from o to o + 1 when the varint at o is one byte: drop it, add the varint that
//      follows the window.
//   W3 moving from o to o + 1 when the varint at o is longer: the varint at o + 1 ends where
//      it ended (its continuation bytes are shared), so it replaces it and the rest stays; when
//      it does not (a nine-byte varint), the window is read afresh.
//   W4 body sizes are capped at 2^40 so that sums cannot wrap; any size that large is already
//      beyond every page, so the comparisons a caller makes keep their outcome.
#pragma once

#include "ByteReader.h"
#include "SqliteRecordFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class SerialTypeWindow {
public:
    struct Sizes {
        uint64_t header = 0;  // bytes of the n serial types
        uint64_t body = 0;    // body bytes they announce (capped, rule W4)
    };

    // Starts on a page with `count` serial types per candidate (at least 1), keeping the
    // buffers of an earlier page.
    void Reset(std::span<const uint8_t> page, uint32_t count);

    // Sizes of the candidate at `offset`; cheap when offsets ascend one by one.
    std::optional<Sizes> At(uint32_t offset) {
        const bool current = m_state != State::Empty && offset == m_start;
        if (!current && !(m_state == State::Readable && offset == m_start + 1 && Slide())) Fill(offset);
        if (m_state != State::Readable || m_reserved != 0) return std::nullopt;
        return Sizes{m_end - m_start, m_body};
    }

    // The kinds and sizes of the candidate last asked for with At, when it came back readable.
    // False (nothing copied) otherwise.
    bool CopyTypes(std::span<uint32_t> kinds, std::span<uint64_t> sizes) const;
    // Whether the kind of every serial type of that candidate has its bit set in the mask of its
    // column (masks[i] for the i-th type; a missing mask allows every kind).
    bool KindsAllowed(std::span<const uint16_t> masks) const;

private:
    struct Varint {
        uint32_t length = 0;  // 0: runs off the page
        uint32_t reserved = 0;
        uint64_t size = 0;
    };
    enum class State { Empty, Readable, Unreadable };
    static constexpr uint32_t kReservedKind = 0xFF;  // marks types 10 and 11 in m_kinds

    // Reads the varint at pos and records it there.
    Varint ReadAt(uint64_t pos) {
        ByteReader r(m_page, static_cast<size_t>(pos < m_page.size() ? pos : m_page.size()));
        const auto first = r.U8();
        if (!first) return {};  // rule W1
        if (*first >= 0x80) return ReadWide(pos);
        const sqlitefmt::OneByteSerialType t = sqlitefmt::kOneByteSerialTypes[*first];
        m_kinds[pos] = t.reserved ? kReservedKind : t.kind;
        m_sizes[pos] = t.size;
        m_lengths[pos] = 1;
        return {1, t.reserved, t.size};
    }
    // The varint recorded at pos, which ReadAt read since the page was last Reset.
    Varint Recorded(uint64_t pos) const {
        return {m_lengths[pos], m_kinds[pos] == kReservedKind ? 1u : 0u, m_sizes[pos]};
    }
    Varint ReadWide(uint64_t pos);
    void Fill(uint32_t offset);

    bool Slide() {
        const Varint head = Recorded(m_start);
        if (head.length == 1) {  // rule W2
            const Varint tail = ReadAt(m_end);
            if (tail.length == 0) return false;
            m_body = m_body - head.size + tail.size;
            m_reserved = m_reserved - head.reserved + tail.reserved;
            m_end += tail.length;
        } else {  // rule W3
            const Varint next = ReadAt(uint64_t{m_start} + 1);
            if (next.length == 0 || next.length + 1 != head.length) return false;
            m_body = m_body - head.size + next.size;
            m_reserved = m_reserved - head.reserved + next.reserved;
        }
        ++m_start;
        return true;
    }

    std::span<const uint8_t> m_page;
    uint32_t m_count = 1;
    State m_state = State::Empty;
    uint32_t m_start = 0;     // offset of the window's first varint
    uint64_t m_end = 0;       // one past its last varint
    uint64_t m_body = 0;      // sum of the body sizes
    uint32_t m_reserved = 0;  // reserved types in the window
    // By position, the serial type read there: kind, body size (capped) and varint length.
    std::vector<uint32_t> m_kinds;
    std::vector<uint64_t> m_sizes;
    std::vector<uint8_t> m_lengths;
};
