// The lost leaves of a PageSurvey given to the tables whose rows they hold, as SQLite's own
// recovery gathers what no b-tree reaches into its lost-and-found:
//   A1 a lost leaf is read whole or not at all: every cell by BtreeCell's rules K1 to K4, its
//      keys rising, every overflow chain whole (its pages then taken).
//   A2 it may hold rows of a rowid table whose b-tree lost pages (rules S1, S3, S4), other than
//      SQLite's own (the schema table and the like, whose rows no copy takes from pages found
//      again): every record holds no more columns than the table declares and, where the
//      table's INTEGER PRIMARY KEY is its first column, stores NULL there (the rowid stands for it).
//   A3 of several such tables, those whose lost key ranges hold the leaf's keys are kept; then
//      those whose declared columns every record holds exactly. A leaf that fits more than one
//      then, or none, is given to none: its rows are carved as every free page's are. So is a
//      leaf whose keys the lost ranges of more than 64 tables hold, none of them of exactly its
//      records' columns: it is held against no more (so that the work stays linear).
//   A4 nor is a leaf that may be a freed page (a lost trunk page names it, rule S7), nor one
//      whose keys overlap those of a leaf its table still reaches (an older version of a page,
//      whose rows may have been deleted since).
//   A5 of the lost leaves given to one table whose keys overlap, one stays (rule S11,
//      TwinLeaves.cpp).
//   A6 a leaf whose keys lie outside every range its table lost is none of its pages, whatever
//      its columns: a page its table freed (a purge sends whole leaves to the free list with
//      their rows) that no trunk names any more, its list lost. Its rows are carved as deleted,
//      and the log names the table it would fit (SurveyedTree::freedLeaves). A table whose
//      root is lost lost every key, and holds every such leaf of its columns.
//   A7 the keys of a leaf that a link of its table reached and refused (rule S3: a key of the
//      parent damaged, so that most of its cells lie outside the range the link gives), where
//      they meet that range, are keys the table lost: the range grows to hold them.
// Free pages never reach here (the free list is walked before), nor pages of b-trees whose walk
// reached them.
#include "PageSurvey.h"

#include "BtreeCell.h"
#include "KeyRangeIndex.h"
#include "SqlHelpers.h"

#include <algorithm>
#include <map>

namespace {

bool HoldsRows(const SurveyTree& tree, const LeafShape& rows) {  // rule A2
    return !tree.indexShaped && tree.columns > 0 && rows.maxColumns <= tree.columns &&
           (tree.rowidAlias != 0 || rows.firstAlwaysNull);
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

// A lost key range of a table as closed bounds; nullopt when it holds no key.
std::optional<std::pair<int64_t, int64_t>> Bounds(const KeyRange& keys) {
    if (keys.after && *keys.after == INT64_MAX) return std::nullopt;
    return std::pair(keys.after ? *keys.after + 1 : INT64_MIN, keys.upTo ? *keys.upTo : INT64_MAX);
}

// Rules A2, A3 over the damaged tables: their lost key ranges indexed (all of them, and by the
// tables' shape), the tables by their declared columns, so that the owner of a leaf is found in
// logarithmic steps, whatever the number of tables and ranges.
class LeafOwners {
public:
    // Of the lost ranges that hold a leaf's keys, at most this many are looked at (rule A3).
    static constexpr size_t kMaxRangesPerLeaf = 64;

    LeafOwners(std::span<const SurveyTree> trees, const std::vector<SurveyedTree>& surveyed) : m_trees(trees) {
        for (size_t t = 0; t < trees.size(); ++t) {
            if (!surveyed[t].lostPages || trees[t].indexShaped || trees[t].columns == 0 || IsSqliteOwnTable(trees[t].name))
                continue;
            m_tables.push_back(uint32_t(t));
            KeyRangeIndex& shaped = m_byShape[ShapeOf(trees[t])];
            for (const KeyRange& keys : surveyed[t].lostKeys) {
                const auto bounds = Bounds(keys);
                if (!bounds) continue;
                m_ranges.Add(bounds->first, bounds->second, uint32_t(t));
                shaped.Add(bounds->first, bounds->second, uint32_t(t));
            }
        }
        m_ranges.Build();
        for (auto& [shape, index] : m_byShape) index.Build();
        auto byColumns = [&](uint32_t a, uint32_t b) { return m_trees[a].columns < m_trees[b].columns; };
        std::sort(m_tables.begin(), m_tables.end(), byColumns);
        std::copy_if(m_tables.begin(), m_tables.end(), std::back_inserter(m_keyNotFirst),
                     [&](uint32_t t) { return m_trees[t].rowidAlias != 0; });
    }

    bool Empty() const { return m_tables.empty(); }

    // Whose rows the leaf holds: `table`, the one whose lost ranges hold its keys (none: none,
    // or more than one); else `freedBy`, the one table whose columns it fits (rule A6).
    struct Owner {
        std::optional<size_t> table, freedBy;
    };
    Owner Of(const LeafShape& rows) const {
        // Rule A3: of the tables whose lost ranges hold the keys, those whose declared columns
        // every record holds exactly (when every record holds as many)...
        Found exact;
        if (rows.minColumns == rows.maxColumns)
            for (const bool keyFirst : {false, true}) {
                const auto it = m_byShape.find({rows.minColumns, keyFirst});
                if (it == m_byShape.end() || (keyFirst && !rows.firstAlwaysNull)) continue;
                it->second.ForEachHolding(rows.low, rows.high, [&](uint32_t t) { return exact.Add(t); });
            }
        if (exact.count > 0) return {exact.One(), std::nullopt};
        // ... else those whose lost ranges hold the keys.
        Found holding;
        size_t ranges = 0;
        bool tooMany = false;
        m_ranges.ForEachHolding(rows.low, rows.high, [&](uint32_t t) {
            tooMany = ++ranges > kMaxRangesPerLeaf;
            return !tooMany && (!HoldsRows(m_trees[t], rows) || holding.Add(t));
        });
        if (tooMany) return {};
        if (holding.count > 0) return {holding.One(), std::nullopt};
        return {std::nullopt, FitsByColumns(rows)};  // rule A6
    }

private:
    using Shape = std::pair<uint32_t, bool>;  // declared columns; the INTEGER PRIMARY KEY first
    static Shape ShapeOf(const SurveyTree& tree) { return {tree.columns, tree.rowidAlias == 0}; }

    // Of the damaged tables whose columns the records fit, the one of exactly their columns, else
    // the only one; nullopt: none, or more than one.
    std::optional<size_t> FitsByColumns(const LeafShape& rows) const {
        const std::vector<uint32_t>& fit = rows.firstAlwaysNull ? m_tables : m_keyNotFirst;
        const auto from = std::lower_bound(fit.begin(), fit.end(), rows.maxColumns,
                                           [&](uint32_t t, uint32_t columns) { return m_trees[t].columns < columns; });
        const auto to = std::upper_bound(from, fit.end(), rows.minColumns,
                                         [&](uint32_t columns, uint32_t t) { return columns < m_trees[t].columns; });
        if (to - from == 1) return *from;
        if (from != to) return std::nullopt;
        return fit.end() - from == 1 ? std::optional<size_t>(*from) : std::nullopt;
    }

    // Up to two tables found; false once two are.
    struct Found {
        uint32_t first = 0;
        size_t count = 0;
        bool Add(uint32_t table) {
            if (count == 0 || table != first) ++count;
            if (count == 1) first = table;
            return count < 2;
        }
        std::optional<size_t> One() const { return count == 1 ? std::optional<size_t>(first) : std::nullopt; }
    };

    std::span<const SurveyTree> m_trees;
    std::vector<uint32_t> m_tables;       // the damaged rowid tables, by their declared columns
    std::vector<uint32_t> m_keyNotFirst;  // those whose first column is not the INTEGER PRIMARY KEY
    KeyRangeIndex m_ranges;
    std::map<Shape, KeyRangeIndex> m_byShape;
};

}  // namespace

void PageSurvey::AdoptLostLeaves(std::span<const SurveyTree> trees) {
    for (uint32_t page : m_refusedOrder) {  // rule A7
        const PageClaim& claim = m_refused.at(page).claim;
        const KeyRange& link = claim.range;
        const LeafShape& keys = claim.shape;
        const bool meets = keys.cells > 0 && (!link.after || keys.high > *link.after) &&
                           (!link.upTo || keys.low <= *link.upTo);
        if (!meets || !Untaken(page)) continue;
        KeyRange lost = link;
        if (lost.after && keys.low <= *lost.after)
            lost.after = keys.low == INT64_MIN ? std::nullopt : std::optional(keys.low - 1);
        if (lost.upTo && keys.high > *lost.upTo) lost.upTo = keys.high;
        m_surveyed[claim.tree].lostKeys.push_back(lost);
    }
    const LeafOwners owners(trees, m_surveyed);
    if (owners.Empty()) {
        m_unclaimed = m_lostLeaves;
        return;
    }
    std::vector<ReachedKeys> reached(trees.size());
    for (size_t t = 0; t < trees.size(); ++t)
        if (m_surveyed[t].lostPages) reached[t] = ReachedKeys(m_surveyed[t].leaves);
    std::vector<uint8_t> buffer;
    std::vector<AdoptedLeaf> adopted;
    for (uint32_t page : m_lostLeaves) {
        if (Stopped()) return;
        std::optional<LeafShape> rows;
        std::vector<BtreeCell>& cells = m_cells;
        cells.clear();
        m_headerPages.clear();
        // Rule S14: a leaf a walk refused is read again, its spilled headers from the pages it read
        // them from (no other chain or header took those since).
        if (const auto refused = m_refused.find(page); refused != m_refused.end())
            for (uint32_t read : refused->second.headerPages)
                if (UseOf(read) == Use::kChainRead) SetUse(read, Use::kUnseen);
        // Rule A4: a page a lost trunk names may be a freed one.
        if (Untaken(page) && ReadPage(page, buffer)) {  // rule A1
            const BtreeCellCount count = CountStandingCells(buffer, page, sqlitefmt::kLeafTable, m_usableSize, m_pages);
            LeafShape found;
            ForEachBtreeCell(buffer, page, sqlitefmt::kLeafTable, count.Standing(), m_usableSize, m_pages,
                             [&](const std::optional<BtreeCell>& cell) {
                                 HeaderPages header;
                                 const auto shape = cell ? RecordShapeOf(*cell, &header) : std::nullopt;
                                 if (!shape || (!cells.empty() && cell->key <= cells.back().key)) return false;
                                 found.Add(cell->key, *shape);
                                 cells.push_back(*cell);
                                 m_headerPages.push_back(std::move(header));
                                 return true;
                             });
            if (count.written > 0 && cells.size() == count.Standing()) rows = found;
        }
        const LeafOwners::Owner found = rows ? owners.Of(*rows) : LeafOwners::Owner{};
        const std::optional<size_t> owner = found.table;
        auto takeChains = [&] {
            for (size_t c = 0; c < cells.size(); ++c)
                if (!TakeOverflow(cells[c], m_headerPages[c])) return false;
            return true;
        };
        if (found.freedBy) {  // rule A6
            m_surveyed[*found.freedBy].freedLeaves.push_back(page);
            continue;
        }
        if (!owner || reached[*owner].Overlap(rows->low, rows->high) ||  // rule A4
            !takeChains()) {
            m_unclaimed.push_back(page);
            continue;
        }
        SetUse(page, Use::kTree);
        m_surveyed[*owner].adoptedLeaves.push_back(page);
        adopted.push_back({*owner, page, rows->low, rows->high});
    }
    SettleTwinLeaves(std::move(adopted));  // rule A5
}
