#include "SerialTypeWindow.h"

#include <algorithm>

namespace {
constexpr uint64_t kSizeCap = uint64_t{1} << 40;  // rule W4
}  // namespace

void SerialTypeWindow::Reset(std::span<const uint8_t> page, uint32_t count) {
    m_page = page;
    m_count = count > 0 ? count : 1;
    m_state = State::Empty;
    m_kinds.resize(page.size());
    m_sizes.resize(page.size());
}

SerialTypeWindow::Varint SerialTypeWindow::ReadWide(uint64_t pos) const {
    const auto at = sqlitefmt::ReadSerialType(m_page, static_cast<size_t>(pos));
    Varint v;
    v.length = at.length;  // rule W1
    if (at.info) v.size = std::min(at.info->size, kSizeCap);
    else v.reserved = 1;  // rule W1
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

bool SerialTypeWindow::CopyOneByteTypes(std::span<uint32_t> kinds, std::span<uint64_t> sizes) const {
    // Every position of a window of one-byte varints was read by Fill or as a new tail (rule W2).
    if (m_state != State::Readable || m_end - m_start != m_count || kinds.size() < m_count || sizes.size() < m_count) {
        return false;
    }
    std::copy_n(m_kinds.begin() + m_start, m_count, kinds.begin());
    std::copy_n(m_sizes.begin() + m_start, m_count, sizes.begin());
    return true;
}
