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
    for (size_t t = 0; t < trees.size(); ++t)
        if (m_surveyed[t].lostPages && !trees[t].indexShaped && trees[t].columns > 0) damagedTables.push_back(t);
    std::vector<uint8_t> buffer;
    for (uint32_t page : m_lostLeaves) {
        if (Stopped()) return;
        std::optional<LeafRows> rows;
        std::vector<BtreeCell>& cells = m_cells;
        cells.clear();
        if (!damagedTables.empty() && ReadPage(page, buffer)) {  // rule A1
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
        if (candidates.size() != 1 ||
            !std::all_of(cells.begin(), cells.end(), [&](const BtreeCell& cell) { return TakeOverflow(cell); })) {
            m_unclaimed.push_back(page);
            continue;
        }
        SetUse(page, Use::kTree);
        m_surveyed[candidates.front()].adoptedLeaves.push_back(page);
    }
}
