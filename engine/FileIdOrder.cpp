#include "FileIdOrder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

namespace {

// Value of each lower-case hexadecimal digit; 0xFF for every other byte.
constexpr std::array<uint8_t, 256> kHexValue = [] {
    std::array<uint8_t, 256> table{};
    table.fill(0xFF);
    for (int c = 0; c < 10; ++c) table['0' + c] = uint8_t(c);
    for (int c = 0; c < 6; ++c) table['a' + c] = uint8_t(10 + c);
    return table;
}();

constexpr size_t kPackedLength = 40;

}  // namespace

bool FileIdOrder::Add(std::string_view storedFileId) {
    if (m_next == std::numeric_limits<uint32_t>::max()) return false;
    const uint32_t position = m_next++;
    if (storedFileId.size() == kPackedLength) {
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
        const Key key{digits(0, 16), digits(16, 16), uint32_t(digits(32, 8)), position};
        if (!(bad & 0xF0)) {
            m_keys.push_back(key);
            return true;
        }
    }
    m_others.push_back({std::string(storedFileId), position});
    return true;
}

std::string FileIdOrder::KeyText(const Key& key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(kPackedLength, '0');
    auto put = [&](size_t from, size_t count, uint64_t value) {
        for (size_t i = from + count; i-- > from; value >>= 4) text[i] = kHex[value & 0x0F];
    };
    put(0, 16, key.high);
    put(16, 16, key.middle);
    put(32, 8, key.low);
    return text;
}

std::vector<uint32_t, HugePageAllocator<uint32_t>> FileIdOrder::SortedPositions() {
    std::sort(m_keys.begin(), m_keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.high, a.middle, a.low, a.position) < std::tie(b.high, b.middle, b.low, b.position);
    });
    std::sort(m_others.begin(), m_others.end(), [](const OtherKey& a, const OtherKey& b) {
        return std::tie(a.text, a.position) < std::tie(b.text, b.position);
    });
    // Merge: the two never hold the same text (a packed fileID is never kept as another form).
    std::vector<uint32_t, HugePageAllocator<uint32_t>> order;
    order.reserve(m_keys.size() + m_others.size());
    auto other = m_others.begin();
    for (const Key& key : m_keys) {
        if (other != m_others.end()) {
            const std::string text = KeyText(key);
            for (; other != m_others.end() && other->text < text; ++other) order.push_back(other->position);
        }
        order.push_back(key.position);
    }
    for (; other != m_others.end(); ++other) order.push_back(other->position);
    decltype(m_keys)().swap(m_keys);
    decltype(m_others)().swap(m_others);
    m_next = 0;
    return order;
}
