// The lost leaves of a PageSurvey given to the tables whose rows they hold, as SQLite's own
// recovery gathers what no b-tree reaches into its lost-and-found:
//   A1 a lost leaf is read whole or not at all: every cell by BtreeCell's rules K1 to K4, its
//      keys rising, every overflow chain whole (its pages then taken).
//   A2 it may hold rows of a rowid table whose b-tree lost pages (rules S1, S3, S4): every
//      record holds no more columns than the table declares and, where the table's INTEGER
//      PRIMARY KEY is its first column, stores NULL there (the rowid stands for it).
//   A3 of several such tables, those whose lost key ranges hold the leaf's keys are kept; then
//      those whose declared columns every record holds exactly. A leaf that fits more than one
//      then, or none, is given to none: its rows are carved as every free page's are.
//   A4 nor is a leaf that may be a freed page (a lost trunk page names it, rule S6), nor one
//      whose keys overlap those of a leaf its table still reaches (an older version of a page,
//      whose rows may have been deleted since).
// Free pages never reach here (the free list is walked before), nor pages of b-trees whose walk
// reached them.
#include "PageSurvey.h"

#include "BtreeCell.h"

#include <algorithm>

namespace {

// What the records of a lost leaf hold.
struct LeafRows {
    int64_t lowKey = 0, highKey = 0;
    uint32_t minColumns = UINT32_MAX, maxColumns = 0;
    bool firstAlwaysNull = true;
};

bool HoldsRows(const SurveyTree& tree, const LeafRows& rows) {  // rule A2
    return !tree.indexShaped && tree.columns > 0 && rows.maxColumns <= tree.columns &&
           (tree.rowidAlias != 0 || rows.firstAlwaysNull);
}

bool LostRangeHolds(const SurveyedTree& tree, const LeafRows& rows) {  // rule A3
    return std::any_of(tree.damage.begin(), tree.damage.end(), [&](const SurveyDamage& d) {
        return d.cells == 0 && d.keys.Holds(rows.lowKey) && d.keys.Holds(rows.highKey);
    });
}

// The keys of the leaves a table's walk reached (rule A4).
class ReachedKeys {
public:
    ReachedKeys() = default;
    explicit ReachedKeys(const std::vector<SurveyLeaf>& leaves) {
        for (const SurveyLeaf& leaf : leaves)
            if (leaf.held) m_spans.push_back(*leaf.held);
        std::sort(m_spans.begin(), m_spans.end(), [](const KeySpan& a, const KeySpan& b) { return a.low < b.low; });
        for (const KeySpan& span : m_spans) m_highest.push_back(m_highest.empty() ? span.high : std::max(m_highest.back(), span.high));
    }
    bool Overlap(int64_t low, int64_t high) const {
        // The spans that start at or before `high`; one of them overlaps when the highest key
        // among them reaches `low`.
        const auto after = std::upper_bound(m_spans.begin(), m_spans.end(), high,
                                            [](int64_t key, const KeySpan& span) { return key < span.low; });
        return after != m_spans.begin() && m_highest[size_t(after - m_spans.begin()) - 1] >= low;
    }

private:
    std::vector<KeySpan> m_spans;  // by their lowest key
    std::vector<int64_t> m_highest;  // the highest key of the spans up to each
};

// Keeps the candidates that pass, unless none does.
template <typename Test>
void Prefer(std::vector<size_t>& candidates, const Test& passes) {
    std::vector<size_t> kept;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept), passes);
    if (!kept.empty()) candidates.swap(kept);
}

}  // namespace

void PageSurvey::AdoptLostLeaves(std::span<const SurveyTree> trees) {
    std::vector<size_t> damagedTables;
    std::vector<ReachedKeys> reached(trees.size());
    for (size_t t = 0; t < trees.size(); ++t) {
        if (!m_surveyed[t].lostPages || trees[t].indexShaped || trees[t].columns == 0) continue;
        damagedTables.push_back(t);
        reached[t] = ReachedKeys(m_surveyed[t].leaves);
    }
    std::vector<uint8_t> buffer;
    for (uint32_t page : m_lostLeaves) {
        if (Stopped()) return;
        std::optional<LeafRows> rows;
        std::vector<BtreeCell>& cells = m_cells;
        cells.clear();
        // Rule A4: a page a lost trunk names may be a freed one.
        if (m_use[page] == Use::kUnseen && !damagedTables.empty() && ReadPage(page, buffer)) {  // rule A1
            const BtreeCellCount count = CountBtreeCells(buffer, page, sqlitefmt::kLeafTable, m_usableSize);
            LeafRows found;
            ForEachBtreeCell(buffer, page, sqlitefmt::kLeafTable, count.kept, m_usableSize, m_pages,
                             [&](const std::optional<BtreeCell>& cell) {
                                 const auto shape = cell ? RecordShapeOf(*cell) : std::nullopt;
                                 if (!shape || (!cells.empty() && cell->key <= cells.back().key)) return false;
                                 if (cells.empty()) found.lowKey = cell->key;
                                 found.highKey = cell->key;
                                 found.minColumns = std::min(found.minColumns, shape->columns);
                                 found.maxColumns = std::max(found.maxColumns, shape->columns);
                                 found.firstAlwaysNull = found.firstAlwaysNull && shape->firstIsNull;
                                 cells.push_back(*cell);
                                 return true;
                             });
            if (count.written > 0 && cells.size() == count.written) rows = found;
        }
        std::vector<size_t> candidates;
        if (rows)
            std::copy_if(damagedTables.begin(), damagedTables.end(), std::back_inserter(candidates),
                         [&](size_t t) { return HoldsRows(trees[t], *rows); });
        Prefer(candidates, [&](size_t t) { return LostRangeHolds(m_surveyed[t], *rows); });
        Prefer(candidates, [&](size_t t) { return rows->minColumns == trees[t].columns; });
        if (candidates.size() != 1 || reached[candidates.front()].Overlap(rows->lowKey, rows->highKey) ||  // rule A4
            !std::all_of(cells.begin(), cells.end(), [&](const BtreeCell& cell) { return TakeOverflow(cell); })) {
            m_unclaimed.push_back(page);
            continue;
        }
        m_use[page] = Use::kTree;
        m_surveyed[candidates.front()].adoptedLeaves.push_back(page);
    }
}
