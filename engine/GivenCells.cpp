// Rule S25 of PageSurvey: no verdict costs a row that an intact page holds. A verdict on a page of
// a damaged table (that a likelihood set it aside, that the free list names it, that another
// version was read) says whether its rows are live, never whether they exist: every cell of a
// page that reads whole as a leaf of a damaged rowid table's columns and that no walk reads as
// live rows, and every cell of a reached or adopted leaf that holds none of its live rows, is
// given to the carver (DatabaseCheckResult::givenCells), which hands each out as a whole row,
// deleted. Runs only in a damaged file.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "DatabasePage.h"
#include "PageSurvey.h"

void PageSurvey::GiveIntactCells() {
    m_given.clear();
    // The damaged rowid tables: those whose walk lost pages, passed over cells or set pages aside.
    std::vector<size_t> damaged;
    for (size_t t = 0; t < m_surveyed.size(); ++t) {
        const SurveyedTree& tree = m_surveyed[t];
        if (!JudgedRowidTable(t)) continue;
        if (tree.lostPages || tree.PassedOverMisplaced() || !tree.carvedCells.empty() || !tree.setAside.empty())
            damaged.push_back(t);
    }
    if (damaged.empty() || Stopped()) return;
    // The root of the table a page's rows were judged against.
    std::unordered_map<uint32_t, uint32_t> judged;
    for (size_t t : damaged) {
        const SurveyedTree& tree = m_surveyed[t];
        const uint32_t root = m_trees[t].root;
        for (const auto& [page, cells] : tree.carvedCells) m_given[page] = {root, cells};
        for (const std::vector<uint32_t>* pages : {&tree.freedLeaves, &tree.olderCopies})
            for (uint32_t page : *pages) judged.emplace(page, root);
        for (uint32_t page : tree.setAside) judged.emplace(page, root);
    }
    // Every page no walk reads live (no b-tree's, no chain's) that reads whole as a leaf of one of
    // their columns: a page's first byte tells a table leaf before its cells are read.
    std::array<uint8_t, 1> type{};
    for (const PageRun& run : m_use.Runs())
        for (uint64_t page = std::max<uint32_t>(run.first, 2); page <= run.last && !Stopped(); ++page) {
            const Use use = UseOf(uint32_t(page));
            if (use == Use::kTree || use == Use::kRoot || use == Use::kWalkedRoot || use == Use::kOverflow) continue;
            if (!m_file.ReadAt((page - 1) * m_pageSize, type) || type[0] != sqlitefmt::kLeafTable) continue;
            const std::optional<LeafKeys> leaf = KeysOfLeaf(uint32_t(page));
            if (!leaf || std::none_of(damaged.begin(), damaged.end(),
                                      [&](size_t t) { return HoldsRowsOf(m_trees[t], leaf->rows); }))
                continue;
            const auto it = judged.find(uint32_t(page));
            m_given.try_emplace(uint32_t(page), GivenCells{it == judged.end() ? 0 : it->second, {}});
        }
}
