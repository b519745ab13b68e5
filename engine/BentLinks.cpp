// Rules S18 and S20 of PageSurvey: a leaf that a link reaches may be a freed page that a bent link
// leads to, its own child lost. What the witnesses say of it (WitnessRanks.h) decides: the table's
// whole indexes, then the link itself (a leaf that reads whole as a leaf of the table's columns,
// its keys within the link's bounds, is its child: one fault would have to bend the link), which
// the free list naming the page contradicts; only then the likelihoods: that a reached leaf whose
// keys lie in a gap between two keys of a lost leaf that fits the link holds rows deleted from it,
// that a lost leaf one bit from it whose keys fill the link's bounds and span its keys and more is
// the one the link was bent from, and, where the free list names the page, the rows read around the
// link. A leaf judged a freed page loses its link, so that the place it took is found again and
// filled by the lost leaves its bounds hold (LostLeaves.cpp), and it gives its rows as deleted rows
// (SurveyedTree::setAside).
// Runs only where a walk lost pages, the free list names a page a b-tree took, or a table's count
// disagrees with its indexes': an undamaged database never comes here.
#include <algorithm>
#include <bit>

#include "BtreeCell.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"
#include "PageSurvey.h"

namespace {

using sqlitefmt::kLeafTable;

// Whether the keys of `inner` lie in one gap between two keys of `outer` (both rising, not empty):
// rows deleted from the page `outer` is, or older rows of its place.
bool InGap(const std::vector<int64_t>& inner, const std::vector<int64_t>& outer) {
    const auto next = std::upper_bound(outer.begin(), outer.end(), inner.front());
    return next != outer.begin() && *(next - 1) < inner.front() && next != outer.end() && *next > inner.back();
}

// How many of the sorted rowids lie in [low, high].
size_t NamedIn(const std::vector<int64_t>& rowids, int64_t low, int64_t high) {
    if (low > high) return 0;
    return size_t(std::upper_bound(rowids.begin(), rowids.end(), high) -
                  std::lower_bound(rowids.begin(), rowids.end(), low));
}

}  // namespace

uint64_t GapToBounds(int64_t low, int64_t high, int64_t from, int64_t upTo) {
    uint64_t nearest = UINT64_MAX;
    if (from != INT64_MIN && low >= from) nearest = uint64_t(low) - uint64_t(from);
    if (upTo != INT64_MAX && high <= upTo) nearest = std::min(nearest, uint64_t(upTo) - uint64_t(high));
    return nearest;
}

bool FillsBounds(const LeafShape& rows, int64_t low, int64_t high) {
    if (rows.low > rows.high || rows.low < low || rows.high > high) return false;
    const uint64_t span = uint64_t(rows.high) - uint64_t(rows.low) + 1;
    const bool lowFilled = low == INT64_MIN || uint64_t(rows.low) - uint64_t(low) <= span;
    const bool highFilled = high == INT64_MAX || uint64_t(high) - uint64_t(rows.high) <= span;
    return lowFilled && highFilled;
}

uint64_t PlaceBounds::Nearness(int64_t from, int64_t to) const { return GapToBounds(from, to, aroundLow, aroundHigh); }

bool HoldsRowsOf(const SurveyTree& tree, const LeafShape& rows) {
    return !tree.indexShaped && tree.columns > 0 && rows.maxColumns <= tree.columns &&
           (tree.rowidAlias != 0 || rows.firstAlwaysNull);
}

bool KeysInGap(const std::vector<int64_t>& inner, const std::vector<int64_t>& outer) {
    return !inner.empty() && !outer.empty() && InGap(inner, outer);
}

std::optional<PageSurvey::LeafKeys> PageSurvey::KeysOfLeaf(uint32_t page) {
    std::vector<uint8_t>& buffer = m_buffers[0];
    if (!ReadPage(page, buffer) || buffer[BtreeHeaderOffset(page)] != kLeafTable) return std::nullopt;
    LeafKeys leaf{page, {}, {}};
    bool whole = true;
    ForEachStandingCell(buffer, page, kLeafTable, m_usableSize, m_pages, [&](const std::optional<BtreeCell>& cell) {
        const auto record = cell ? ReadRecordShape(cell->local, cell->payloadSize) : std::nullopt;
        whole = record && (leaf.keys.empty() || cell->key > leaf.keys.back());
        if (whole) {
            leaf.rows.Add(cell->key, *record);
            leaf.keys.push_back(cell->key);
        }
        return whole;
    });
    if (!whole || leaf.keys.empty()) return std::nullopt;
    return leaf;
}

void PageSurvey::SortByLowest(std::vector<LeafKeys>& leaves, std::vector<int64_t>& highest) {
    std::sort(leaves.begin(), leaves.end(), [](const LeafKeys& a, const LeafKeys& b) { return a.rows.low < b.rows.low; });
    highest.clear();
    for (const LeafKeys& leaf : leaves)
        highest.push_back(highest.empty() ? leaf.rows.high : std::max(highest.back(), leaf.rows.high));
}

std::vector<PageSurvey::LeafKeys>::const_iterator PageSurvey::FirstFrom(const std::vector<LeafKeys>& leaves,
                                                                        int64_t low) {
    return std::lower_bound(leaves.begin(), leaves.end(), low,
                            [](const LeafKeys& leaf, int64_t key) { return leaf.rows.low < key; });
}

const std::vector<PageSurvey::LeafKeys>& PageSurvey::LostLeafKeys() {
    if (m_lostKeys) return *m_lostKeys;
    m_lostKeys.emplace();
    for (uint32_t page : m_lostLeaves) {
        if (Stopped()) break;
        if (Untaken(page))
            if (auto leaf = KeysOfLeaf(page)) m_lostKeys->push_back(std::move(*leaf));
    }
    SortByLowest(*m_lostKeys, m_lostKeysHighest);
    m_lostFewestColumns = {UINT32_MAX, UINT32_MAX};
    for (const LeafKeys& leaf : *m_lostKeys) {
        m_lostFewestColumns.first = std::min(m_lostFewestColumns.first, leaf.rows.maxColumns);
        if (leaf.rows.firstAlwaysNull)
            m_lostFewestColumns.second = std::min(m_lostFewestColumns.second, leaf.rows.maxColumns);
    }
    return *m_lostKeys;
}

bool PageSurvey::LostLeafSpans(int64_t low, int64_t high) {
    const std::vector<LeafKeys>& lost = LostLeafKeys();
    // The lost leaves that start below `low`; one of them spans [low, high] when the highest key
    // among them lies above `high`.
    const auto starting = FirstFrom(lost, low);
    return starting != lost.begin() && m_lostKeysHighest[size_t(starting - lost.begin()) - 1] > high;
}

Verdict PageSurvey::LinkChildVerdict(size_t t, size_t i, bool freeListNames, const std::vector<size_t>& wholeIndexes) {
    const SurveyedTree& tree = m_surveyed[t];
    const SurveyLeaf& leaf = tree.leaves[i];
    const SurveyTree& shape = m_trees[t];
    const PlaceBounds bounds = Bounds(t, leaf.keys, i, i + 1);
    const int64_t low = bounds.low, high = bounds.high;
    std::optional<LeafKeys> reached;  // its keys, read at the first witness that needs them
    bool readReached = false;
    auto keysOfReached = [&]() -> const std::optional<LeafKeys>& {
        if (!readReached) reached = KeysOfLeaf(leaf.page);
        readReached = true;
        return reached;
    };
    // The lost leaves of the table's columns whose keys lie within the link's bounds, but one that
    // the link of a cell whose key cannot be read names: that link's child (rule S19).
    auto fitting = [&](const LeafKeys& other) {
        return other.page != leaf.page && other.rows.low >= low && other.rows.high <= high &&
               HoldsRowsOf(shape, other.rows) &&
               std::none_of(tree.lostPlaces.begin(), tree.lostPlaces.end(),
                            [&](const LostPlace& place) { return place.linkRead && place.page == other.page; });
    };
    auto indexes = [&]() {
        // Every whole index names its rows: the b-tree's. None names one of them: a freed page,
        // where the free list names it too, or where every one names rows of the link's range that
        // no key of the page spans (the rows of the page the link lost).
        size_t read = 0, all = 0, none = 0, elsewhere = 0;
        for (size_t index : wholeIndexes) {
            const auto& rowids = RowidsNamedBy(index);
            if (!rowids) continue;
            ++read;
            if (freeListNames) {
                if (!keysOfReached()) return Says::kNothing;
                const std::vector<int64_t>& keys = reached->keys;
                const size_t found = size_t(std::count_if(keys.begin(), keys.end(), [&](int64_t key) {
                    return std::binary_search(rowids->begin(), rowids->end(), key);
                }));
                all += found == keys.size();
                none += found == 0;
                continue;
            }
            if (!leaf.held) return Says::kNothing;
            const size_t spanned = NamedIn(*rowids, leaf.held->low, leaf.held->high);
            none += spanned == 0;
            elsewhere += NamedIn(*rowids, low, high) > spanned;
        }
        if (read > 0 && all == read) return Says::kYes;
        if (read > 0 && none == read && (freeListNames || elsewhere == read)) return Says::kNo;
        return Says::kNothing;
    };
    auto keyGap = [&]() {
        // A lost leaf that fits the link and in a gap of whose keys the reached leaf's lie is the
        // child; the reached leaf holds rows deleted from it.
        if (!leaf.held || !LostLeafSpans(leaf.held->low, leaf.held->high) || !keysOfReached()) return Says::kNothing;
        const std::vector<LeafKeys>& lost = LostLeafKeys();
        return std::any_of(lost.begin(), lost.end(),
                           [&](const LeafKeys& other) { return fitting(other) && InGap(reached->keys, other.keys); })
                   ? Says::kNo
                   : Says::kNothing;
    };
    auto link = [&]() {
        // The link's child where the leaf reads whole as a leaf of the table's columns and its keys
        // fit the link's bounds: one fault would have to bend the link. The free list naming the
        // page, or the pointer map giving it as free, contradicts it.
        if (freeListNames || low > high || PointerMapSays(leaf.page) == Says::kNo || !keysOfReached())
            return Says::kNothing;
        const LeafShape& rows = reached->rows;
        return HoldsRowsOf(shape, rows) && rows.low >= low && rows.high <= high ? Says::kYes : Says::kNothing;
    };
    auto tied = [&]() {
        // A lost leaf of the table's columns on a page one bit from the one the link names, whose keys
        // fill the link's bounds and span the reached leaf's and more (a version of it that reaches
        // nearer the ends of the link's range): the link may have been bent from that leaf.
        if (!leaf.held || low > high || LostLeafKeys().empty()) return Says::kNothing;
        const KeySpan held = *leaf.held;
        const std::vector<LeafKeys>& lost = LostLeafKeys();
        size_t asked = 0;
        for (auto it = FirstFrom(lost, low); it != lost.end() && it->rows.low <= held.low && asked < kMaxStraddlers;
             ++it, ++asked)
            if (fitting(*it) && std::has_single_bit(it->page ^ leaf.page) && FillsBounds(it->rows, low, high) &&
                it->rows.high >= held.high && (it->rows.low < held.low || it->rows.high > held.high))
                return Says::kNo;
        return Says::kNothing;
    };
    auto nearness = [&]() {
        // Where the free list names the page: a lost leaf that fits the link, holds no rows deleted
        // from the reached one, and whose keys lie nearer the rows read around the link, is the child.
        if (!freeListNames || !keysOfReached()) return Says::kNothing;
        const std::vector<LeafKeys>& lost = LostLeafKeys();
        const uint64_t near = bounds.Nearness(reached->keys.front(), reached->keys.back());
        return SaysYes(std::none_of(lost.begin(), lost.end(), [&](const LeafKeys& other) {
            return fitting(other) && !InGap(other.keys, reached->keys) &&
                   bounds.Nearness(other.keys.front(), other.keys.back()) < near;
        }));
    };
    return Decide(Question::kLinkChild, [&](Witness witness) {
        switch (witness) {
            case Witness::kIndexes:
                return indexes();
            case Witness::kLink:
                return link();
            case Witness::kKeyGap:
                return keyGap();
            case Witness::kPointerMap:  // a page it gives as free is one its table freed
                return PointerMapSays(leaf.page) == Says::kNo ? Says::kNo : Says::kNothing;
            case Witness::kOneBit:
                return tied();
            case Witness::kNearness:
                return nearness();
            default:
                return Says::kNothing;
        }
    });
}

bool PageSurvey::MayHoldBentLinks(size_t t, const std::vector<size_t>& wholeIndexes) {
    // Rule S20: where a count of the table's rows that is not its own walk's (one of its whole
    // indexes') disagrees with it, or a lost leaf of its columns spans keys it reached.
    const SurveyedTree& tree = m_surveyed[t];
    for (size_t index : wholeIndexes)
        if (PagesOf(index).leafCells + PagesOf(index).interiorCells != tree.leafCells) return true;
    if (m_lostLeaves.empty() || m_trees[t].columns == 0) return false;
    LostLeafKeys();
    // Of the lost leaves, the fewest columns a record of one holds at the most (of those whose
    // records store NULL first, for a table whose INTEGER PRIMARY KEY is its first column).
    return (m_trees[t].rowidAlias == 0 ? m_lostFewestColumns.second : m_lostFewestColumns.first) <= m_trees[t].columns;
}

void PageSurvey::SettleBentLinks() {
    if (!m_damaged && m_freeNamedTaken.empty()) return;
    std::sort(m_freeNamedTaken.begin(), m_freeNamedTaken.end());
    for (size_t t = 0; t < m_surveyed.size() && !Stopped(); ++t) {
        SurveyedTree& tree = m_surveyed[t];
        if (tree.sameAs >= 0 || m_trees[t].indexShaped || m_trees[t].columns == 0 || tree.leaves.empty()) continue;
        const std::vector<size_t> wholeIndexes = IndexesListingEveryRow(t);
        const bool mayHold = (m_damaged || !m_freeNamedTaken.empty()) && MayHoldBentLinks(t, wholeIndexes);
        for (size_t i = 0; i < tree.leaves.size() && !Stopped(); ++i) {
            const SurveyLeaf& leaf = tree.leaves[i];
            const bool named = std::binary_search(m_freeNamedTaken.begin(), m_freeNamedTaken.end(), leaf.page);
            if (leaf.parent == 0 || (!named && !mayHold)) continue;
            const Verdict verdict = LinkChildVerdict(t, i, named, wholeIndexes);
            if (verdict.says != Says::kNo) continue;
            // Its rows come out as deleted rows, also those of a key the page that takes its place holds.
            tree.setAside.insert(leaf.page);
            const SurveyLeaf dropped = std::move(tree.leaves[i]);
            tree.leaves.erase(tree.leaves.begin() + ptrdiff_t(i));
            for (LostPlace& place : tree.lostPlaces)  // the places after it lie a leaf earlier
                if (place.at > i) --place.at;
            std::erase(tree.leafPages, dropped.page);
            m_reachedKeys.erase(t);
            tree.leafCells -= dropped.counted;
            SetUse(dropped.page, Use::kFree);
            LoseLink(t, dropped.page, dropped.parent, LeafDepthOf(t), dropped.keys,
                     named ? "is a page the free list names, and a page that no b-tree reaches holds the rows of its link"
                           : "holds none of the rows of its link that the file witnesses: a freed page",
                     i);
            --i;
        }
    }
    // Rule S17: a list that names a page judged a b-tree's or a chain's is not whole.
    for (uint32_t page : m_freeNamedTaken)
        if (UseOf(page) != Use::kFree) {
            m_freeList.treePage = page;
            m_freeNamed.clear();
            break;
        }
}
