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
//      a. its whole indexes: those that list every row (no WHERE clause), whose own walk met no
//         damage, and that name every rowid the table's reached leaves hold. A row that every
//         one names and no reached leaf holds is live; a row that none names is deleted,
//         whatever the keys of the interior pages say; a row that some name and others do not
//         is judged by the next witness that holds (a bent entry of one index is no witness).
//      b. the free list, when it is whole (rule S17): no page that no b-tree reaches is a page
//         a table freed, so a lost leaf of a table's rows is its page.
//      c. the keys of the rows read: a lost leaf is the table's where its keys lie in the
//         bounds of a place its walk lost pages at (rule S19: the rows read before and after
//         it, and the keys of the pages over it that witness them).
//   A4 a lost leaf goes to the table whose whole indexes name its rowids (of several, the one
//      whose declared columns its records hold exactly; else none): the rows named are read,
//      the others carved. Else, among the tables without one, to the one a place of which
//      takes every lost leaf its bounds hold (rule S19) whose bounds hold its keys (of exactly
//      its records' columns first); else to the one whose place that takes one page holds
//      them, where of the leaves it holds the one (of versions of one leaf, those) whose keys
//      lie nearest the rows read around it is read, the others carved; else, the free list
//      whole, to the one table its records fit (of exactly their columns first) that has a
//      place of the first kind. A leaf whose keys the ranges or indexes of more than 64 tables
//      hold is held against no more (so that the work stays linear). A leaf given to none that
//      fits one damaged table is a page that table deleted (a purge sends whole leaves to the
//      free list with their rows): its rows are carved as deleted, and the log tells what
//      witnesses it (SurveyedTree::freedLeaves).
//   A5 never given back: a leaf a lost trunk names (rule S7: it may be a freed page); by a
//      lost place or the free list, one whose keys overlap those of a leaf its table still
//      reaches (an older version of a page, whose rows may have been deleted since).
//   A6 of the lost leaves given to one table whose keys overlap, one stays (rule S11,
//      TwinLeaves.cpp).
//   A7 a misplaced cell of a reached leaf (rule S3) is its table's row where the table's
//      witness says so: every whole index names it (one that only some name, as the next
//      witness says); the free list is whole; else its key lies between the keys read before
//      and after it. A cell of more columns than the table
//      declares, or whose key a reached leaf or a misplaced cell read before holds, is none.
//      The others are carved (SurveyedTree::carvedCells); none is dropped. So are the rows of
//      a lost leaf given back whose keys a misplaced cell read as its row holds.
//   A8 in an auto-vacuum database, a lost leaf whose pointer-map entry (on a page that reads as a
//      pointer map, rule S8) gives it as free, a root or an overflow page, or as the child of a
//      page whose walk followed every link, is never given back: a page it freed.
// Free pages never reach here (the free list is walked before), nor pages of b-trees whose walk
// reached them.
#include <algorithm>
#include <map>
#include <tuple>

#include "BtreeCell.h"
#include "KeyRangeIndex.h"
#include "PageSurvey.h"
#include "SqlHelpers.h"

// What witnesses one damaged rowid table's live rows (rule A3).
struct TableWitness {
    size_t tree = 0;
    RowWitness by = RowWitness::kKeys;
    std::vector<std::string> indexes;    // kIndex: the whole indexes
    std::vector<int64_t> unread;         // kIndex: the rowids every one names that no reached leaf holds, sorted
    std::vector<int64_t> disputed;       // kIndex: those some name and others do not, sorted
    std::optional<RowsRead> read;        // the rows its walk read, when a witness needed them
    std::vector<int64_t> misplacedRows;  // keys of its misplaced cells read as its rows, sorted
    // Rule S19: the places it lost pages at, by their closed bounds and what they take; places
    // of the same bounds and kind as one, with their number.
    struct Place {
        int64_t low = 0, high = 0;
        PlaceTakes takes = PlaceTakes::kMany;
        uint32_t count = 1;  // places of these bounds: as many pages
    };
    std::vector<Place> places;
    bool freeListWhole = false;
    bool lostPages = false;
    // Rule A3a: a disputed row is live where the next witness says so: the free list whole, or
    // its key in the bounds of a place that takes a page.
    bool DisputedLive(int64_t key) const {
        return freeListWhole || std::any_of(places.begin(), places.end(), [&](const Place& place) {
                   return place.takes != PlaceTakes::kNone && key >= place.low && key <= place.high;
               });
    }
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

// Rule A7: whether a misplaced cell's key lies between the keys read before and after it.
bool Between(const std::vector<int64_t>& keys, const RowsRead::Misplaced& cell) {
    return (cell.at == 0 || keys[cell.at - 1] < cell.key) && (cell.at == keys.size() || cell.key < keys[cell.at]);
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

// Rule A4 over the damaged tables: the rowids their whole indexes name, the bounds of the places
// they lost pages at (indexed, and by the tables' shape), the tables by their declared columns,
// so that the owner of a leaf is found in logarithmic steps per key, whatever the number of
// tables and places.
class LeafOwners {
public:
    static constexpr size_t kMaxOwnersPerLeaf = 64;

    // A place of a table that takes a page (rule S19).
    struct Place : TableWitness::Place {
        uint32_t table = 0;
    };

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
                for (const std::vector<int64_t>* rowids : {&witness.unread, &witness.disputed})
                    for (int64_t rowid : *rowids) m_named.emplace_back(rowid, t);
                continue;
            }
            KeyRangeIndex& shaped = m_byShape[ShapeOf(trees[t])];
            for (const TableWitness::Place& place : witness.places) {
                if (place.takes == PlaceTakes::kNone) continue;
                const uint32_t id = uint32_t(m_places.size());
                m_places.push_back({place, t});
                m_ranges.Add(place.low, place.high, id);
                shaped.Add(place.low, place.high, id);
                if (place.takes == PlaceTakes::kMany) m_takesMany.push_back(t);
            }
        }
        std::sort(m_named.begin(), m_named.end());
        m_ranges.Build();
        for (auto& [shape, index] : m_byShape) index.Build();
        std::sort(m_takesMany.begin(), m_takesMany.end());
        auto byColumns = [&](uint32_t a, uint32_t b) { return m_trees[a].columns < m_trees[b].columns; };
        std::sort(m_tables.begin(), m_tables.end(), byColumns);
        std::copy_if(m_tables.begin(), m_tables.end(), std::back_inserter(m_keyNotFirst),
                     [&](uint32_t t) { return m_trees[t].rowidAlias != 0; });
    }

    bool Empty() const { return m_tables.empty(); }

    // Whose rows the leaf holds: `table` (`byIndex`: its whole indexes name them; `onePlace`: a
    // place of it that takes one page holds them, and the leaf is one it may take); else
    // `freedBy`, the one table whose columns it fits, which freed it.
    struct Owner {
        std::optional<size_t> table, freedBy, onePlace;
        bool byIndex = false;
    };
    Owner Of(const LeafShape& rows, std::span<const int64_t> keys) const {
        if (const auto named = NamedBy(rows, keys)) return *named;
        // Rule A4: of the tables a place of which holds the keys, those whose declared columns
        // every record holds exactly (when every record holds as many), else any it fits.
        if (rows.minColumns == rows.maxColumns)
            for (const bool keyFirst : {false, true}) {
                const auto it = m_byShape.find({rows.minColumns, keyFirst});
                if (it == m_byShape.end() || (keyFirst && !rows.firstAlwaysNull)) continue;
                if (const auto found = HeldBy(it->second, rows)) return *found;
            }
        if (const auto found = HeldBy(m_ranges, rows)) return *found;
        // Else, the free list whole, the one table it fits that no whole index denies it and a
        // place of which takes every leaf it holds.
        const std::optional<size_t> fits = FitsByColumns(rows);
        const bool indexed =
            fits && std::find(m_indexed.begin(), m_indexed.end(), uint32_t(*fits)) != m_indexed.end();
        if (fits && m_freeListWhole && !indexed &&
            std::binary_search(m_takesMany.begin(), m_takesMany.end(), uint32_t(*fits)))
            return Given(fits);
        return Freed(rows);
    }

    // A leaf that is no table's: the one table it fits freed it (rule A8).
    Owner Freed(const LeafShape& rows) const { return {std::nullopt, FitsByColumns(rows), std::nullopt, false}; }

    size_t WitnessOf(size_t table) const { return m_witnessOf.at(uint32_t(table)); }
    const Place& PlaceOf(size_t place) const { return m_places[place]; }

private:
    using Shape = std::pair<uint32_t, bool>;  // declared columns; the INTEGER PRIMARY KEY first
    static Owner Given(std::optional<size_t> table) { return {table, std::nullopt, std::nullopt, false}; }
    static Shape ShapeOf(const SurveyTree& tree) { return {tree.columns, tree.rowidAlias == 0}; }

    // Rule A4: the one table whose places in `index` hold the keys and whose columns the records
    // fit: given the leaf where a place of it takes every leaf, else held against the others its
    // first place that takes one page holds. None found: nullopt; more than one table: no owner.
    std::optional<Owner> HeldBy(const KeyRangeIndex& index, const LeafShape& rows) const {
        Found tables;
        bool many = false;
        std::optional<size_t> one;
        size_t ranges = 0;
        index.ForEachHolding(rows.low, rows.high, [&](uint32_t id) {
            if (++ranges > kMaxOwnersPerLeaf) {
                tables.count = 2;  // held against no more: no owner
                return false;
            }
            const Place& place = m_places[id];
            if (!HoldsRows(m_trees[place.table], rows)) return true;
            const bool more = tables.Add(place.table);
            if (place.table == tables.first) {
                many = many || place.takes == PlaceTakes::kMany;
                if (place.takes == PlaceTakes::kOne && !one) one = id;
            }
            return more;
        });
        if (tables.count == 0) return std::nullopt;
        if (tables.count > 1) return Owner{};
        return Owner{tables.One(), std::nullopt, many ? std::nullopt : one, false};
    }

    // Rule A4: the table whose whole indexes name the leaf's keys.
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
        return Owner{table, std::nullopt, std::nullopt, table.has_value()};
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
    std::vector<uint32_t> m_indexed;         // those whole indexes witness
    std::vector<uint32_t> m_takesMany;       // those with a place that takes every leaf it holds, sorted
    std::vector<std::pair<int64_t, uint32_t>> m_named;  // rule A3a: rowids named and unread, with their table
    std::vector<Place> m_places;             // of the tables without a whole index, those that take a page
    KeyRangeIndex m_ranges;                  // their bounds, by their number in m_places
    std::map<Shape, KeyRangeIndex> m_byShape;
};

// Rule A4: of the leaves a place that takes one page holds, those read: the versions of one leaf
// (keys that overlap) whose keys lie nearest the rows read around the place, as many sets as
// places of its bounds; `cells`: each leaf's rows.
struct OneCandidate {
    uint32_t page = 0;
    int64_t low = 0, high = 0;
    uint32_t cells = 0;
    std::vector<uint32_t> headerPages;  // the pages its spilled headers were read from
};

std::vector<const OneCandidate*> ChosenFor(const LeafOwners::Place& place, std::vector<OneCandidate>& leaves) {
    std::sort(leaves.begin(), leaves.end(), [](const OneCandidate& a, const OneCandidate& b) {
        return a.low != b.low ? a.low < b.low : a.page < b.page;
    });
    struct Set {
        size_t from, to;
        int64_t low, high;
        uint64_t cells;
    };
    std::vector<Set> sets;
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (!sets.empty() && leaves[i].low <= sets.back().high) {
            Set& set = sets.back();
            set.to = i + 1;
            set.high = std::max(set.high, leaves[i].high);
            set.cells += leaves[i].cells;
            continue;
        }
        sets.push_back({i, i + 1, leaves[i].low, leaves[i].high, leaves[i].cells});
    }
    auto gap = [&](const Set& set) { return GapToBounds(set.low, set.high, place.low, place.high); };
    std::stable_sort(sets.begin(), sets.end(), [&](const Set& a, const Set& b) {
        return gap(a) != gap(b) ? gap(a) < gap(b) : a.cells > b.cells;
    });
    std::vector<const OneCandidate*> chosen;
    for (size_t s = 0; s < sets.size() && s < place.count; ++s)
        for (size_t i = sets[s].from; i < sets[s].to; ++i) chosen.push_back(&leaves[i]);
    return chosen;
}

}  // namespace

std::vector<size_t> PageSurvey::IndexesListingEveryRow(std::span<const SurveyTree> trees, size_t table) const {
    std::vector<size_t> indexes;
    for (size_t t = 0; t < trees.size(); ++t) {
        const SurveyedTree& pages = PagesOf(t);
        if (trees[t].entriesOf == int32_t(table) && !pages.lostPages && pages.damage.empty() && !pages.reachedTwice)
            indexes.push_back(t);
    }
    auto pagesOf = [&](size_t t) { return PagesOf(t).interiorPages.size() + PagesOf(t).leafPages.size(); };
    std::stable_sort(indexes.begin(), indexes.end(), [&](size_t a, size_t b) { return pagesOf(a) < pagesOf(b); });
    return indexes;
}

TableWitness PageSurvey::WitnessOf(std::span<const SurveyTree> trees, size_t table, bool misplaced) {
    TableWitness witness;
    witness.tree = table;
    witness.lostPages = m_surveyed[table].lostPages;
    witness.freeListWhole = m_freeList.Whole();
    // Rule S19: the places it lost pages at, by their bounds and what they take.
    const SurveyedTree& surveyed = m_surveyed[table];
    std::map<std::tuple<int64_t, int64_t, PlaceTakes>, uint32_t> places;
    for (const LostPlace& place : surveyed.lostPlaces) {
        const auto [low, high] = Bounds(surveyed, place.keys, place.at, place.at);
        if (low <= high) ++places[{low, high, TakesOf(table, place)}];
    }
    for (const auto& [place, count] : places)
        witness.places.push_back({std::get<0>(place), std::get<1>(place), std::get<2>(place), count});
    // Rule A3a: the indexes of it that list every row, whose walk met no damage, and that name
    // every row its walk read.
    const std::vector<size_t> indexes = IndexesListingEveryRow(trees, table);
    if (!indexes.empty() || misplaced) witness.read = KeysRead(table);
    std::vector<int64_t> every, some;  // rowids every whole index names, and those some name
    for (size_t index : indexes) {
        if (!witness.read || Stopped()) break;
        const auto& named = RowidsNamedBy(index);
        if (!named || !std::includes(named->begin(), named->end(), witness.read->keys.begin(),
                                     witness.read->keys.end()))
            continue;
        witness.indexes.push_back(trees[index].name);
        if (witness.indexes.size() == 1) {
            every = some = *named;
            continue;
        }
        std::vector<int64_t> both, either;
        std::set_intersection(every.begin(), every.end(), named->begin(), named->end(), std::back_inserter(both));
        std::set_union(some.begin(), some.end(), named->begin(), named->end(), std::back_inserter(either));
        every = std::move(both);
        some = std::move(either);
    }
    if (witness.indexes.empty()) {
        witness.by = m_freeList.Whole() ? RowWitness::kFreeList : RowWitness::kKeys;  // rules A3b, A3c
        return witness;
    }
    witness.by = RowWitness::kIndex;
    const std::vector<int64_t>& read = witness.read->keys;
    std::set_difference(every.begin(), every.end(), read.begin(), read.end(), std::back_inserter(witness.unread));
    witness.unread.erase(std::unique(witness.unread.begin(), witness.unread.end()), witness.unread.end());
    std::vector<int64_t> disputed;
    std::set_difference(some.begin(), some.end(), every.begin(), every.end(), std::back_inserter(disputed));
    std::set_difference(disputed.begin(), disputed.end(), read.begin(), read.end(),
                        std::back_inserter(witness.disputed));
    witness.disputed.erase(std::unique(witness.disputed.begin(), witness.disputed.end()), witness.disputed.end());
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
            case RowWitness::kIndex:  // what every whole index names, or what the next witness reads
                live = Contains(witness.unread, cell.key) ||
                       (Contains(witness.disputed, cell.key) &&
                        (witness.freeListWhole ? !Contains(keys, cell.key) : Between(keys, cell)));
                break;
            case RowWitness::kFreeList:
                live = !Contains(keys, cell.key);
                break;
            default:
                live = Between(keys, cell);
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
        tree.wholeIndexes = witnesses.back().indexes;
        JudgeMisplaced(trees, witnesses.back());  // rule A7
    }
    m_namedBy.clear();
    if (Stopped()) return;
    const LeafOwners owners(trees, witnesses, m_freeList.Whole());
    if (owners.Empty()) {
        m_unclaimed = m_lostLeaves;
        return;
    }
    std::vector<ReachedKeys> reached(trees.size());
    for (const TableWitness& witness : witnesses)
        if (witness.lostPages) reached[witness.tree] = ReachedKeys(m_surveyed[witness.tree].leaves);
    // Rule A8: the pages whose links or cells a walk lost, for the pointer map's parents.
    std::vector<uint32_t> placeParents;
    if (m_autoVacuum) {
        for (const SurveyedTree& tree : m_surveyed)
            for (const LostPlace& place : tree.lostPlaces) placeParents.push_back(place.parent);
        std::sort(placeParents.begin(), placeParents.end());
    }
    auto deniedByPointerMap = [&](uint32_t page) {
        const auto entry = PointerMapEntry(page);
        if (!entry) return false;
        if (entry->first != 5) return true;  // a free page, a root, an overflow page: no lost leaf
        const Use parent = UseOf(entry->second);
        return (parent == Use::kTree || parent == Use::kWalkedRoot) &&
               !std::binary_search(placeParents.begin(), placeParents.end(), entry->second);
    };
    std::vector<uint8_t> buffer;
    std::vector<BtreeCell>& cells = m_cells;
    // Reads a lost leaf whole or not at all (rule A1): its rows' shape; `cells` and m_headerPages
    // hold its cells and where their headers were read.
    auto readLeaf = [&](uint32_t page) -> std::optional<LeafShape> {
        cells.clear();
        m_headerPages.clear();
        if (!Untaken(page) || !ReadPage(page, buffer)) return std::nullopt;  // rule A5: a lost trunk's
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
        if (count.written == 0 || cells.size() != count.Standing()) return std::nullopt;
        return found;
    };
    std::vector<AdoptedLeaf> adopted;
    // Rules A4, A7: the leaf read (in `cells`) goes to the table: its rows that the witness reads
    // as the table's; the others are carved.
    auto adopt = [&](uint32_t page, size_t table, bool byIndex) {
        const TableWitness& witness = witnesses[owners.WitnessOf(table)];
        std::vector<uint16_t> carved;
        for (const BtreeCell& cell : cells) {
            const bool named = !byIndex || Contains(witness.unread, cell.key) ||
                               (Contains(witness.disputed, cell.key) && witness.DisputedLive(cell.key));
            if (!named || Contains(witness.misplacedRows, cell.key)) carved.push_back(cell.pointer);
        }
        if (carved.size() == cells.size()) {
            m_surveyed[table].freedLeaves.push_back(page);
            return;
        }
        for (size_t c = 0; c < cells.size(); ++c)
            if (!TakeOverflow(cells[c], m_headerPages[c])) {
                m_unclaimed.push_back(page);
                return;
            }
        SetUse(page, Use::kTree);
        m_surveyed[table].adoptedLeaves.push_back(page);
        // Rule A6: versions of one leaf are told by the keys of the rows read as the table's.
        LeafShape live;
        for (const BtreeCell& cell : cells)
            if (!std::binary_search(carved.begin(), carved.end(), cell.pointer)) live.Add(cell.key, {});
        if (!carved.empty()) m_surveyed[table].carvedCells[page] = std::move(carved);
        adopted.push_back({table, page, live.low, live.high});
    };
    std::map<size_t, std::vector<OneCandidate>> candidates;  // by place that takes one page
    std::vector<int64_t> keys;
    for (uint32_t page : m_lostLeaves) {
        if (Stopped()) return;
        // Rule S14: a leaf a walk refused is read again, its spilled headers from the pages it read
        // them from (no other chain or header took those since).
        if (const auto refused = m_refused.find(page); refused != m_refused.end())
            for (uint32_t read : refused->second.headerPages)
                if (UseOf(read) == Use::kChainRead) SetUse(read, Use::kUnseen);
        const std::optional<LeafShape> rows = readLeaf(page);
        keys.clear();
        for (const BtreeCell& cell : cells) keys.push_back(cell.key);
        const bool denied = rows && deniedByPointerMap(page);  // rule A8
        const LeafOwners::Owner found = !rows ? LeafOwners::Owner{} : denied ? owners.Freed(*rows) : owners.Of(*rows, keys);
        if (!found.table && found.freedBy) {  // rule A4: a page it freed
            m_surveyed[*found.freedBy].freedLeaves.push_back(page);
            m_surveyed[*found.freedBy].freedByPointerMap += denied;
            continue;
        }
        if (!found.table ||
            (!found.byIndex && reached[*found.table].Overlap(rows->low, rows->high))) {  // rule A5
            m_unclaimed.push_back(page);
            continue;
        }
        if (found.onePlace) {  // rule A4: held against the others its place holds
            OneCandidate candidate{page, rows->low, rows->high, rows->cells, {}};
            for (const HeaderPages& header : m_headerPages)
                candidate.headerPages.insert(candidate.headerPages.end(), header.pages.begin(), header.pages.end());
            candidates[*found.onePlace].push_back(std::move(candidate));
            continue;
        }
        adopt(page, *found.table, found.byIndex);
    }
    for (auto& [place, leaves] : candidates) {
        if (Stopped()) return;
        const LeafOwners::Place& one = owners.PlaceOf(place);
        const std::vector<const OneCandidate*> chosen = ChosenFor(one, leaves);
        for (const OneCandidate& leaf : leaves) {
            const bool read = std::find(chosen.begin(), chosen.end(), &leaf) != chosen.end();
            // Read again, from the pages its headers were read from.
            for (uint32_t header : leaf.headerPages)
                if (UseOf(header) == Use::kChainRead) SetUse(header, Use::kUnseen);
            if (!read) {
                m_surveyed[one.table].freedLeaves.push_back(leaf.page);
                continue;
            }
            if (readLeaf(leaf.page))
                adopt(leaf.page, one.table, false);
            else
                m_unclaimed.push_back(leaf.page);
        }
    }
    SettleTwinLeaves(std::move(adopted));  // rule A6
}
