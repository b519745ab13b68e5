/*
 * Decodes a run of consecutive serial-type varints in a page and sums the body sizes they declare.
 * Reset binds the page and count, Fill reads the run from an offset, and CopyTypes and
 * KindsAllowed then answer from per-position arrays without decoding again. Both refuse unless the
 * state is Readable and no reserved type was counted.
 */
#include "SerialTypeWindow.h"

#include <algorithm>

namespace {
// Fewer than 2^24 sizes capped at 2^40 cannot wrap the 64-bit sum in m_body.
constexpr uint64_t kSizeCap = uint64_t{1} << 40;  // rule W4
}  // namespace

void SerialTypeWindow::Reset(std::span<const uint8_t> page, uint32_t count) {
    m_page = page;
    m_count = count > 0 ? count : 1;
    m_state = State::Empty;
    // Resizing keeps old entries, so a position means something only once a varint has been read
    // there for this page.
    m_kinds.resize(page.size());
    m_sizes.resize(page.size());
    m_lengths.resize(page.size());
}

SerialTypeWindow::Varint SerialTypeWindow::ReadWide(uint64_t pos) {
    const auto at = sqlitefmt::ReadSerialType(m_page, static_cast<size_t>(pos));
    Varint v;
    v.length = at.length;  // rule W1
    if (v.length == 0) return v;
    if (at.info) v.size = std::min(at.info->size, kSizeCap);
    else v.reserved = 1;  // rule W1
    m_kinds[pos] = at.info ? at.info->kind : kReservedKind;
    m_sizes[pos] = v.size;
    m_lengths[pos] = static_cast<uint8_t>(v.length);
    return v;
}

void SerialTypeWindow::Fill(uint32_t offset) {
    m_start = offset;
    m_body = 0;
    m_reserved = 0;
    uint64_t pos = offset;
    for (uint32_t i = 0; i < m_count; ++i) {
        const Varint v = ReadAt(pos);
        if (v.length == 0) {  // rule W1
            // m_end is not updated here and m_body holds a partial sum; use them only in state
            // Readable.
            m_state = State::Unreadable;
            return;
        }
        m_body += v.size;
        m_reserved += v.reserved;
        pos += v.length;
    }
    m_end = pos;
    m_state = State::Readable;
}

bool SerialTypeWindow::CopyTypes(std::span<uint32_t> kinds, std::span<uint64_t> sizes) const {
    if (m_state != State::Readable || m_reserved != 0 || kinds.size() < m_count || sizes.size() < m_count) return false;
    // Every varint of the window was read by Fill, as a new tail or as a new head (rules W2, W3).
    const uint32_t* kindAt = m_kinds.data();
    const uint64_t* sizeAt = m_sizes.data();
    uint64_t pos = m_start;
    // A varint takes at least one byte, so 5 types in 5 bytes must all be single-byte.
    if (m_end - m_start == m_count) {  // one byte each: they lie side by side
        std::copy_n(kindAt + pos, m_count, kinds.begin());
        std::copy_n(sizeAt + pos, m_count, sizes.begin());
        return true;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        kinds[i] = kindAt[pos];
        sizes[i] = sizeAt[pos];
        pos += m_lengths[pos];
    }
    return true;
}

bool SerialTypeWindow::KindsAllowed(std::span<const uint16_t> masks) const {
    if (m_state != State::Readable || m_reserved != 0) return false;
    // Types beyond the last mask go unchecked, and surplus masks are ignored.
    const uint32_t count = std::min<uint32_t>(m_count, static_cast<uint32_t>(masks.size()));
    uint64_t pos = m_start;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = m_kinds[pos];
        // Bit k admits kind k: mask 6 admits kinds 1 and 2. Kinds from 16 up have no bit in a
        // 16-bit mask.
        if (kind >= 16 || !(masks[i] >> kind & 1)) return false;
        pos += m_lengths[pos];
    }
    return true;
}
