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
//   A3 what witnesses a damaged table's live rows: the witnesses of WitnessRanks.h, asked
//      strongest first, the first that says something deciding:
//      a. its whole indexes: those that list every row (no WHERE clause), whose own walk met no
//         damage, and that name every rowid the table's reached leaves hold. A row that every
//         one names and no reached leaf holds is live, read from any intact copy that holds it
//         (a leaf no b-tree reaches, a page the free list names: A10), whatever any other
//         witness says of that page; a row that none names is deleted, whatever the keys of the
//         interior pages say; a row that some name and others do not is judged by the next
//         witness that holds (a bent entry of one index is no witness).
//      b. what the pages hold (A5, A9); then the likelihood that a lost leaf in a gap of a page the
//         free list names holds rows deleted from that page (rule S21 of PageSurvey.h).
//      c. the free list, when it is whole (rule S17): no page that no b-tree reaches is a page
//         a table freed, so a lost leaf of a table's rows whose keys lie in a place it lost is its
//         page (one whose keys lie outside every such place makes the list not whole, rule S22).
//      d. the pointer map of an auto-vacuum file (A8).
//      e. the keys of the rows read: a lost leaf is the table's where its keys all lie in the
//         bounds of a place its walk lost pages at (rule S19: the rows read before and after
//         it, and the keys of the pages over it that witness them).
//      Nothing said: a page the table freed.
//   A4 a lost leaf is held against the table whose whole indexes name its rowids (of several,
//      the one whose declared columns its records hold exactly; else none), where the rows named
//      are read and the others carved; else, among the tables without one, the one a place of
//      which holds its keys (of exactly its records' columns first; of places that take every
//      lost leaf their bounds hold first); else the one damaged table its records fit (of exactly
//      their columns first). The free list says it is that table's where a place of it holds its
//      keys or one takes every lost leaf its bounds hold. Where the place takes one page, of the
//      leaves it holds one whose keys lie in a gap between two keys of another holds rows deleted
//      from it and is none; of the others the one (of versions of one leaf, those) whose keys lie
//      nearest the rows read around it is read, the others carved. A leaf whose keys the ranges
//      or indexes of more than 64 tables hold is held against no more (so that the work stays
//      linear). A leaf no witness gives its table is a page that table deleted (a purge sends
//      whole leaves to the free list with their rows): its rows are carved as deleted, and the
//      log tells what witnesses it (SurveyedTree::freedLeaves). A place whose link names a page
//      that reads as none holds only the leaf a witness ties to that link (rule S19); where a
//      likelihood set a leaf aside (a gap, the nearness of its keys), its rows come out as deleted
//      rows also where a row read live holds their key (SurveyedTree::setAside).
//   A5 never given back: a leaf a lost trunk names (rule S7: it may be a freed page, read only
//      for the rows of A10); but by an index, one whose keys overlap those of a leaf its table
//      still reaches (an older version of a page, whose rows may have been deleted since). That
//      rests on the link that reached the other, which one fault can bend: its rows come out as
//      deleted rows also where a row read live holds their key (so do those of a lost leaf no
//      table was given whose keys overlap a leaf a table of its columns reached).
//   A6 of the lost leaves given to one table whose keys overlap, one stays (rule S11,
//      TwinLeaves.cpp).
//   A7 a misplaced cell of a reached leaf (rule S3) is its table's row where the table's
//      witness says so: every whole index names it (one that only some name, as the next
//      witness says); the free list is whole; else its key lies between the keys read before
//      and after it. A cell of more columns than the table
//      declares, or whose key a reached leaf or a misplaced cell read before holds, is none.
//      The others are carved (SurveyedTree::carvedCells); none is dropped. So are the rows of
//      a lost leaf given back whose keys a misplaced cell read as its row holds.
//   A8 in an auto-vacuum database, the pointer-map entry of a lost leaf (on a page that reads as
//      a pointer map, rule S8) that gives it as free says it is a page its table freed; one that
//      gives it as the child of a page that links to it says it is live. One that gives it as a
//      root (no schema entry names a lost leaf's page so) or as an overflow page (a page that reads
//      whole as a table leaf is none), or as the child of a page that links to it nowhere,
//      disagrees with the file and says nothing.
//   A9 an intact table interior page that no b-tree reaches, whose every link leads to a lost
//      leaf that reads whole and whose keys fit that link (a subtree a torn or lost page above
//      hid), says that a lost leaf of the same table's rows whose keys lie within the keys its
//      leaves span, and that it does not link to, is none of that subtree: a page its table freed.
//      Two such pages whose keys overlap contradict each other, and neither says anything.
//   A10 a row every whole index names that no page read so far holds is read from a page the
//      free list (or a lost trunk) names that holds it, as a lost leaf whose rows the indexes name,
//      but from none that holds an older version of a row a reached leaf holds (a row of the same
//      key whose bytes differ): an index names keys, not versions, and such a page is an older
//      copy, whose rows are carved as deleted (SurveyedTree::olderCopies).
// Free pages reach here only for A10 (the free list is walked before), pages of b-trees whose
// walk reached them never.
#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>

#include "BtreeCell.h"
#include "ByteReader.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"
#include "KeyRangeIndex.h"
#include "PageSurvey.h"
#include "SqlHelpers.h"

namespace {

bool Contains(const std::vector<int64_t>& sorted, int64_t key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

}  // namespace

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
        uint32_t count = 1;                                     // places of these bounds: as many pages
        int64_t aroundLow = INT64_MIN, aroundHigh = INT64_MAX;  // the rows read around it (PlaceBounds)
        // PlaceTakes::kNone: the zeroed page its link names and the page that links to it, which tie
        // a lost leaf to that link (rule S19).
        uint32_t named = 0, parent = 0;
        // PlaceTakes::kOne, a link whose key cannot be read (LostPlace::linkRead): the page it names;
        // a lost leaf there that it holds is its child.
        uint32_t linked = 0;
    };
    std::vector<Place> places;
    bool freeListWhole = false;
    bool lostPages = false;
    // Whether a place that takes a page holds the key in its bounds.
    bool PlaceHolds(int64_t key) const {
        return std::any_of(places.begin(), places.end(), [&](const Place& place) {
            return place.takes != PlaceTakes::kNone && key >= place.low && key <= place.high;
        });
    }
    // Rules A3, A7: what the table's witnesses say of whether a row of the key that no walk read
    // as its own is live, the strongest first; `freeListSays`, `placeSays`: what the free list
    // (when whole) and the places say of it.
    template <typename FreeListSays, typename PlaceSays>
    Verdict RowVerdict(int64_t key, FreeListSays&& freeListSays, PlaceSays&& placeSays) const {
        return Decide(Question::kRowLive, [&](Witness witness) {
            switch (witness) {
                case Witness::kIndexes:
                    if (by != RowWitness::kIndex) return Says::kNothing;
                    if (Contains(unread, key)) return Says::kYes;
                    return Contains(disputed, key) ? Says::kNothing : Says::kNo;
                case Witness::kFreeList:
                    return freeListWhole ? freeListSays() : Says::kNothing;
                case Witness::kPlace:
                    return placeSays();
                default:
                    return Says::kNothing;
            }
        });
    }
};

namespace {

bool HoldsExactly(const SurveyTree& tree, const LeafShape& rows) {
    return HoldsRowsOf(tree, rows) && rows.minColumns == tree.columns && rows.maxColumns == tree.columns;
}

// Rule A7: whether a misplaced cell's key lies between the keys read before and after it.
bool Between(const std::vector<int64_t>& keys, const RowsRead::Misplaced& cell) {
    return (cell.at == 0 || keys[cell.at - 1] < cell.key) && (cell.at == keys.size() || cell.key < keys[cell.at]);
}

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
    // Rule S19: whether a lost page, its records `rows`, is tied to the link of a place whose named
    // page is zeroed.
    using Tie = std::function<bool(uint32_t page, const LeafShape& rows, const Place& place)>;

    LeafOwners(std::span<const SurveyTree> trees, const std::vector<TableWitness>& witnesses, Tie tie)
        : m_trees(trees), m_tie(std::move(tie)) {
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
                const uint32_t id = uint32_t(m_places.size());
                m_places.push_back({place, t});
                m_ranges.Add(place.low, place.high, id);
                shaped.Add(place.low, place.high, id);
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

    // Whose rows the leaf on `page` holds, by the first that finds a table: the tables whose whole
    // indexes name its keys (`byIndex`); the places that hold its keys (`held`; `onePlace`: a place
    // of it that takes one page, the leaf one it may take; a place whose link names a zeroed page
    // holds only a page tied to that link, else `inZeroedLink`); the one damaged table its records
    // fit. No table: none, or more than one.
    struct Owner {
        std::optional<size_t> table, onePlace;
        bool byIndex = false, held = false, inZeroedLink = false;
    };
    Owner Of(const LeafShape& rows, std::span<const int64_t> keys, uint32_t page) const {
        if (const auto named = NamedBy(rows, keys)) return *named;
        // Rule A4: of the tables a place of which holds the keys, those whose declared columns
        // every record holds exactly (when every record holds as many), else any it fits.
        bool inZeroedLink = false;
        if (rows.minColumns == rows.maxColumns)
            for (const bool keyFirst : {false, true}) {
                const auto it = m_byShape.find({rows.minColumns, keyFirst});
                if (it == m_byShape.end() || (keyFirst && !rows.firstAlwaysNull)) continue;
                if (const auto found = HeldBy(it->second, rows, page, inZeroedLink)) return *found;
            }
        if (const auto found = HeldBy(m_ranges, rows, page, inZeroedLink)) return *found;
        return {FitsByColumns(rows), std::nullopt, false, false, inZeroedLink};
    }

    bool Indexed(size_t table) const {
        return std::find(m_indexed.begin(), m_indexed.end(), uint32_t(table)) != m_indexed.end();
    }
    size_t WitnessOf(size_t table) const { return m_witnessOf.at(uint32_t(table)); }
    const Place& PlaceOf(size_t place) const { return m_places[place]; }

private:
    using Shape = std::pair<uint32_t, bool>;  // declared columns; the INTEGER PRIMARY KEY first
    static Shape ShapeOf(const SurveyTree& tree) { return {tree.columns, tree.rowidAlias == 0}; }

    // Rule A4: the one table whose places in `index` hold the keys and whose columns the records
    // fit: given the leaf where a place of it takes every leaf, else held against the others its
    // first place that takes one page holds (a place whose link names a zeroed page: where the leaf
    // is tied to that link; `inZeroedLink` where it is not). None found: nullopt; more than one
    // table: no owner.
    std::optional<Owner> HeldBy(const KeyRangeIndex& index, const LeafShape& rows, uint32_t page,
                                bool& inZeroedLink) const {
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
            if (!HoldsRowsOf(m_trees[place.table], rows)) return true;
            if (place.takes == PlaceTakes::kNone && !m_tie(page, rows, place)) {
                inZeroedLink = true;
                return true;
            }
            const bool more = tables.Add(place.table);
            if (place.table == tables.first) {
                many = many || place.takes == PlaceTakes::kMany;
                // Of the places that take one page, the one whose link names this page first.
                if (place.takes != PlaceTakes::kMany && (!one || (place.linked == page && m_places[*one].linked != page)))
                    one = id;
            }
            return more;
        });
        if (tables.count == 0) return std::nullopt;
        if (tables.count > 1) return Owner{};
        return Owner{tables.One(), many ? std::nullopt : one, false, true};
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
                if (!HoldsRowsOf(m_trees[it->second], rows)) continue;
                any.Add(it->second);
                if (HoldsExactly(m_trees[it->second], rows)) exact.Add(it->second);
            }
        }
        if (any.count == 0) return std::nullopt;
        const std::optional<size_t> table = exact.count > 0 ? exact.One() : any.One();
        return Owner{table, std::nullopt, table.has_value(), false};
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
    Tie m_tie;
    std::map<uint32_t, size_t> m_witnessOf;  // by table
    std::vector<uint32_t> m_tables;          // the damaged rowid tables, by their declared columns
    std::vector<uint32_t> m_keyNotFirst;     // those whose first column is not the INTEGER PRIMARY KEY
    std::vector<uint32_t> m_indexed;         // those whole indexes witness
    std::vector<std::pair<int64_t, uint32_t>> m_named;  // rule A3a: rowids named and unread, with their table
    std::vector<Place> m_places;             // of the tables without a whole index, those that take a page
    KeyRangeIndex m_ranges;                  // their bounds, by their number in m_places
    std::map<Shape, KeyRangeIndex> m_byShape;
};

// Rule A4: of the leaves a place that takes one page holds, those read: a leaf whose keys lie in a
// gap between two keys of another holds rows deleted from it and is none; of the others, the
// versions of one leaf (keys that overlap) whose keys lie nearest the rows read around the place,
// as many sets as places of its bounds (of as near ones, the fuller); `cells`: each leaf's rows.
struct OneCandidate {
    uint32_t page = 0;
    std::vector<int64_t> keys;          // rising
    std::vector<uint32_t> headerPages;  // the pages its spilled headers were read from
    int64_t Low() const { return keys.front(); }
    int64_t High() const { return keys.back(); }
};

// Of leaves sorted by their lowest key, whether leaf `i`'s keys lie in a gap of one before it
// (rows deleted from that one); at most kMaxOwnersPerLeaf of them are asked.
bool InGapOfAnother(const std::vector<OneCandidate>& leaves, size_t i) {
    size_t asked = 0;
    for (size_t j = i; j-- > 0 && asked < LeafOwners::kMaxOwnersPerLeaf;) {
        if (leaves[j].High() <= leaves[i].High() || leaves[j].Low() >= leaves[i].Low()) continue;
        ++asked;
        if (KeysInGap(leaves[i].keys, leaves[j].keys)) return true;
    }
    return false;
}

std::vector<const OneCandidate*> ChosenFor(const LeafOwners::Place& place, std::vector<OneCandidate>& leaves) {
    std::sort(leaves.begin(), leaves.end(), [](const OneCandidate& a, const OneCandidate& b) {
        return a.Low() != b.Low() ? a.Low() < b.Low() : a.page < b.page;
    });
    // The leaf its link names, where it holds it, is its child: the link witnesses it (rule S19).
    if (place.linked != 0)
        for (const OneCandidate& leaf : leaves)
            if (leaf.page == place.linked) return {&leaf};
    struct Set {
        std::vector<size_t> members;
        int64_t low, high;
        uint64_t cells;
    };
    std::vector<Set> sets;
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (InGapOfAnother(leaves, i)) continue;
        const OneCandidate& leaf = leaves[i];
        if (!sets.empty() && leaf.Low() <= sets.back().high) {
            Set& set = sets.back();
            set.members.push_back(i);
            set.high = std::max(set.high, leaf.High());
            set.cells += leaf.keys.size();
            continue;
        }
        sets.push_back({{i}, leaf.Low(), leaf.High(), leaf.keys.size()});
    }
    auto gap = [&](const Set& set) { return GapToBounds(set.low, set.high, place.aroundLow, place.aroundHigh); };
    std::stable_sort(sets.begin(), sets.end(), [&](const Set& a, const Set& b) {
        return gap(a) != gap(b) ? gap(a) < gap(b) : a.cells > b.cells;
    });
    std::vector<const OneCandidate*> chosen;
    for (size_t s = 0; s < sets.size() && s < place.count; ++s)
        for (size_t i : sets[s].members) chosen.push_back(&leaves[i]);
    return chosen;
}

}  // namespace

std::vector<size_t> PageSurvey::IndexesListingEveryRow(size_t table) {
    if (m_indexesOf.empty()) {  // each table's indexes that list every row, made once
        m_indexesOf.resize(m_trees.size());
        for (size_t t = 0; t < m_trees.size(); ++t)
            if (m_trees[t].entriesOf >= 0 && size_t(m_trees[t].entriesOf) < m_trees.size())
                m_indexesOf[size_t(m_trees[t].entriesOf)].push_back(t);
    }
    std::vector<size_t> indexes;
    for (size_t t : m_indexesOf[table]) {
        const SurveyedTree& pages = PagesOf(t);
        // Damage met on its own walk silences it; its count against the table's rows does not (S13).
        if (!pages.lostPages && pages.damage.size() <= (pages.entriesDisagree ? 1u : 0u) && !pages.reachedTwice)
            indexes.push_back(t);
    }
    auto pagesOf = [&](size_t t) { return PagesOf(t).interiorPages.size() + PagesOf(t).leafPages.size(); };
    std::stable_sort(indexes.begin(), indexes.end(), [&](size_t a, size_t b) { return pagesOf(a) < pagesOf(b); });
    return indexes;
}

bool PageSurvey::IndexNamesMoreRows(size_t table) {
    for (size_t index : IndexesListingEveryRow(table)) {
        const SurveyedTree& pages = PagesOf(index);
        if (pages.entriesDisagree && pages.leafCells + pages.interiorCells > m_surveyed[table].leafCells) return true;
    }
    return false;
}

TableWitness PageSurvey::WitnessOf(std::span<const SurveyTree> trees, size_t table, bool misplaced) {
    TableWitness witness;
    witness.tree = table;
    witness.lostPages = m_surveyed[table].lostPages;
    witness.freeListWhole = m_freeList.Whole();
    // Rule S19: the places it lost pages at, by their bounds and what they take.
    const SurveyedTree& surveyed = m_surveyed[table];
    std::map<std::tuple<int64_t, int64_t, PlaceTakes, int64_t, int64_t, uint32_t, uint32_t, uint32_t>, uint32_t> places;
    for (const LostPlace& place : surveyed.lostPlaces) {
        const PlaceBounds bounds = Bounds(table, place.keys, place.at, place.at);
        const PlaceTakes takes = TakesOf(table, place);
        const bool zeroed = takes == PlaceTakes::kNone;
        if (bounds.low <= bounds.high)
            ++places[{bounds.low, bounds.high, takes, bounds.aroundLow, bounds.aroundHigh, zeroed ? place.page : 0,
                      zeroed ? place.parent : 0, takes == PlaceTakes::kOne && place.linkRead ? place.page : 0}];
    }
    for (const auto& [place, count] : places)
        witness.places.push_back({std::get<0>(place), std::get<1>(place), std::get<2>(place), count,
                                  std::get<3>(place), std::get<4>(place), std::get<5>(place), std::get<6>(place),
                                  std::get<7>(place)});
    // Rule A3a: the indexes of it that list every row, whose walk met no damage, and that name
    // every row its walk read.
    const std::vector<size_t> indexes = IndexesListingEveryRow(table);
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
        // The free list whole: a row whose key no reached leaf holds; else one whose key lies
        // between the keys read before and after it.
        bool live = witness
                        .RowVerdict(
                            cell.key, [&] { return SaysYes(!Contains(keys, cell.key)); },
                            [&] { return SaysYes(Between(keys, cell)); })
                        .Yes() &&
                    !Contains(witness.misplacedRows, cell.key);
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

Says PageSurvey::PointerMapSays(uint32_t page) {
    if (m_mapContradicted.count(page)) return Says::kNothing;  // rule S23: the free list names it
    const auto entry = PointerMapEntry(page);
    if (!entry) return Says::kNothing;
    if (entry->first == 2) return Says::kNo;  // a free page
    // A root (no schema entry names a lost leaf's page as one) or an overflow page (a page that
    // reads whole as a table leaf is none): the entry disagrees with what the page holds. A child
    // says so only where its parent links to it.
    return entry->first == 5 && LinksTo(entry->second, page) ? Says::kYes : Says::kNothing;
}

bool PageSurvey::LinksTo(uint32_t parent, uint32_t page) {
    std::vector<uint8_t>& buffer = m_buffers[0];
    if (!ReadPage(parent, buffer) || buffer[BtreeHeaderOffset(parent)] != sqlitefmt::kInteriorTable) return false;
    if (ByteReader(buffer, BtreeHeaderOffset(parent) + 8).U32().value_or(0) == page) return true;
    bool links = false;
    ForEachStandingCell(buffer, parent, sqlitefmt::kInteriorTable, m_usableSize, m_pages,
                        [&](const std::optional<BtreeCell>& cell) {
                            links = cell && cell->child == page;
                            return !links;
                        });
    return links;
}

bool PageSurvey::JudgedRowidTable(size_t t) const {
    return m_surveyed[t].sameAs < 0 && !m_trees[t].indexShaped && m_trees[t].columns > 0 &&
           !IsSqliteOwnTable(m_trees[t].name);
}

void PageSurvey::JudgeUnreadRows(std::span<const SurveyTree> trees) {
    // The damaged rowid tables: those that lost pages, or passed over misplaced cells.
    std::vector<TableWitness> witnesses;
    for (size_t t = 0; t < trees.size() && !Stopped(); ++t) {
        SurveyedTree& tree = m_surveyed[t];
        if (!JudgedRowidTable(t)) continue;
        const bool misplaced = tree.PassedOverMisplaced();
        // Rule S13: a whole index that names more rows than the walk read says the walk may have
        // followed a bent link; the rows it names that no reached leaf holds are judged as lost ones.
        const bool namesMore = !tree.lostPages && IndexNamesMoreRows(t);
        if (!tree.lostPages && !misplaced && !namesMore) continue;
        witnesses.push_back(WitnessOf(trees, t, misplaced));
        witnesses.back().lostPages = witnesses.back().lostPages || namesMore;
    }
    m_namedBy.clear();
    if (Stopped()) return;
    // Rule S19: a lost page is tied to a link that names a zeroed page by the pointer map's entry
    // giving it as the child of the link's page, or by a free list read whole (no page no b-tree
    // reaches was freed). Keys that fill the link's bounds on a page one bit from the one it names
    // are a likelihood (a freed older version of the leaf lies so after ordinary updates): such a
    // page is set aside, its rows deleted rows.
    const LeafOwners owners(trees, witnesses, [this](uint32_t page, const LeafShape&, const LeafOwners::Place& place) {
        const auto entry = PointerMapEntry(page);
        if (entry && entry->first == 5 && entry->second == place.parent && !m_mapContradicted.count(page)) return true;
        return m_freeList.Whole();
    });
    // Rule S22: a lost leaf whose keys lie outside every place its table lost contradicts a list read
    // whole; the listed leaf one bit from it is taken from the list.
    if (!owners.Empty())
        DoubtListOverOutsiders([&](const LeafKeys& leaf) {
            const LeafOwners::Owner found = owners.Of(leaf.rows, leaf.keys, leaf.page);
            return LeafPlace{found.byIndex ? std::nullopt : found.table, found.held || found.inZeroedLink};
        });
    for (TableWitness& witness : witnesses) {
        SurveyedTree& tree = m_surveyed[witness.tree];
        if (!m_freeList.Whole()) {
            witness.freeListWhole = false;
            if (witness.by == RowWitness::kFreeList) witness.by = RowWitness::kKeys;
        }
        tree.witness = witness.by;
        tree.wholeIndexes = witness.indexes;
        JudgeMisplaced(trees, witness);  // rule A7
    }
    if (Stopped()) return;
    if (owners.Empty()) {
        m_unclaimed = m_lostLeaves;
        SetAsideVersionsOfReached();
        return;
    }
    const LostSubtrees subtrees = LostSubtreesOf();  // rule A9
    std::vector<uint8_t> buffer;
    std::vector<BtreeCell>& cells = m_cells;
    // Reads a lost leaf (or a page the free list names) whole or not at all (rule A1): its rows'
    // shape; `cells` and m_headerPages hold its cells and where their headers were read.
    auto readLeaf = [&](uint32_t page) -> std::optional<LeafShape> {
        cells.clear();
        m_headerPages.clear();
        if ((!Untaken(page) && UseOf(page) != Use::kFree) || !ReadPage(page, buffer)) return std::nullopt;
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
    std::map<size_t, std::vector<int64_t>> namedAdopted;  // by table: the named rows read, as adopted
    // Rules A4, A7: the leaf read (in `cells`) goes to the table: its rows that the witness reads
    // as the table's; the others are carved. False: none of its rows is.
    auto adopt = [&](uint32_t page, size_t table, bool byIndex) {
        const TableWitness& witness = witnesses[owners.WitnessOf(table)];
        std::vector<uint16_t> carved;
        for (const BtreeCell& cell : cells) {
            const bool named = !byIndex || witness
                                               .RowVerdict(
                                                   cell.key, [] { return Says::kYes; },
                                                   [&] { return SaysYes(witness.PlaceHolds(cell.key)); })
                                               .Yes();
            if (!named || Contains(witness.misplacedRows, cell.key)) carved.push_back(cell.pointer);
        }
        if (carved.size() == cells.size()) return false;
        for (size_t c = 0; c < cells.size(); ++c)
            if (!TakeOverflow(cells[c], m_headerPages[c])) {
                m_unclaimed.push_back(page);
                return true;
            }
        SetUse(page, Use::kTree);
        m_surveyed[table].adoptedLeaves.push_back(page);
        // Rule A6: versions of one leaf are told by the keys of the rows read as the table's.
        LeafShape live;
        for (const BtreeCell& cell : cells)
            if (!std::binary_search(carved.begin(), carved.end(), cell.pointer)) {
                live.Add(cell.key, {});
                if (byIndex) namedAdopted[table].push_back(cell.key);
            }
        if (!carved.empty()) m_surveyed[table].carvedCells[page] = std::move(carved);
        adopted.push_back({table, page, live.low, live.high});
        return true;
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
        const std::optional<LeafShape> rows = UseOf(page) == Use::kFree ? std::nullopt : readLeaf(page);
        keys.clear();
        for (const BtreeCell& cell : cells) keys.push_back(cell.key);
        const LeafOwners::Owner found = rows ? owners.Of(*rows, keys, page) : LeafOwners::Owner{};
        if (!found.table) {
            m_unclaimed.push_back(page);
            continue;
        }
        const size_t table = *found.table;
        // Rule A4, the witnesses asked strongest first (WitnessRanks.h).
        bool olderVersion = false;
        const Verdict verdict = Decide(Question::kLeafLive, [&](Witness witness) {
            switch (witness) {
                case Witness::kIndexes:
                    return found.byIndex ? Says::kYes : owners.Indexed(table) ? Says::kNo : Says::kNothing;
                case Witness::kPages:  // rules A9, A5
                    if (subtrees.Deny(page, *rows, trees[table])) return Says::kNo;
                    olderVersion = ReachedKeysOf(table).Overlap(rows->low, rows->high);
                    return olderVersion ? Says::kNo : Says::kNothing;
                case Witness::kKeyGap:  // rule S21
                    return m_inGapOfListed.count(page) ? Says::kNo : Says::kNothing;
                case Witness::kFreeList:  // of a leaf whose keys lie in a place its table lost
                    return m_freeList.Whole() && found.held && !m_listSilent.count(page) ? Says::kYes : Says::kNothing;
                case Witness::kPointerMap:  // rule A8
                    return PointerMapSays(page);
                case Witness::kPlace:
                    return SaysYes(found.held);
                default:  // the likelihoods of versions and of one link's pages decide no lost leaf
                    return Says::kNothing;
            }
        });
        if (!verdict.Yes()) {
            // A leaf a place or the free list would give that its table still reaches (rule A5) is
            // no one's; the others are pages their table freed. An older version rests on the link
            // that reached the other, which one fault can bend: its rows come out as deleted rows, as
            // those of a page a likelihood set aside.
            if (verdict.Likely() || olderVersion) m_surveyed[table].setAside.insert(page);
            if (olderVersion && found.held) {
                m_unclaimed.push_back(page);
                continue;
            }
            m_surveyed[table].freedLeaves.push_back(page);
            m_surveyed[table].freedByPointerMap += verdict.by == Witness::kPointerMap;
            m_surveyed[table].freedInGap += verdict.by == Witness::kKeyGap;
            continue;
        }
        if (found.onePlace && !found.byIndex) {  // rule A4: held against the others its place holds
            OneCandidate candidate{page, keys, {}};
            for (const HeaderPages& header : m_headerPages)
                candidate.headerPages.insert(candidate.headerPages.end(), header.pages.begin(), header.pages.end());
            candidates[*found.onePlace].push_back(std::move(candidate));
            continue;
        }
        if (!adopt(page, table, found.byIndex)) m_surveyed[table].freedLeaves.push_back(page);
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
            if (!read) {  // set aside by a likelihood (a gap, the nearness of its keys): its rows come out
                m_surveyed[one.table].freedLeaves.push_back(leaf.page);
                m_surveyed[one.table].setAside.insert(leaf.page);
                continue;
            }
            if (!readLeaf(leaf.page))
                m_unclaimed.push_back(leaf.page);
            else if (!adopt(leaf.page, one.table, false))
                m_surveyed[one.table].freedLeaves.push_back(leaf.page);
        }
    }
    // Rule A10: a row every whole index names that no page read so far holds is read from a page
    // the free list names that holds it (an older copy of its page), whatever the list says.
    for (auto& [table, named] : namedAdopted) std::sort(named.begin(), named.end());
    auto unreadNamed = [&](const TableWitness& witness) {
        const auto it = namedAdopted.find(witness.tree);
        return std::any_of(witness.unread.begin(), witness.unread.end(), [&](int64_t key) {
            return it == namedAdopted.end() || !Contains(it->second, key);
        });
    };
    if (std::any_of(witnesses.begin(), witnesses.end(), [&](const TableWitness& witness) {
            return witness.lostPages && witness.by == RowWitness::kIndex && unreadNamed(witness);
        }))
        for (uint32_t page : FreeTableLeaves()) {
            if (Stopped()) return;
            const std::optional<LeafShape> rows = readLeaf(page);
            if (!rows) continue;
            keys.clear();
            for (const BtreeCell& cell : cells) keys.push_back(cell.key);
            const LeafOwners::Owner found = owners.Of(*rows, keys, page);
            if (!found.table || !found.byIndex) continue;
            const auto it = namedAdopted.find(*found.table);
            const TableWitness& witness = witnesses[owners.WitnessOf(*found.table)];
            if (std::none_of(keys.begin(), keys.end(), [&](int64_t key) {
                    return Contains(witness.unread, key) && (it == namedAdopted.end() || !Contains(it->second, key));
                }))
                continue;
            // An index names keys, not versions: a page that holds an older version of a row read live
            // elsewhere is an older copy, and its rows come out as deleted rows (it stays free).
            if (HoldsOlderVersionOfRowRead(*found.table, cells)) {
                m_surveyed[*found.table].olderCopies.push_back(page);
                continue;
            }
            adopt(page, *found.table, true);
        }
    SettleTwinLeaves(std::move(adopted));  // rule A6
    SetAsideVersionsOfReached();
}

void PageSurvey::SetAsideVersionsOfReached() {
    if (m_unclaimed.empty()) return;
    std::vector<uint32_t> unclaimed = m_unclaimed;
    std::sort(unclaimed.begin(), unclaimed.end());
    std::vector<size_t> tables;  // the rowid tables whose rows a lost leaf may hold
    for (size_t t = 0; t < m_trees.size() && tables.size() < LeafOwners::kMaxOwnersPerLeaf; ++t)
        if (JudgedRowidTable(t)) tables.push_back(t);
    for (const LeafKeys& leaf : LostLeafKeys()) {
        if (Stopped()) return;
        if (!std::binary_search(unclaimed.begin(), unclaimed.end(), leaf.page)) continue;
        for (size_t t : tables)
            if (HoldsRowsOf(m_trees[t], leaf.rows) && ReachedKeysOf(t).Overlap(leaf.rows.low, leaf.rows.high)) {
                m_surveyed[t].setAside.insert(leaf.page);
                break;
            }
    }
}

std::vector<uint32_t> PageSurvey::FreeTableLeaves() {
    std::vector<uint32_t> pages;
    std::array<uint8_t, 1> type{};
    for (const PageRun& run : m_use.Runs())
        for (uint64_t page = std::max<uint32_t>(run.first, 2); page <= run.last && !Stopped(); ++page)
            if (UseOf(uint32_t(page)) == Use::kFree &&
                m_file.ReadAt((page - 1) * m_pageSize + BtreeHeaderOffset(uint32_t(page)), type) &&
                type[0] == sqlitefmt::kLeafTable)
                pages.push_back(uint32_t(page));
    return pages;
}

LostSubtrees::LostSubtrees(std::vector<Subtree> subtrees) {
    std::sort(subtrees.begin(), subtrees.end(), [](const Subtree& a, const Subtree& b) { return a.low < b.low; });
    // Keys that two pages span contradict both.
    for (size_t i = 0; i < subtrees.size(); ++i) {
        const bool overlapsBefore = i > 0 && subtrees[i - 1].high >= subtrees[i].low;
        const bool overlapsAfter = i + 1 < subtrees.size() && subtrees[i + 1].low <= subtrees[i].high;
        if (!overlapsBefore && !overlapsAfter) m_subtrees.push_back(std::move(subtrees[i]));
    }
}

bool LostSubtrees::Deny(uint32_t page, const LeafShape& rows, const SurveyTree& table) const {
    const auto after = std::upper_bound(m_subtrees.begin(), m_subtrees.end(), rows.low,
                                        [](int64_t key, const Subtree& subtree) { return key < subtree.low; });
    if (after == m_subtrees.begin()) return false;
    const Subtree& subtree = *(after - 1);
    return rows.high <= subtree.high && HoldsRowsOf(table, subtree.rows) && subtree.rows.ColumnsMeet(rows) &&
           !std::binary_search(subtree.children.begin(), subtree.children.end(), page);
}

LostSubtrees PageSurvey::LostSubtreesOf() {
    std::vector<LostSubtrees::Subtree> found;
    if (m_lostInteriors.empty()) return {};
    std::unordered_map<uint32_t, const LeafShape*> leaves;  // the lost leaves that read whole, by page
    for (const LeafKeys& leaf : LostLeafKeys()) leaves.emplace(leaf.page, &leaf.rows);
    std::vector<uint8_t>& buffer = m_buffers[0];
    for (uint32_t page : m_lostInteriors) {
        if (Stopped()) break;
        if (!Untaken(page) || !ReadPage(page, buffer) || buffer[BtreeHeaderOffset(page)] != sqlitefmt::kInteriorTable)
            continue;
        // Every link, the right-most too, leads to such a leaf whose keys fit it; its keys rise.
        LostSubtrees::Subtree subtree;
        std::optional<int64_t> before;
        auto child = [&](uint32_t leaf, std::optional<int64_t> upTo) {
            const auto it = leaves.find(leaf);
            if (it == leaves.end() || (before && it->second->low <= *before) || (upTo && it->second->high > *upTo))
                return false;
            if (subtree.children.empty()) subtree.low = it->second->low;
            subtree.high = it->second->high;
            subtree.rows.Add(*it->second);
            subtree.children.push_back(leaf);
            return true;
        };
        const BtreeCellCount count = CountStandingCells(buffer, page, sqlitefmt::kInteriorTable, m_usableSize, m_pages);
        bool whole = count.written > 0 && count.written == count.Standing();
        if (whole)
            ForEachBtreeCell(buffer, page, sqlitefmt::kInteriorTable, count.Standing(), m_usableSize, m_pages,
                             [&](const std::optional<BtreeCell>& cell) {
                                 whole = cell && (!before || cell->key > *before) && child(cell->child, cell->key);
                                 if (whole) before = cell->key;
                                 return whole;
                             });
        if (!whole || !child(ByteReader(buffer, BtreeHeaderOffset(page) + 8).U32().value_or(0), std::nullopt)) continue;
        std::sort(subtree.children.begin(), subtree.children.end());
        if (std::adjacent_find(subtree.children.begin(), subtree.children.end()) != subtree.children.end()) continue;
        found.push_back(std::move(subtree));
    }
    return LostSubtrees(std::move(found));
}

ReachedKeys::ReachedKeys(const std::vector<SurveyLeaf>& leaves) {
    for (const SurveyLeaf& leaf : leaves)
        if (leaf.held) m_spans.emplace_back(*leaf.held, leaf.page);
    std::sort(m_spans.begin(), m_spans.end(), [](const auto& a, const auto& b) { return a.first.low < b.first.low; });
    for (const auto& [span, page] : m_spans)
        m_highest.push_back(m_highest.empty() ? span.high : std::max(m_highest.back(), span.high));
}

size_t ReachedKeys::StartingUpTo(int64_t key) const {
    return size_t(std::upper_bound(m_spans.begin(), m_spans.end(), key,
                                   [](int64_t k, const auto& span) { return k < span.first.low; }) -
                  m_spans.begin());
}

bool ReachedKeys::Overlap(int64_t low, int64_t high) const {
    // The spans that start at or before `high`; one of them overlaps when the highest key among
    // them reaches `low`.
    const size_t upTo = StartingUpTo(high);
    return upTo > 0 && m_highest[upTo - 1] >= low;
}

std::vector<uint32_t> ReachedKeys::PagesSpanning(int64_t key) const {
    std::vector<uint32_t> pages;
    for (size_t j = StartingUpTo(key); j-- > 0 && m_highest[j] >= key;)
        if (m_spans[j].first.high >= key) pages.push_back(m_spans[j].second);
    return pages;
}

bool PageSurvey::HoldsOlderVersionOfRowRead(size_t table, const std::vector<BtreeCell>& cells) {
    const ReachedKeys& reached = ReachedKeysOf(table);
    std::vector<uint8_t> buffer;
    uint32_t buffered = 0;
    std::map<int64_t, BtreeCell> held;  // the cells of the page in `buffer`
    for (const BtreeCell& cell : cells)
        for (uint32_t page : reached.PagesSpanning(cell.key)) {
            if (buffered != page) {
                buffered = ReadPage(page, buffer) ? page : 0;
                held = buffered ? CellsByKey(buffer, page) : std::map<int64_t, BtreeCell>{};
            }
            const auto it = held.find(cell.key);
            if (it != held.end() && (it->second.payloadSize != cell.payloadSize ||
                                     !std::equal(it->second.local.begin(), it->second.local.end(), cell.local.begin(),
                                                 cell.local.end())))
                return true;
        }
    return false;
}

const ReachedKeys& PageSurvey::ReachedKeysOf(size_t table) {
    const auto [it, made] = m_reachedKeys.try_emplace(table);
    if (made) it->second = ReachedKeys(m_surveyed[table].leaves);
    return it->second;
}
