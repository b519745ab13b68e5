// Rule S14 of PageSurvey: a table leaf that links of two rowid tables reach goes to the table it
// fits, not to the one whose walk came first. A link of one table moved onto another's leaf
// would otherwise give the leaf to the wrong table (its keys may well lie in the link's range)
// and hide the pages the link led to, while the leaf's own table lost it. Each contested page is
// read once, whatever the number of links to it.
#include "PageSurvey.h"

#include "BtreeCell.h"
#include "DatabasePage.h"

#include <algorithm>
#include <map>

namespace {

// What the records of a leaf hold, as far as their local bytes tell.
struct LeafShape {
    int64_t low = INT64_MAX, high = INT64_MIN;
    uint32_t minColumns = UINT32_MAX, maxColumns = 0;
    bool firstAlwaysNull = true;
    uint32_t cells = 0;
};

// How well a leaf fits a table reached through a link: its keys in the link's range first, then
// records of exactly the table's columns, then of no more.
int Fit(const SurveyTree& tree, const KeyRange& range, const LeafShape& shape) {
    if (shape.cells == 0) return 0;
    int fit = range.Holds(shape.low) && range.Holds(shape.high) ? 4 : 0;
    if (tree.columns > 0 && shape.maxColumns <= tree.columns) {
        ++fit;
        if (shape.minColumns == tree.columns && shape.maxColumns == tree.columns &&
            (tree.rowidAlias != 0 || shape.firstAlwaysNull))
            fit += 2;
    }
    return fit;
}

}  // namespace

bool PageSurvey::Contest(size_t tree, uint32_t page, uint32_t parent, const KeyRange& range) {
    if (m_shapesOnly || m_trees[tree].indexShaped) return false;
    if (!m_leafOwnersKept) {  // the first contest: every table leaf taken so far
        m_leafOwnersKept = true;
        for (size_t t = 0; t < m_surveyed.size(); ++t)
            if (!m_trees[t].indexShaped)
                for (uint32_t leaf : m_surveyed[t].leafPages) m_leafOwner[leaf] = uint32_t(t);
    }
    const auto owner = m_leafOwner.find(page);
    if (owner == m_leafOwner.end() || owner->second == tree) return false;
    m_surveyed[tree].reachedTwice = true;
    m_contested.push_back({page, tree, parent, range});
    return true;
}

void PageSurvey::SettleContestedLeaves() {
    if (m_contested.empty()) return;
    std::stable_sort(m_contested.begin(), m_contested.end(),
                     [](const ContestedLink& a, const ContestedLink& b) { return a.page < b.page; });
    std::vector<uint8_t>& buffer = m_buffers[0];
    std::map<size_t, bool> changed;  // trees whose leaves moved
    for (size_t from = 0; from < m_contested.size() && !Stopped();) {
        const uint32_t page = m_contested[from].page;
        size_t to = from;
        while (to < m_contested.size() && m_contested[to].page == page) ++to;
        const size_t owner = m_leafOwner.at(page);
        SurveyedTree& first = m_surveyed[owner];
        const auto leaf = std::find_if(first.leaves.begin(), first.leaves.end(), [&](const SurveyLeaf& l) { return l.page == page; });
        // The page's records, their headers read as far as the page holds them.
        LeafShape shape;
        if (leaf != first.leaves.end() && ReadPage(page, buffer)) {
            const uint32_t count = CountBtreeCells(buffer, page, sqlitefmt::kLeafTable, m_usableSize).kept;
            ForEachBtreeCell(buffer, page, sqlitefmt::kLeafTable, count, m_usableSize, m_pages,
                             [&](const std::optional<BtreeCell>& cell) {
                                 const auto record = cell ? ReadRecordShape(cell->local, cell->payloadSize) : std::nullopt;
                                 if (!record) return true;
                                 ++shape.cells;
                                 shape.low = std::min(shape.low, cell->key);
                                 shape.high = std::max(shape.high, cell->key);
                                 shape.minColumns = std::min(shape.minColumns, record->columns);
                                 shape.maxColumns = std::max(shape.maxColumns, record->columns);
                                 shape.firstAlwaysNull = shape.firstAlwaysNull && record->firstIsNull;
                                 return true;
                             });
        }
        size_t winner = SIZE_MAX;  // among the contesting links; SIZE_MAX: the first walk keeps it
        if (leaf != first.leaves.end()) {
            int best = Fit(m_trees[owner], leaf->keys, shape);
            for (size_t c = from; c < to; ++c)
                if (const int fit = Fit(m_trees[m_contested[c].tree], m_contested[c].range, shape); fit > best) {
                    best = fit;
                    winner = c;
                }
        }
        for (size_t c = from; c < to; ++c)
            if (c != winner)
                LoseLink(m_contested[c].tree, page, m_contested[c].parent, m_contested[c].range, "is reached already");
        if (winner != SIZE_MAX) {
            const ContestedLink& won = m_contested[winner];
            SurveyLeaf moved = *leaf;
            first.leaves.erase(leaf);
            first.leafCells -= std::min<uint64_t>(first.leafCells, shape.cells);
            LoseLink(owner, page, moved.parent, moved.keys,
                     "is a leaf of " + m_trees[won.tree].name + " (its rows fit that table)");
            moved.keys = won.range;
            moved.parent = won.parent;
            SurveyedTree& taker = m_surveyed[won.tree];
            taker.leaves.push_back(std::move(moved));
            taker.leafCells += shape.cells;
            taker.widestRecord = std::max(taker.widestRecord, shape.maxColumns);
            m_leafOwner[page] = uint32_t(won.tree);
            changed[owner] = changed[won.tree] = true;
        }
        from = to;
    }
    // The leaves of the trees that gave or took one, in key order again.
    for (const auto& [tree, yes] : changed) {
        SurveyedTree& t = m_surveyed[tree];
        std::stable_sort(t.leaves.begin(), t.leaves.end(), [](const SurveyLeaf& a, const SurveyLeaf& b) {
            const int64_t x = a.held ? a.held->low : a.keys.after.value_or(INT64_MIN);
            const int64_t y = b.held ? b.held->low : b.keys.after.value_or(INT64_MIN);
            return x < y;
        });
        t.leafPages.clear();
        for (const SurveyLeaf& leaf : t.leaves) t.leafPages.push_back(leaf.page);
    }
    m_contested.clear();
}
