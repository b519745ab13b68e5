// Rule S11 of PageSurvey: lost leaves given to one table whose keys overlap are versions of one
// leaf (a phone leaves an older copy of a page in a freed one). One stays the table's page: the
// one whose free space holds the older bytes of another's rows (SQLite leaves a rewritten
// row's bytes in the free space of its page, less the first four, which a free block's header
// takes), else the one later in the file. The others are no table's pages: the carver reads
// their rows as deleted ones, and the log names them. Of a table whose whole index names its
// live rows (LostLeaves.cpp), the version that holds the most rows it names stays, and of the
// others the rows it names that no version kept holds are read too (a row inserted into one
// version only), the rest carved.
#include "PageSurvey.h"

#include "BtreeCell.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Versions compared by their bytes in one set of overlapping leaves: more are no natural set of
// versions, and the page order alone decides (so that the work stays linear).
constexpr size_t kMaxVersionsCompared = 8;
// Rows of a version looked for in another's free space.
constexpr size_t kMaxRowsCompared = 16;
// The bytes of a row looked for: those after the four a free block's header overwrites.
constexpr size_t kFreedHeader = 4, kTraceBytes = 16, kMinTraceBytes = 8;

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

}  // namespace

bool PageSurvey::HoldsOlderRowsOf(uint32_t a, uint32_t b) {
    std::vector<uint8_t>& pageA = m_buffers[0];
    std::vector<uint8_t>& pageB = m_buffers[1];
    if (!ReadPage(a, pageA) || !ReadPage(b, pageB)) return false;
    auto cellsOf = [&](std::span<const uint8_t> page, uint32_t number) {
        std::map<int64_t, std::span<const uint8_t>> cells;  // by rowid: the cell's bytes on the page
        ForEachStandingCell(page, number, sqlitefmt::kLeafTable, m_usableSize, m_pages,
                            [&](const std::optional<BtreeCell>& cell) {
                                if (cell)
                                    cells.emplace(cell->key,
                                                  page.subspan(cell->start, cell->end - cell->start));
                                return true;
                            });
        return cells;
    };
    const auto ofA = cellsOf(pageA, a), ofB = cellsOf(pageB, b);
    const std::span<const uint8_t> usable = std::span<const uint8_t>(pageA).first(m_usableSize);
    const CellRanges live = LiveCellRanges(usable, a, m_usableSize, m_pages, nullptr);
    size_t compared = 0;
    for (const auto& [rowid, bytes] : ofB) {
        const auto it = ofA.find(rowid);
        if (it == ofA.end() || std::equal(bytes.begin(), bytes.end(), it->second.begin(), it->second.end())) continue;
        if (++compared > kMaxRowsCompared) break;
        if (bytes.size() < kFreedHeader + kMinTraceBytes) continue;
        if (InFreeSpace(usable, live, bytes.subspan(kFreedHeader, std::min(kTraceBytes, bytes.size() - kFreedHeader))))
            return true;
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
        if (end - i > 1) {
            const bool compare = end - i <= kMaxVersionsCompared;
            size_t kept = i;
            bool byBytes = compare;
            for (size_t other = i + 1; other < end; ++other) {
                const uint32_t a = adopted[kept].page, b = adopted[other].page;
                const bool aNewer = compare && HoldsOlderRowsOf(a, b), bNewer = compare && HoldsOlderRowsOf(b, a);
                if (aNewer != bNewer) {
                    if (bNewer) kept = other;
                    continue;
                }
                byBytes = false;
                if (b > a) kept = other;
            }
            const size_t tree = adopted[i].tree;
            const bool indexed = m_surveyed[tree].witness == RowWitness::kIndex;
            std::map<uint32_t, std::vector<std::pair<int64_t, uint16_t>>> rowsOf;  // by page
            if (indexed) {
                for (size_t k = i; k < end; ++k) rowsOf[adopted[k].page] = LiveRowsOf(tree, adopted[k].page);
                for (size_t k = i; k < end; ++k)
                    if (rowsOf[adopted[k].page].size() > rowsOf[adopted[kept].page].size()) kept = k;
            }
            std::vector<uint32_t> pages;
            for (size_t k = i; k < end; ++k) pages.push_back(adopted[k].page);
            std::sort(pages.begin(), pages.end());
            std::vector<uint32_t> others, read;
            std::set<int64_t> held;
            for (const auto& [key, cell] : rowsOf[adopted[kept].page]) held.insert(key);
            for (uint32_t page : pages) {
                if (page == adopted[kept].page) continue;
                // Its rows the index names that no version kept holds stay; the others are carved.
                std::vector<uint16_t> dead;
                size_t live = 0;
                for (const auto& [key, cell] : rowsOf[page]) {
                    if (held.insert(key).second)
                        ++live;
                    else
                        dead.push_back(cell);
                }
                if (live == 0) {
                    others.push_back(page);
                    continue;
                }
                read.push_back(page);
                std::vector<uint16_t>& cells = m_surveyed[tree].carvedCells[page];
                cells.insert(cells.end(), dead.begin(), dead.end());
                std::sort(cells.begin(), cells.end());
            }
            for (uint32_t page : others) {
                carved.insert(page);
                SetUse(page, Use::kOther);
            }
            const std::string why = indexed && !byBytes ? "it holds the most rows its index names"
                                    : byBytes ? "its free space holds the older bytes of rows of the other"
                                              : "no row tells which is newer, and it lies later in the file";
            std::string note = "pages " + PageList(pages) + " hold rows of the same rowids (" +
                               std::to_string(adopted[i].low) + " to " + std::to_string(high) + "): page " +
                               std::to_string(adopted[kept].page) + " is read as its page (" + why + ")";
            if (!read.empty())
                note +=
                    ", of " + std::string(read.size() == 1 ? "page " : "pages ") + PageList(read) +
                    " the rows its index names that the pages read before lack are read too, the rest carved";
            if (!others.empty())
                note += ", " + std::string(others.size() == 1 ? "page " : "pages ") + PageList(others) +
                        " carved as deleted rows";
            m_surveyed[tree].notes.push_back(note);
        }
        i = end;
    }
    if (carved.empty()) return;
    for (SurveyedTree& tree : m_surveyed) {
        std::erase_if(tree.adoptedLeaves, [&](uint32_t page) { return carved.count(page) > 0; });
        for (uint32_t page : carved) tree.carvedCells.erase(page);
    }
}
