// Rule S11 of PageSurvey: lost leaves given to one table whose keys overlap are either versions of
// one leaf (a phone leaves an older copy of a page in a freed one) or a leaf and pages of rows
// deleted from it. A page whose keys lie in a gap between two keys of another holds rows deleted
// from it (a likelihood): it is carved. Of versions, one stays the table's page, chosen by what the
// witnesses say (WitnessRanks.h): where a whole index names the table's live rows, the version that
// holds the most rows it names; then what the pages hold: the one whose free space holds the older
// bytes of another's rows (SQLite leaves a rewritten row's bytes in the free space of its page, less
// the first four, which a free block's header takes); then the likelihoods: the one that lacks rows
// the other holds between its own first and last key (deleted since), else the one that holds the
// most rows (never the one that lies later in the file), told in the log. The others are no table's
// pages: the carver reads their rows as deleted ones, and the log names them; where a likelihood
// chose, their rows come out also where the version kept holds a row of their key
// (SurveyedTree::setAside). Of a table whose whole index names its live rows (LostLeaves.cpp), of
// the other versions the rows it names that no version kept holds are read too (a row inserted into
// one version only), the rest carved.
#include "PageSurvey.h"

#include "BtreeCell.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Versions compared by their bytes in one set of overlapping leaves: more are no natural set of
// versions, and what their keys hold alone decides (so that the work stays linear).
constexpr size_t kMaxVersionsCompared = 8;
// Leaves a leaf is held against for the keys of one lying in a gap of the other's.
constexpr size_t kMaxGapChecks = 64;
// Rows of a version looked for in another's free space.
constexpr size_t kMaxRowsCompared = 16;
// The bytes of a row looked for: those after the four a free block's header overwrites.
constexpr size_t kFreedHeader = 4, kTraceBytes = 16, kMinTraceBytes = 8, kMaxTraceBytes = 64;

std::string PageList(const std::vector<uint32_t>& pages) {
    std::string list;
    for (size_t i = 0; i < pages.size(); ++i)
        list += (i == 0 ? "" : i + 1 == pages.size() ? " and " : ", ") + std::to_string(pages[i]);
    return list;
}

// Whether the bytes occur in the page outside its live ranges.
bool InFreeSpace(std::span<const uint8_t> page, const CellRanges& live, std::span<const uint8_t> bytes) {
    for (auto at = page.begin(); (at = std::search(at, page.end(), bytes.begin(), bytes.end())) != page.end(); ++at) {
        const auto start = uint32_t(at - page.begin()), end = start + uint32_t(bytes.size());
        if (std::none_of(live.begin(), live.end(), [&](const CellRange& r) { return start < r.second && end > r.first; }))
            return true;
    }
    return false;
}

// Whether the version of keys `b` is newer than the one of keys `a` by the rows one lacks that the
// other holds between its own first and last key: rows are added above the keys a table holds and
// taken out anywhere, so a version that lacks such a row lost it since (deleted). A likelihood: a
// row inserted again under an old key reads the other way. Rows one lacks outside its own keys tell
// nothing: a page takes rows in from its neighbour, below or above the keys it held.
bool NewerByRowsLacked(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
    if (a.empty() || b.empty()) return false;
    auto lacks = [](const std::vector<int64_t>& holder, const std::vector<int64_t>& lacker) {
        return std::any_of(holder.begin(), holder.end(), [&](int64_t key) {
            return key > lacker.front() && key < lacker.back() && !std::binary_search(lacker.begin(), lacker.end(), key);
        });
    };
    return lacks(a, b) && !lacks(b, a);
}

}  // namespace

std::map<int64_t, BtreeCell> PageSurvey::CellsByKey(std::span<const uint8_t> page, uint32_t number) const {
    std::map<int64_t, BtreeCell> cells;
    ForEachStandingCell(page, number, sqlitefmt::kLeafTable, m_usableSize, m_pages, [&](const std::optional<BtreeCell>& cell) {
        if (cell) cells.emplace(cell->key, *cell);
        return true;
    });
    return cells;
}

bool PageSurvey::HoldsOlderRowsOf(uint32_t a, uint32_t b) {
    std::vector<uint8_t>& pageA = m_buffers[0];
    std::vector<uint8_t>& pageB = m_buffers[1];
    if (!ReadPage(a, pageA) || !ReadPage(b, pageB)) return false;
    // A cell's bytes on its page.
    auto bytesOf = [](std::span<const uint8_t> page, const BtreeCell& cell) {
        return page.subspan(cell.start, cell.end - cell.start);
    };
    const auto ofA = CellsByKey(pageA, a), ofB = CellsByKey(pageB, b);
    const std::span<const uint8_t> usable = std::span<const uint8_t>(pageA).first(m_usableSize);
    const CellRanges live = LiveCellRanges(usable, a, m_usableSize, m_pages, nullptr);
    size_t compared = 0;
    for (const auto& [rowid, cell] : ofB) {
        const auto it = ofA.find(rowid);
        if (it == ofA.end()) continue;
        const std::span<const uint8_t> bytes = bytesOf(pageB, cell), mine = bytesOf(pageA, it->second);
        if (std::equal(bytes.begin(), bytes.end(), mine.begin(), mine.end())) continue;
        if (++compared > kMaxRowsCompared) break;
        // The trace looked for runs to a few bytes past the first in which the row differs from a's
        // own of its key, and as far before it as kMaxTraceBytes allows, so that it is this version
        // of this row and not bytes many rows share (a header, the high bytes of an id, words of a
        // text).
        const size_t differs = size_t(
            std::mismatch(bytes.begin(), bytes.end(), mine.begin(), mine.end()).first - bytes.begin());
        const size_t end = std::min(bytes.size(), std::max(kFreedHeader + kTraceBytes, differs + kTraceBytes / 2));
        const size_t from = std::max(kFreedHeader, end > kMaxTraceBytes ? end - kMaxTraceBytes : 0);
        if (end < from + kMinTraceBytes) continue;
        if (InFreeSpace(usable, live, bytes.subspan(from, end - from))) return true;
    }
    return false;
}

std::vector<std::pair<int64_t, uint16_t>> PageSurvey::LiveRowsOf(size_t tree, uint32_t page) {
    std::vector<std::pair<int64_t, uint16_t>> rows;  // key, pointer index
    std::vector<uint8_t>& buffer = m_buffers[0];
    if (!ReadPage(page, buffer)) return rows;
    const auto carved = m_surveyed[tree].carvedCells.find(page);
    ForEachStandingCell(buffer, page, sqlitefmt::kLeafTable, m_usableSize, m_pages,
                        [&](const std::optional<BtreeCell>& cell) {
                            const bool dead = cell && carved != m_surveyed[tree].carvedCells.end() &&
                                              std::binary_search(carved->second.begin(), carved->second.end(),
                                                                 cell->pointer);
                            if (cell && !dead) rows.emplace_back(cell->key, cell->pointer);
                            return true;
                        });
    return rows;
}

void PageSurvey::SettleTwinLeaves(std::vector<AdoptedLeaf> adopted) {
    std::sort(adopted.begin(), adopted.end(), [](const AdoptedLeaf& x, const AdoptedLeaf& y) {
        return x.tree != y.tree ? x.tree < y.tree : x.low != y.low ? x.low < y.low : x.page < y.page;
    });
    std::set<uint32_t> carved;
    for (size_t i = 0; i < adopted.size() && !Stopped();) {
        size_t end = i + 1;
        int64_t high = adopted[i].high;
        for (; end < adopted.size() && adopted[end].tree == adopted[i].tree && adopted[end].low <= high; ++end)
            high = std::max(high, adopted[end].high);
        if (end - i > 1) SettleOverlapping(std::span(adopted).subspan(i, end - i), carved);
        i = end;
    }
    if (carved.empty()) return;
    for (SurveyedTree& tree : m_surveyed) {
        std::erase_if(tree.adoptedLeaves, [&](uint32_t page) { return carved.count(page) > 0; });
        for (uint32_t page : carved) tree.carvedCells.erase(page);
    }
}

void PageSurvey::SettleOverlapping(std::span<const AdoptedLeaf> leaves, std::set<uint32_t>& carved) {
    const size_t tree = leaves.front().tree;
    // The rows read as the table's of each, and their keys (by the order of `leaves`: their lowest key).
    std::vector<std::vector<std::pair<int64_t, uint16_t>>> rows;
    std::vector<std::vector<int64_t>> keys;
    for (const AdoptedLeaf& leaf : leaves) {
        rows.push_back(LiveRowsOf(tree, leaf.page));
        keys.emplace_back();
        for (const auto& [key, cell] : rows.back()) keys.back().push_back(key);
    }
    // A page whose keys lie in a gap between two keys of another holds rows deleted from it; where
    // a whole index names the table's rows, the rows read of a page are those it names.
    const bool indexed = m_surveyed[tree].witness == RowWitness::kIndex;
    std::vector<bool> deleted(leaves.size(), false);
    std::map<uint32_t, std::vector<uint32_t>> deletedFrom;  // by the page they were deleted from
    for (size_t k = 0; k < leaves.size() && !indexed; ++k) {
        size_t asked = 0;
        for (size_t o = k; o-- > 0 && asked < kMaxGapChecks && !deleted[k];) {
            if (keys[o].empty() || keys[k].empty() || keys[o].back() <= keys[k].back()) continue;
            ++asked;
            if (KeysInGap(keys[k], keys[o])) {
                deleted[k] = true;
                deletedFrom[leaves[o].page].push_back(leaves[k].page);
            }
        }
    }
    for (auto& [page, pages] : deletedFrom) {
        std::sort(pages.begin(), pages.end());
        carved.insert(pages.begin(), pages.end());
        for (uint32_t freed : pages) SetUse(freed, Use::kOther);
        // A likelihood (rule S11's gap): their rows come out as deleted rows.
        m_surveyed[tree].setAside.insert(pages.begin(), pages.end());
        m_surveyed[tree].notes.push_back(std::string(pages.size() == 1 ? "page " : "pages ") + PageList(pages) +
                                         (pages.size() == 1 ? " holds" : " hold") +
                                         " rows whose keys lie between two keys of page " + std::to_string(page) +
                                         ": rows deleted from it, carved as deleted rows");
    }
    // The others, in sets of versions whose keys overlap.
    for (size_t from = 0; from < leaves.size();) {
        if (deleted[from]) {
            ++from;
            continue;
        }
        std::vector<size_t> set{from};
        int64_t high = leaves[from].high;
        size_t next = from + 1;
        for (; next < leaves.size() && leaves[next].low <= high; ++next)
            if (!deleted[next]) {
                set.push_back(next);
                high = std::max(high, leaves[next].high);
            }
        if (set.size() > 1) SettleVersions(leaves, set, rows, keys, carved);
        from = next;
    }
}

void PageSurvey::SettleVersions(std::span<const AdoptedLeaf> leaves, const std::vector<size_t>& set,
                                const std::vector<std::vector<std::pair<int64_t, uint16_t>>>& rows,
                                const std::vector<std::vector<int64_t>>& keys, std::set<uint32_t>& carved) {
    const size_t tree = leaves.front().tree;
    const bool indexed = m_surveyed[tree].witness == RowWitness::kIndex;
    const bool compare = set.size() <= kMaxVersionsCompared;
    // Whether version `a` rather than the version kept `b` is the table's page, and by what.
    auto verdictOf = [&](size_t a, size_t b) {
        return Decide(Question::kVersion, [&](Witness witness) {
            switch (witness) {
                case Witness::kIndexes:  // the one holding the most rows the index names
                    return !indexed || rows[a].size() == rows[b].size() ? Says::kNothing
                                                                        : SaysYes(rows[a].size() > rows[b].size());
                case Witness::kPages: {
                    const bool aNewer = compare && HoldsOlderRowsOf(leaves[a].page, leaves[b].page);
                    const bool bNewer = compare && HoldsOlderRowsOf(leaves[b].page, leaves[a].page);
                    return aNewer != bNewer ? SaysYes(aNewer) : Says::kNothing;
                }
                case Witness::kRowsLacked:
                    if (NewerByRowsLacked(keys[b], keys[a])) return Says::kYes;
                    return NewerByRowsLacked(keys[a], keys[b]) ? Says::kNo : Says::kNothing;
                case Witness::kMostRows:
                    return rows[a].size() == rows[b].size() ? Says::kNothing : SaysYes(rows[a].size() > rows[b].size());
                default:
                    return Says::kNothing;
            }
        });
    };
    // Of two versions that hold a row of one key, the one a witness does not choose is carved;
    // versions whose keys are apart (two leaves an older page spanned) both stay.
    auto share = [&](size_t a, size_t b) {
        for (auto x = keys[a].begin(), y = keys[b].begin(); x != keys[a].end() && y != keys[b].end();) {
            if (*x == *y) return true;
            *x < *y ? ++x : ++y;
        }
        return false;
    };
    std::vector<bool> out(leaves.size(), false);
    std::optional<Witness> by;  // the strongest that chose
    bool likely = false;        // a choice rested on no witness (a likelihood, or nothing told: the first stays)
    for (size_t x = 0; x < set.size(); ++x)
        for (size_t y = x + 1; y < set.size() && !out[set[x]]; ++y) {
            const size_t a = set[x], b = set[y];
            if (out[b] || !share(a, b)) continue;
            const Verdict verdict = verdictOf(b, a);
            if (verdict.by && (!by || *verdict.by < *by)) by = verdict.by;
            likely = likely || verdict.Likely();
            out[verdict.Yes() ? a : b] = true;
        }
    std::vector<size_t> keptSet;
    for (size_t k : set)
        if (!out[k]) keptSet.push_back(k);
    std::vector<uint32_t> pages;
    for (size_t k : set) pages.push_back(leaves[k].page);
    std::sort(pages.begin(), pages.end());
    std::vector<uint32_t> others, read, keptPages;
    std::set<int64_t> held;
    for (size_t k : keptSet) {
        keptPages.push_back(leaves[k].page);
        for (const auto& [key, cell] : rows[k]) held.insert(key);
    }
    std::sort(keptPages.begin(), keptPages.end());
    for (size_t k : set) {
        if (!out[k]) continue;
        // Of a table whose index names its rows, its rows the index names that no version kept
        // holds stay; the others are carved.
        std::vector<uint16_t> dead;
        size_t live = 0;
        for (const auto& [key, cell] : rows[k]) {
            if (indexed && held.insert(key).second)
                ++live;
            else
                dead.push_back(cell);
        }
        if (live == 0) {
            others.push_back(leaves[k].page);
            continue;
        }
        read.push_back(leaves[k].page);
        std::vector<uint16_t>& cells = m_surveyed[tree].carvedCells[leaves[k].page];
        cells.insert(cells.end(), dead.begin(), dead.end());
        std::sort(cells.begin(), cells.end());
    }
    std::sort(others.begin(), others.end());
    std::sort(read.begin(), read.end());
    for (uint32_t page : others) {
        carved.insert(page);
        SetUse(page, Use::kOther);
    }
    // A choice that rests on no witness keeps the rows of the versions it sets aside: they come out
    // as deleted rows, also those whose keys the version kept holds.
    if (likely)
        for (size_t k : set)
            if (out[k]) m_surveyed[tree].setAside.insert(leaves[k].page);
    const std::string why =
        by == Witness::kIndexes ? "it holds the most rows its index names"
        : by == Witness::kPages ? "its free space holds the older bytes of rows of the other"
        : by == Witness::kRowsLacked
            ? "the other holds a row between its own keys that it lacks, taken out since as is likely"
            : "no witness tells which is newer, and it holds the most rows";
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (size_t k : set) {
        low = std::min(low, leaves[k].low);
        high = std::max(high, leaves[k].high);
    }
    std::string note = "pages " + PageList(pages) + " hold rows of the same rowids (" + std::to_string(low) + " to " +
                       std::to_string(high) + "): " +
                       (keptPages.size() == 1 ? "page " + PageList(keptPages) + " is read as its page ("
                                              : "pages " + PageList(keptPages) + " are read as its pages (") +
                       why + ")";
    if (!read.empty())
        note += ", of " + std::string(read.size() == 1 ? "page " : "pages ") + PageList(read) +
                " the rows its index names that the pages read before lack are read too, the rest carved";
    if (!others.empty())
        note += ", " + std::string(others.size() == 1 ? "page " : "pages ") + PageList(others) + " carved as deleted rows";
    if (likely) note += "; no witness chose: every row of the others comes out";
    m_surveyed[tree].notes.push_back(note);
}
