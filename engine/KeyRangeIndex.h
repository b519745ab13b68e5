// KeyRangeIndex: closed ranges of 64-bit keys, each with the number of its owner, that answers
// "which ranges hold all of [low, high]" in logarithmic steps per range found: the ranges
// sorted by their lowest key, over them a tree of the highest key of each stretch. Used by the
// page survey to hold lost leaves against the key ranges their damaged tables lost. Filled,
// then built once, then asked; plain values; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KeyRangeIndex {
public:
    // Adds [low, high] of `owner`; an empty range (low > high) is none.
    void Add(int64_t low, int64_t high, uint32_t owner);
    // Sorts and indexes what was added; of an owner's ranges only those that no other range of
    // it holds are kept, so that an owner whose ranges nest (a lost subtree inside a lost
    // subtree) is found once.
    void Build();

    // Calls found(owner) for each range that holds both low and high, until it answers false.
    template <typename Found>
    void ForEachHolding(int64_t low, int64_t high, Found&& found) const {
        // The ranges that start at or before `low` are the first `starting` ones; of those, the
        // subtrees of the tree whose highest key reaches `high` are walked.
        const size_t starting = StartingAtOrBefore(low);
        if (starting == 0 || m_highest.empty() || m_highest[1] < high) return;
        size_t stack[kMaxTreeDepth * 2];
        size_t depth = 0;
        stack[depth++] = 1;
        while (depth > 0) {
            const size_t node = stack[--depth];
            const size_t first = FirstOf(node);
            if (first >= starting || m_highest[node] < high) continue;
            if (node >= m_leaves) {
                if (!found(m_ranges[first].owner)) return;
                continue;
            }
            stack[depth++] = 2 * node + 1;  // the right child after the left one
            stack[depth++] = 2 * node;
        }
    }

private:
    struct Range {
        int64_t low, high;
        uint32_t owner;
    };
    static constexpr size_t kMaxTreeDepth = 64;

    size_t StartingAtOrBefore(int64_t low) const;
    // The first range a node of the tree covers.
    size_t FirstOf(size_t node) const;

    std::vector<Range> m_ranges;
    size_t m_leaves = 0;             // the tree's leaves: the ranges, padded to a power of two
    std::vector<int64_t> m_highest;  // by node (1: the root; n: children 2n, 2n + 1)
};
