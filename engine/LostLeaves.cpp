// The rows of a damaged database that no b-tree walk read as its own, judged for every rowid
// table in this one place by what the file itself witnesses, never by a key range taken from a
// key that may be the damaged one: the leaves no b-tree reaches (as SQLite's own recovery
// gathers them into its lost-and-found; here each goes back to the table whose live rows it
// holds, or its rows are carved as deleted), and the misplaced cells of the reached leaves.
//   A1 a lost leaf is read whole or not at all: every cell by BtreeCell's rules K1 to K4, its
//      keys rising, every overflow chain whole (its pages then taken).
//   A2 it may hold rows of a rowid table whose b-tree lost pages (rules S1, S3, S4, S16), other
//      than SQLite's own (the schema table and the like, whose rows no copy takes from pages
//      found again): every record holds no more columns than the table declares and, where
//      the table's INTEGER PRIMARY KEY is its first column, stores NULL there.
//   A3 what witnesses a damaged table's live rows, the first that holds of:
//      a. a whole index of it: one that lists every row (no WHERE clause), whose own walk met
//         no damage, and that names every rowid the table's reached leaves hold. It names every
//         live row: a row that it names and no reached leaf holds is live, any other deleted,
//         whatever the keys of the interior pages say.
//      b. the free list, when it is whole (rule S17): no page that no b-tree reaches is a page
//         a table freed, so a lost leaf of a table's rows is its page.
//      c. the keys of the rows read: a lost leaf is the table's where its keys lie in a range
//         the table lost, bounded by the rows read around the place its walk lost pages (the
//         last key of the nearest leaf read before, the first of the nearest read after).
//   A4 a lost leaf goes to the table whose whole index names its rowids (of several, the one
//      whose declared columns its records hold exactly; else none): the rows named are read,
//      the others carved. Else, among the tables without one, to the one whose lost ranges
//      hold its keys (of exactly its records' columns first); else, the free list whole, to the
//      one table its records fit (of exactly their columns first). A leaf whose keys the
//      ranges or indexes of more than 64 tables hold is held against no more (so that the work
//      stays linear). A leaf given to none that fits one damaged table is a page that table
//      deleted (a purge sends whole leaves to the free list with their rows): its rows are
//      carved as deleted, and the log tells what witnesses it (SurveyedTree::freedLeaves).
//   A5 never given back: a leaf a lost trunk names (rule S7: it may be a freed page); by a
//      lost range or the free list, one whose keys overlap those of a leaf its table still
//      reaches (an older version of a page, whose rows may have been deleted since).
//   A6 of the lost leaves given to one table whose keys overlap, one stays (rule S11,
//      TwinLeaves.cpp).
//   A7 a misplaced cell of a reached leaf (rule S3) is its table's row where the table's
//      witness says so: its whole index names it; the free list is whole; else its key lies
//      between the keys read before and after it. A cell of more columns than the table
//      declares, or whose key a reached leaf or a misplaced cell read before holds, is none.
//      The others are carved (SurveyedTree::carvedCells); none is dropped. So are the rows of
//      a lost leaf given back whose keys a misplaced cell read as its row holds.
// Free pages never reach here (the free list is walked before), nor pages of b-trees whose walk
// reached them.
#include <algorithm>
#include <map>

#include "BtreeCell.h"
#include "KeyRangeIndex.h"
#include "PageSurvey.h"
#include "SqlHelpers.h"

// What witnesses one damaged rowid table's live rows (rule A3).
struct TableWitness {
    size_t tree = 0;
    RowWitness by = RowWitness::kKeys;
    std::string index;                   // kIndex: the whole index
    std::vector<int64_t> unread;         // kIndex: the rowids it names that no reached leaf holds, sorted
    std::optional<RowsRead> read;        // the rows its walk read, when a witness needed them
    std::vector<int64_t> misplacedRows;  // keys of its misplaced cells read as its rows, sorted
    std::vector<std::pair<int64_t, int64_t>> lostRanges;  // kFreeList, kKeys: rule A3c
    bool lostPages = false;
};

namespace {

bool HoldsRows(const SurveyTree& tree, const LeafShape& rows) {  // rule A2
    return !tree.indexShaped && tree.columns > 0 && rows.maxColumns <= tree.columns &&
           (tree.rowidAlias != 0 || rows.firstAlwaysNull);
}

bool HoldsExactly(const SurveyTree& tree, const LeafShape& rows) {
    return HoldsRows(tree, rows) && rows.minColumns == tree.columns && rows.maxColumns == tree.columns;
}

bool Contains(const std::vector<int64_t>& sorted, int64_t key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

// The keys of the leaves a table's walk reached (rule A5).
class ReachedKeys {
public:
    ReachedKeys() = default;
    explicit ReachedKeys(const std::vector<SurveyLeaf>& leaves) {
        for (const SurveyLeaf& leaf : leaves)
            if (leaf.held) m_spans.push_back(*leaf.held);
        std::sort(m_spans.begin(), m_spans.end(),
                  [](const KeySpan& a, const KeySpan& b) { return a.low < b.low; });
        for (const KeySpan& span : m_spans)
            m_highest.push_back(m_highest.empty() ? span.high : std::max(m_highest.back(), span.high));
    }
    bool Overlap(int64_t low, int64_t high) const {
        // The spans that start at or before `high`; one of them overlaps when the highest key
        // among them reaches `low`.
        const auto after = std::upper_bound(m_spans.begin(), m_spans.end(), high,
                                            [](int64_t key, const KeySpan& span) { return key < span.low; });
        return after != m_spans.begin() && m_highest[size_t(after - m_spans.begin()) - 1] >= low;
    }

private:
    std::vector<KeySpan> m_spans;    // by their lowest key
    std::vector<int64_t> m_highest;  // the highest key of the spans up to each
};

// Rule A3c: the ranges of keys a table lost, as closed bounds, each bounded by the rows read
// around its place in the walk; a table that read no row lost every key.
std::vector<std::pair<int64_t, int64_t>> LostRanges(const SurveyedTree& tree) {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    std::vector<size_t> places = tree.lostPlaces;
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    for (size_t place : places) {
        // Open where no row was read before or after it (a key above the highest holds none).
        const auto [after, before] = tree.KeysAround(place, place);
        if ((after && *after == INT64_MAX) || (before && *before == INT64_MIN)) continue;
        const int64_t low = after ? *after + 1 : INT64_MIN, high = before ? *before - 1 : INT64_MAX;
        if (low <= high && (ranges.empty() || ranges.back() != std::pair(low, high)))
            ranges.emplace_back(low, high);
    }
    return ranges;
}

// Rule A4 over the damaged tables: the rowids their whole indexes name, their lost key ranges
// (indexed, and by the tables' shape), the tables by their declared columns, so that the owner
// of a leaf is found in logarithmic steps per key, whatever the number of tables and ranges.
class LeafOwners {
public:
    static constexpr size_t kMaxOwnersPerLeaf = 64;

    LeafOwners(std::span<const SurveyTree> trees, const std::vector<TableWitness>& witnesses,
               bool freeListWhole)
        : m_trees(trees), m_freeListWhole(freeListWhole) {
        for (size_t w = 0; w < witnesses.size(); ++w) {
            const TableWitness& witness = witnesses[w];
            if (!witness.lostPages) continue;
            const uint32_t t = uint32_t(witness.tree);
            m_witnessOf[t] = w;
            m_tables.push_back(t);
            if (witness.by == RowWitness::kIndex) {
                m_indexed.push_back(t);
                for (int64_t rowid : witness.unread) m_named.emplace_back(rowid, t);
                continue;
            }
            KeyRangeIndex& shaped = m_byShape[ShapeOf(trees[t])];
            for (const auto& [low, high] : witness.lostRanges) {
                m_ranges.Add(low, high, t);
                shaped.Add(low, high, t);
            }
        }
        std::sort(m_named.begin(), m_named.end());
        m_ranges.Build();
        for (auto& [shape, index] : m_byShape) index.Build();
        auto byColumns = [&](uint32_t a, uint32_t b) { return m_trees[a].columns < m_trees[b].columns; };
        std::sort(m_tables.begin(), m_tables.end(), byColumns);
        std::copy_if(m_tables.begin(), m_tables.end(), std::back_inserter(m_keyNotFirst),
                     [&](uint32_t t) { return m_trees[t].rowidAlias != 0; });
    }

    bool Empty() const { return m_tables.empty(); }

    // Whose rows the leaf holds: `table` (`byIndex`: its whole index names them); else
    // `freedBy`, the one table whose columns it fits, which freed it.
    struct Owner {
        std::optional<size_t> table, freedBy;
        bool byIndex = false;
    };
    Owner Of(const LeafShape& rows, std::span<const int64_t> keys) const {
        if (const auto named = NamedBy(rows, keys)) return *named;
        // Rule A4: of the tables whose lost ranges hold the keys, those whose declared columns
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
            tooMany = ++ranges > kMaxOwnersPerLeaf;
            return !tooMany && (!HoldsRows(m_trees[t], rows) || holding.Add(t));
        });
        if (tooMany) return {};
        if (holding.count > 0) return {holding.One(), std::nullopt};
        // Else, the free list whole, the one table it fits that no whole index denies it.
        const std::optional<size_t> fits = FitsByColumns(rows);
        const bool indexed =
            fits && std::find(m_indexed.begin(), m_indexed.end(), uint32_t(*fits)) != m_indexed.end();
        if (fits && m_freeListWhole && !indexed) return {fits, std::nullopt};
        return {std::nullopt, fits};
    }

    size_t WitnessOf(size_t table) const { return m_witnessOf.at(uint32_t(table)); }

private:
    using Shape = std::pair<uint32_t, bool>;  // declared columns; the INTEGER PRIMARY KEY first
    static Shape ShapeOf(const SurveyTree& tree) { return {tree.columns, tree.rowidAlias == 0}; }

    // Rule A4: the table whose whole index names the leaf's keys.
    std::optional<Owner> NamedBy(const LeafShape& rows, std::span<const int64_t> keys) const {
        if (m_named.empty()) return std::nullopt;
        Found any, exact;
        for (int64_t key : keys) {
            const auto [from, to] =
                std::equal_range(m_named.begin(), m_named.end(), std::pair(key, uint32_t{0}),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            if (size_t(to - from) > kMaxOwnersPerLeaf) return Owner{};
            for (auto it = from; it != to; ++it) {
                if (!HoldsRows(m_trees[it->second], rows)) continue;
                any.Add(it->second);
                if (HoldsExactly(m_trees[it->second], rows)) exact.Add(it->second);
            }
        }
        if (any.count == 0) return std::nullopt;
        const std::optional<size_t> table = exact.count > 0 ? exact.One() : any.One();
        return Owner{table, std::nullopt, table.has_value()};
    }

    // Of the damaged tables whose columns the records fit, the one of exactly their columns, else
    // the only one; nullopt: none, or more than one.
    std::optional<size_t> FitsByColumns(const LeafShape& rows) const {
        const std::vector<uint32_t>& fit = rows.firstAlwaysNull ? m_tables : m_keyNotFirst;
        const auto from =
            std::lower_bound(fit.begin(), fit.end(), rows.maxColumns,
                             [&](uint32_t t, uint32_t columns) { return m_trees[t].columns < columns; });
        const auto to = std::upper_bound(from, fit.end(), rows.minColumns, [&](uint32_t columns, uint32_t t) {
            return columns < m_trees[t].columns;
        });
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
    bool m_freeListWhole;
    std::map<uint32_t, size_t> m_witnessOf;  // by table
    std::vector<uint32_t> m_tables;          // the damaged rowid tables, by their declared columns
    std::vector<uint32_t> m_keyNotFirst;     // those whose first column is not the INTEGER PRIMARY KEY
    std::vector<uint32_t> m_indexed;         // those a whole index witnesses
    std::vector<std::pair<int64_t, uint32_t>> m_named;  // rule A3a: rowids named and unread, with their table
    KeyRangeIndex m_ranges;
    std::map<Shape, KeyRangeIndex> m_byShape;
};

}  // namespace

TableWitness PageSurvey::WitnessOf(std::span<const SurveyTree> trees, size_t table, bool misplaced) {
    TableWitness witness;
    witness.tree = table;
    witness.lostPages = m_surveyed[table].lostPages;
    // Rule A3a: the indexes of it that list every row and whose walk met no damage, the
    // cheapest to read first.
    std::vector<size_t> indexes;
    for (size_t t = 0; t < trees.size(); ++t) {
        const SurveyedTree& pages = PagesOf(t);
        if (trees[t].entriesOf == int32_t(table) && !pages.lostPages && pages.damage.empty() &&
            !pages.reachedTwice)
            indexes.push_back(t);
    }
    auto pagesOf = [&](size_t t) { return PagesOf(t).interiorPages.size() + PagesOf(t).leafPages.size(); };
    std::stable_sort(indexes.begin(), indexes.end(),
                     [&](size_t a, size_t b) { return pagesOf(a) < pagesOf(b); });
    if (!indexes.empty() || misplaced) witness.read = KeysRead(table);
    for (size_t index : indexes) {
        if (!witness.read || Stopped()) break;
        const auto named = RowidsNamedBy(index);
        if (!named || !std::includes(named->begin(), named->end(), witness.read->keys.begin(),
                                     witness.read->keys.end()))
            continue;
        witness.by = RowWitness::kIndex;
        witness.index = trees[index].name;
        std::set_difference(named->begin(), named->end(), witness.read->keys.begin(),
                            witness.read->keys.end(), std::back_inserter(witness.unread));
        witness.unread.erase(std::unique(witness.unread.begin(), witness.unread.end()), witness.unread.end());
        return witness;
    }
    witness.by = m_freeList.Whole() ? RowWitness::kFreeList : RowWitness::kKeys;  // rules A3b, A3c
    witness.lostRanges = LostRanges(m_surveyed[table]);
    return witness;
}

void PageSurvey::JudgeMisplaced(std::span<const SurveyTree> trees, TableWitness& witness) {
    SurveyedTree& tree = m_surveyed[witness.tree];
    if (!witness.read) {  // its leaves cannot be read again: none is read as its row
        for (const SurveyLeaf& leaf : tree.leaves)
            if (!leaf.misplaced.empty()) tree.carvedCells[leaf.page] = leaf.misplaced;
        return;
    }
    const std::vector<int64_t>& keys = witness.read->keys;
    std::vector<uint8_t>& buffer = m_buffers[1];
    uint32_t buffered = 0;  // the page in `buffer`
    // The misplaced cell as its page holds it, when it reads as a row of the table's columns.
    auto rowAt = [&](const RowsRead::Misplaced& cell) -> std::optional<BtreeCell> {
        if (buffered != cell.page) buffered = ReadPage(cell.page, buffer) ? cell.page : 0;
        if (buffered != cell.page) return std::nullopt;
        std::optional<BtreeCell> read;
        ForEachStandingCell(buffer, cell.page, sqlitefmt::kLeafTable, m_usableSize, m_pages,
                            [&](const std::optional<BtreeCell>& c) {
                                if (c && c->pointer == cell.cell) read = c;
                                return !read;
                            });
        const auto shape = read ? ReadRecordShape(read->local, read->payloadSize) : std::nullopt;
        return shape && shape->columns <= trees[witness.tree].columns ? read : std::nullopt;
    };
    for (const RowsRead::Misplaced& cell : witness.read->misplaced) {
        if (Stopped()) return;
        bool live = false;
        switch (witness.by) {
            case RowWitness::kIndex:
                live = Contains(witness.unread, cell.key);
                break;
            case RowWitness::kFreeList:
                live = !Contains(keys, cell.key);
                break;
            default:
                live = (cell.at == 0 || keys[cell.at - 1] < cell.key) &&
                       (cell.at == keys.size() || cell.key < keys[cell.at]);
                break;
        }
        live = live && !Contains(witness.misplacedRows, cell.key);
        // Of the table's columns, and its chain whole: the pages of the chain are then taken.
        if (const auto row = live ? rowAt(cell) : std::nullopt)
            live = row->overflow == 0 || Chain().Walk(*row, [&](uint32_t page) {
                       if (!Untaken(page)) return false;
                       SetUse(page, Use::kOverflow);
                       return true;
                   });
        else
            live = false;
        if (live)
            witness.misplacedRows.insert(
                std::upper_bound(witness.misplacedRows.begin(), witness.misplacedRows.end(), cell.key),
                cell.key);
        (live ? tree.misplacedRows : tree.carvedCells)[cell.page].push_back(cell.cell);
    }
}

void PageSurvey::JudgeUnreadRows(std::span<const SurveyTree> trees) {
    // The damaged rowid tables: those that lost pages, or passed over misplaced cells.
    std::vector<TableWitness> witnesses;
    for (size_t t = 0; t < trees.size() && !Stopped(); ++t) {
        SurveyedTree& tree = m_surveyed[t];
        if (tree.sameAs >= 0 || trees[t].indexShaped || trees[t].columns == 0 ||
            IsSqliteOwnTable(trees[t].name))
            continue;
        const bool misplaced = std::any_of(tree.leaves.begin(), tree.leaves.end(),
                                           [](const SurveyLeaf& leaf) { return !leaf.misplaced.empty(); });
        if (!tree.lostPages && !misplaced) continue;
        witnesses.push_back(WitnessOf(trees, t, misplaced));
        tree.witness = witnesses.back().by;
        tree.wholeIndex = witnesses.back().index;
        JudgeMisplaced(trees, witnesses.back());  // rule A7
    }
    if (Stopped()) return;
    const LeafOwners owners(trees, witnesses, m_freeList.Whole());
    if (owners.Empty()) {
        m_unclaimed = m_lostLeaves;
        return;
    }
    std::vector<ReachedKeys> reached(trees.size());
    for (const TableWitness& witness : witnesses)
        if (witness.lostPages) reached[witness.tree] = ReachedKeys(m_surveyed[witness.tree].leaves);
    std::vector<uint8_t> buffer;
    std::vector<AdoptedLeaf> adopted;
    std::vector<int64_t> keys;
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
        // Rule A5: a page a lost trunk names may be a freed one.
        if (Untaken(page) && ReadPage(page, buffer)) {  // rule A1
            const BtreeCellCount count =
                CountStandingCells(buffer, page, sqlitefmt::kLeafTable, m_usableSize, m_pages);
            LeafShape found;
            ForEachBtreeCell(buffer, page, sqlitefmt::kLeafTable, count.Standing(), m_usableSize, m_pages,
                             [&](const std::optional<BtreeCell>& cell) {
                                 HeaderPages header;
                                 const auto shape = cell ? RecordShapeOf(*cell, &header) : std::nullopt;
                                 if (!shape || (!cells.empty() && cell->key <= cells.back().key))
                                     return false;
                                 found.Add(cell->key, *shape);
                                 cells.push_back(*cell);
                                 m_headerPages.push_back(std::move(header));
                                 return true;
                             });
            if (count.written > 0 && cells.size() == count.Standing()) rows = found;
        }
        keys.clear();
        for (const BtreeCell& cell : cells) keys.push_back(cell.key);
        const LeafOwners::Owner found = rows ? owners.Of(*rows, keys) : LeafOwners::Owner{};
        if (!found.table && found.freedBy) {  // rule A4: a page it freed
            m_surveyed[*found.freedBy].freedLeaves.push_back(page);
            continue;
        }
        if (!found.table ||
            (!found.byIndex && reached[*found.table].Overlap(rows->low, rows->high))) {  // rule A5
            m_unclaimed.push_back(page);
            continue;
        }
        // Rules A4, A7: its rows that the witness reads as the table's; the others are carved.
        const TableWitness& witness = witnesses[owners.WitnessOf(*found.table)];
        std::vector<uint16_t> carved;
        for (const BtreeCell& cell : cells)
            if ((found.byIndex && !Contains(witness.unread, cell.key)) ||
                Contains(witness.misplacedRows, cell.key))
                carved.push_back(cell.pointer);
        if (carved.size() == cells.size()) {
            m_surveyed[*found.table].freedLeaves.push_back(page);
            continue;
        }
        auto takeChains = [&] {
            for (size_t c = 0; c < cells.size(); ++c)
                if (!TakeOverflow(cells[c], m_headerPages[c])) return false;
            return true;
        };
        if (!takeChains()) {
            m_unclaimed.push_back(page);
            continue;
        }
        SetUse(page, Use::kTree);
        m_surveyed[*found.table].adoptedLeaves.push_back(page);
        // Rule A6: versions of one leaf are told by the keys of the rows read as the table's.
        LeafShape live;
        for (const BtreeCell& cell : cells)
            if (!std::binary_search(carved.begin(), carved.end(), cell.pointer)) live.Add(cell.key, {});
        if (!carved.empty()) m_surveyed[*found.table].carvedCells[page] = std::move(carved);
        adopted.push_back({*found.table, page, live.low, live.high});
    }
    SettleTwinLeaves(std::move(adopted));  // rule A6
}
