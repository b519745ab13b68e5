#include "KeyRangeIndex.h"

#include <algorithm>
#include <bit>
#include <limits>

void KeyRangeIndex::Add(int64_t low, int64_t high, uint32_t owner) {
    if (low <= high) m_ranges.push_back({low, high, owner});
}

void KeyRangeIndex::Build() {
    // An owner's ranges by their start, the wider first: a range is kept when it reaches past
    // every range of its owner kept before it.
    std::sort(m_ranges.begin(), m_ranges.end(), [](const Range& a, const Range& b) {
        return a.owner != b.owner ? a.owner < b.owner : a.low != b.low ? a.low < b.low : a.high > b.high;
    });
    std::vector<Range> kept;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        const bool held = !kept.empty() && kept.back().owner == m_ranges[i].owner && kept.back().high >= m_ranges[i].high;
        if (!held) kept.push_back(m_ranges[i]);
    }
    std::sort(kept.begin(), kept.end(), [](const Range& a, const Range& b) { return a.low < b.low; });
    m_ranges = std::move(kept);
    m_leaves = std::bit_ceil(std::max<size_t>(m_ranges.size(), 1));
    m_highest.assign(2 * m_leaves, std::numeric_limits<int64_t>::min());
    for (size_t i = 0; i < m_ranges.size(); ++i) m_highest[m_leaves + i] = m_ranges[i].high;
    for (size_t node = m_leaves - 1; node >= 1; --node) m_highest[node] = std::max(m_highest[2 * node], m_highest[2 * node + 1]);
}

size_t KeyRangeIndex::StartingAtOrBefore(int64_t low) const {
    return size_t(std::upper_bound(m_ranges.begin(), m_ranges.end(), low,
                                   [](int64_t key, const Range& range) { return key < range.low; }) -
                  m_ranges.begin());
}

size_t KeyRangeIndex::FirstOf(size_t node) const {
    // A node `levels` above the leaves covers 2^levels of them, from its own number shifted
    // down that far.
    const auto levels = unsigned(std::bit_width(m_leaves) - std::bit_width(node));
    return (node << levels) - m_leaves;
}
