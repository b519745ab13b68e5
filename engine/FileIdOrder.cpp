#include "FileIdOrder.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Value of each lower-case hexadecimal digit; 0xFF for every other byte.
constexpr std::array<uint8_t, 256> kHexValue = [] {
    std::array<uint8_t, 256> table{};
    table.fill(0xFF);
    for (int c = 0; c < 10; ++c) table['0' + c] = uint8_t(c);
    for (int c = 0; c < 6; ++c) table['a' + c] = uint8_t(10 + c);
    return table;
}();

}  // namespace

bool FileIdOrder::Add(std::string_view storedFileId) {
    if (storedFileId.size() != 40 || m_keys.size() >= std::numeric_limits<uint32_t>::max()) return false;
    uint8_t bad = 0;
    auto digits = [&](size_t from, size_t count) {
        uint64_t value = 0;
        for (size_t i = from; i < from + count; ++i) {
            const uint8_t v = kHexValue[static_cast<unsigned char>(storedFileId[i])];
            bad |= v;
            value = value << 4 | (v & 0x0F);
        }
        return value;
    };
    Key key{digits(0, 16), digits(16, 16), uint32_t(digits(32, 8)), 0};
    if (bad & 0xF0) return false;
    key.position = uint32_t(m_keys.size());
    m_keys.push_back(key);
    return true;
}

std::vector<uint32_t, HugePageAllocator<uint32_t>> FileIdOrder::SortedPositions() {
    std::sort(m_keys.begin(), m_keys.end(), [](const Key& a, const Key& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.middle != b.middle) return a.middle < b.middle;
        if (a.low != b.low) return a.low < b.low;
        return a.position < b.position;
    });
    std::vector<uint32_t, HugePageAllocator<uint32_t>> order(m_keys.size());
    for (size_t i = 0; i < m_keys.size(); ++i) order[i] = m_keys[i].position;
    decltype(m_keys)().swap(m_keys);
    return order;
}
