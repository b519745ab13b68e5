// Rule S14 of PageSurvey: a table page that links of two rowid tables reach goes to the table it
// fits, not to the one whose walk came first. A link of one table moved onto another's page (a
// leaf, or an interior page over many) would otherwise give that page to the wrong table (its
// keys may well lie in the link's range) and hide the pages the link led to, while the page's
// own table lost it. What a page's records hold is kept as each walk reads it, so a contested
// page is read no more to be settled; when one goes to another tree, the b-trees are walked once
// more, each settled page by its winner's link alone.
#include "PageSurvey.h"

#include <algorithm>

namespace {

// How well the records of a page fit a table reached through a link: their keys in the link's
// range first, then records of exactly the table's columns, then of no more.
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

void LeafShape::Add(int64_t key, const RecordShape& record) {
    ++cells;
    low = std::min(low, key);
    high = std::max(high, key);
    minColumns = std::min(minColumns, record.columns);
    maxColumns = std::max(maxColumns, record.columns);
    firstAlwaysNull = firstAlwaysNull && record.firstIsNull;
}

void LeafShape::Add(const LeafShape& other) {
    if (other.cells == 0) return;
    cells += other.cells;
    low = std::min(low, other.low);
    high = std::max(high, other.high);
    minColumns = std::min(minColumns, other.minColumns);
    maxColumns = std::max(maxColumns, other.maxColumns);
    firstAlwaysNull = firstAlwaysNull && other.firstAlwaysNull;
}

bool PageSurvey::Contest(size_t tree, uint32_t page, uint32_t parent, uint32_t depth, const KeyRange& range) {
    if (m_shapesOnly || m_trees[tree].indexShaped || !m_decided.empty()) return false;
    std::optional<size_t> owner;
    if (const auto refused = m_refused.find(page); refused != m_refused.end()) {
        owner = refused->second.claim.tree;
    } else {
        if (!m_pageOwnersKept) {  // the first contest: every b-tree page taken so far
            m_pageOwnersKept = true;
            for (size_t t = 0; t < m_surveyed.size(); ++t) {
                for (uint32_t taken : m_surveyed[t].leafPages) m_pageOwner[taken] = uint32_t(t);
                for (uint32_t taken : m_surveyed[t].interiorPages) m_pageOwner[taken] = uint32_t(t);
            }
        }
        if (const auto taker = m_pageOwner.find(page); taker != m_pageOwner.end()) owner = taker->second;
    }
    if (!owner || *owner == tree || m_trees[*owner].indexShaped) return false;
    m_contested.push_back({page, tree, parent, range, {}, m_surveyed[tree].leaves.size(), depth});
    return true;
}

bool PageSurvey::SettleContests() {
    if (m_contested.empty()) return false;
    std::stable_sort(m_contested.begin(), m_contested.end(),
                     [](const PageClaim& a, const PageClaim& b) { return a.page < b.page; });
    // The first walker's claim of each contested page, found in one pass over what was taken.
    std::unordered_map<uint32_t, PageClaim> first;
    for (const PageClaim& link : m_contested) first.try_emplace(link.page);
    auto keep = [&](const PageClaim& claim) {
        if (const auto it = first.find(claim.page); it != first.end()) it->second = claim;
    };
    for (size_t t = 0; t < m_surveyed.size(); ++t)
        for (const SurveyLeaf& leaf : m_surveyed[t].leaves) keep({leaf.page, t, leaf.parent, leaf.keys, leaf.shape});
    for (const InteriorClaim& interior : m_interiorClaims) {
        if (!first.count(interior.claim.page)) continue;
        // An interior page holds the records of the leaves its walk refused under it too, but
        // for those a link of another table reaches: their own contest settles them.
        PageClaim claim = interior.claim;
        for (size_t r = interior.refusedFrom; r < interior.refusedTo; ++r)
            if (const uint32_t leaf = m_refusedOrder[r]; !first.count(leaf)) claim.shape.Add(m_refused.at(leaf).claim.shape);
        keep(claim);
    }
    for (const auto& [page, refused] : m_refused) keep(refused.claim);

    bool moved = false;
    std::vector<std::pair<const PageClaim*, size_t>> losers;  // a link, and the tree that won its page
    for (size_t from = 0; from < m_contested.size();) {
        const uint32_t page = m_contested[from].page;
        size_t to = from;
        while (to < m_contested.size() && m_contested[to].page == page) ++to;
        const PageClaim& taker = first.at(page);
        if (taker.page == 0) {  // no claim found: the first walk keeps it
            for (size_t c = from; c < to; ++c) losers.emplace_back(&m_contested[c], SIZE_MAX);
            from = to;
            continue;
        }
        const PageClaim* winner = &taker;
        int best = Fit(m_trees[taker.tree], taker.range, taker.shape);
        for (size_t c = from; c < to; ++c)
            if (const int fit = Fit(m_trees[m_contested[c].tree], m_contested[c].range, taker.shape); fit > best) {
                best = fit;
                winner = &m_contested[c];
            }
        moved = moved || winner != &taker;
        // A refused leaf that fits no other tree better is read by none (it is lost, rule S5).
        m_decided[page] = winner != &taker || !m_refused.count(page) ? Winner{winner->tree, winner->parent} : Winner{};
        for (size_t c = from; c < to; ++c)
            if (&m_contested[c] != winner) losers.emplace_back(&m_contested[c], winner->tree);
        from = to;
    }
    if (moved) return true;  // the walk again tells every link that lost
    for (const auto& [link, won] : losers)
        LoseLink(link->tree, link->page, link->parent, link->depth, link->range,
                 m_refused.count(link->page) ? "does not read as a page of this b-tree"
                 : won == SIZE_MAX           ? "is reached already"
                                   : "is a page of " + m_trees[won].name + " (its rows fit that table)",
                 link->place);
    m_decided.clear();
    return false;
}

void PageSurvey::ForgetWalk(const PageMarks<Use>& marked) {
    m_use = marked;
    m_surveyed.assign(m_surveyed.size(), {});
    m_damaged = false;
    m_damageRecords = 0;
    m_placeRecords = 0;
    m_pastClaim = 0;
    m_interiorClaims.clear();
    m_refused.clear();
    m_refusedOrder.clear();
    m_contested.clear();
    m_pageOwner.clear();
    m_pageOwnersKept = false;
    m_keysUnsure.clear();
    m_foreignInterior.clear();
    m_path.clear();
}
