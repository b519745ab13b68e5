// FileIdOrder: puts records read in table order into the order of their stored fileID,
// the order Manifest.db defines for its rows. Reading the table in storage order and sorting
// in memory avoids one index lookup per row. It only accepts the fileIDs that real backups
// store (40 lower-case hexadecimal digits), whose packed bytes sort exactly as the text
// does; the caller reads the rows in SQL order when Add refuses one. One object per parse.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class FileIdOrder {
public:
    void Reserve(size_t n) { m_keys.reserve(n); }
    // Notes the stored fileID of the next record; false when it has another form.
    bool Add(std::string_view storedFileId);
    size_t Size() const { return m_keys.size(); }

    // Reorders the last Size() elements of each sequence (those added, in the same order) by
    // fileID; records with the same fileID keep their table order. Sequences: size() and operator[].
    template <typename... Sequences>
    void Apply(Sequences&... sequences) {
        const std::vector<uint32_t> order = SortedPositions();
        std::vector<bool> placed(order.size(), false);
        for (size_t start = 0; start < order.size(); ++start) {  // follow each cycle of the permutation
            if (placed[start] || order[start] == start) continue;
            (Rotate(sequences, order, start), ...);
            for (size_t at = start; !placed[at]; at = order[at]) placed[at] = true;
        }
        m_keys.clear();
        m_keys.shrink_to_fit();
    }

private:
    struct Key {  // the 20 bytes of the fileID as integers that compare in the same order
        uint64_t high;
        uint64_t middle;
        uint32_t low;
        uint32_t position;
    };
    // Position (in Add order) of the record that belongs at each place.
    std::vector<uint32_t> SortedPositions();

    // Moves the elements of one cycle of the permutation into place.
    template <typename Sequence>
    static void Rotate(Sequence& items, const std::vector<uint32_t>& order, size_t start) {
        const size_t base = items.size() - order.size();
        auto held = std::move(items[base + start]);
        size_t at = start;
        while (order[at] != start) {
            items[base + at] = std::move(items[base + order[at]]);
            at = order[at];
        }
        items[base + at] = std::move(held);
    }

    std::vector<Key> m_keys;
};
