#include "KeyRangeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();

struct Range {
    int64_t low, high;
    uint32_t owner;
};

std::set<uint32_t> Owners(const KeyRangeIndex& index, int64_t low, int64_t high) {
    std::set<uint32_t> owners;
    index.ForEachHolding(low, high, [&](uint32_t owner) { return owners.insert(owner), true; });
    return owners;
}

}  // namespace

// The owners found are those with a range that holds both ends of the query, as a look at every
// range tells: ranges that nest, overlap, share ends, run to either end of the keys or hold
// nothing, over many owners, and queries that hold one key or many.
TEST(KeyRangeIndex, FindsTheOwnersWhoseRangesHoldTheKeys) {
    std::mt19937_64 random(7);
    auto key = [&] {
        switch (random() % 8) {
            case 0: return kMin;
            case 1: return kMax;
            default: return int64_t(random() % 200) - 100;
        }
    };
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        std::vector<Range> ranges;
        KeyRangeIndex index;
        const size_t count = random() % 300;
        for (size_t i = 0; i < count; ++i) {
            const Range range{key(), key(), uint32_t(random() % 40)};
            ranges.push_back(range);
            index.Add(range.low, range.high, range.owner);
        }
        index.Build();
        for (int query = 0; query < 200; ++query) {
            int64_t low = key(), high = key();
            if (low > high) std::swap(low, high);
            std::set<uint32_t> expected;
            for (const Range& r : ranges)
                if (r.low <= low && high <= r.high) expected.insert(r.owner);
            ASSERT_EQ(Owners(index, low, high), expected) << "[" << low << ", " << high << "]";
        }
    }
}

// An owner whose ranges nest is found once, and the walk ends when the caller says so.
TEST(KeyRangeIndex, AnOwnerOfNestedRangesIsFoundOnceAndTheWalkEndsWhenAsked) {
    KeyRangeIndex index;
    for (int64_t depth = 0; depth < 40; ++depth) index.Add(-depth, depth, 1);  // one lost subtree in another
    for (uint32_t owner = 2; owner < 10; ++owner) index.Add(kMin, kMax, owner);
    index.Build();
    std::vector<uint32_t> found;
    index.ForEachHolding(0, 0, [&](uint32_t owner) { return found.push_back(owner), true; });
    EXPECT_EQ(std::count(found.begin(), found.end(), 1u), 1);
    EXPECT_EQ(found.size(), 9u);
    size_t calls = 0;
    index.ForEachHolding(0, 0, [&](uint32_t) { return ++calls < 3; });
    EXPECT_EQ(calls, 3u);
}
