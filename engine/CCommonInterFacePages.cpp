// Page reading, b-tree walks and the page maps of CCommonInterFace (live-cell ranges and cell
// starts, of every interior and leaf page that the page check gave a b-tree of the schema: each
// page to one b-tree at the most, so that the maps cost one read of each page).
// Interior page (header at byte 0, or 100 on page 1):
//   offset | size  | meaning
//   0      | 1     | page type: 2 interior index, 5 interior table
//   3      | 2     | cell count n
//   8      | 4     | right-most child page
//   12     | 2 × n | cell pointers; each cell starts with its 4-byte child page number
// Rules of the walk (each damage becomes a CarveProblem with page and offset):
//   B1 n is capped by what the space after the header can hold as pointers (InteriorChildren, I1).
//   B2 a pointer whose cell does not lie inside the page gives up the cells' children (I2).
//   B3 a child that is 0 or past the last page is not followed.
//   B4 a child already visited in this walk (a cycle) is not followed.
//   B5 the walk goes no deeper than kMaxTreeDepth interior levels.
//   B6 a root of the schema is not walked: its leaves are those the page check gave its b-tree.
#include "CCommonInterFace.h"

#include "ByteReader.h"
#include "DatabaseCheck.h"

#include <algorithm>
#include <unordered_set>

namespace {
constexpr uint32_t kMaxTreeDepth = 40;  // SQLite's own b-trees stay below 20 levels
constexpr size_t kMaxProblems = 1000;

using sqlitefmt::IsInteriorPage;
using sqlitefmt::IsLeafPage;
}  // namespace

void CCommonInterFace::Report(CarveProblemCode code, uint32_t page, uint32_t offset) {
    if (m_problems.size() < kMaxProblems) m_problems.push_back({code, page, offset});
}

bool CCommonInterFace::ReadPageInto(uint32_t page, std::vector<uint8_t>& buffer) {
    if (!pFile.IsOpen() || nPageSize == 0 || page == 0 || page > nPageCount) return false;
    buffer.resize(nPageSize);
    if (pFile.ReadAt(uint64_t{page - 1} * nPageSize, buffer)) return true;
    std::fill(buffer.begin(), buffer.end(), 0);
    return false;
}

bool CCommonInterFace::ReadPage(uint32_t page) { return ReadPageInto(page, pPageBuf); }

uint8_t CCommonInterFace::ReadPageType(uint32_t page) {
    uint8_t head[sqlitefmt::kInteriorHeaderSize] = {};
    if (!pFile.IsOpen() || nPageSize == 0 || page == 0 || page > nPageCount) return 0;
    if (!pFile.ReadAt(uint64_t{page - 1} * nPageSize, head)) return 0;
    return head[0];
}

bool CCommonInterFace::CollectLeafPages(uint32_t page, std::vector<uint64_t>& leaves) {
    if (const auto* pages = CheckedPagesOf(page)) {  // rule B6
        leaves.insert(leaves.end(), pages->leaves.begin(), pages->leaves.end());
        return true;
    }
    std::unordered_set<uint32_t> visited;
    return CollectLeafPagesFrom(page, 0, leaves, visited);
}

bool CCommonInterFace::CollectLeafPagesFrom(uint32_t page, uint32_t depth, std::vector<uint64_t>& leaves,
                                            std::unordered_set<uint32_t>& visited) {
    if (!pFile.IsOpen() || page == 0 || page > nPageCount) return false;
    visited.insert(page);
    std::vector<ChildPage> children;
    {
        std::vector<uint8_t> buf;
        if (!ReadPageInto(page, buf)) {
            Report(CarveProblemCode::PageUnreadable, page, 0);
            return false;
        }
        const uint32_t hdr = BtreeHeaderOffset(page);
        const uint8_t type = buf[hdr];
        if (IsLeafPage(type)) {
            leaves.push_back(page);
            return true;
        }
        if (!IsInteriorPage(type) || hdr + sqlitefmt::kInteriorHeaderSize > buf.size()) {
            Report(CarveProblemCode::InteriorHeaderUnreadable, page, hdr);
            return false;
        }
        std::vector<CarveProblem> found;
        children = InteriorChildren(buf, page, m_usableSize, nPageCount, &found);  // rules B1, B2
        for (const auto& p : found) Report(p.code, p.page, p.offset);
    }
    for (const ChildPage& c : children) {
        if (c.page == 0 || c.page > nPageCount) {  // rule B3
            Report(CarveProblemCode::ChildPageOutOfRange, page, c.at);
            continue;
        }
        if (visited.count(c.page)) {  // rule B4
            Report(CarveProblemCode::BtreeCycle, page, c.at);
            continue;
        }
        const uint8_t type = ReadPageType(c.page);
        if (IsInteriorPage(type)) {
            if (depth + 1 >= kMaxTreeDepth) {  // rule B5
                Report(CarveProblemCode::BtreeTooDeep, page, c.at);
                continue;
            }
            CollectLeafPagesFrom(c.page, depth + 1, leaves, visited);
        } else if (IsLeafPage(type)) {
            visited.insert(c.page);
            leaves.push_back(c.page);
        }
    }
    return true;
}

std::vector<uint32_t> CCommonInterFace::SortedRootpages() {
    std::vector<int32_t> roots;
    ListRootpages(roots);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return {roots.begin(), roots.end()};
}

const CheckedTreePages* CCommonInterFace::CheckedPagesOf(uint32_t root) const {
    if (!m_check) return nullptr;
    const auto it = m_check->treePages.find(root);
    return it == m_check->treePages.end() ? nullptr : &it->second;
}

bool CCommonInterFace::AnyCellsGivenWhole() const { return m_check && !m_check->givenCells.empty(); }

uint32_t CCommonInterFace::GivenCellsRoot(uint32_t page) const {
    if (!m_check) return 0;
    const auto it = m_check->givenCells.find(page);
    return it == m_check->givenCells.end() ? 0 : it->second.root;
}

std::vector<uint32_t> CCommonInterFace::BtreePagesOf(uint32_t root) const {
    std::vector<uint32_t> pages;
    if (const auto* checked = CheckedPagesOf(root)) {
        pages = checked->interior;
        pages.insert(pages.end(), checked->leaves.begin(), checked->leaves.end());
    }
    return pages;
}

bool CCommonInterFace::BuildLiveCellMap() {
    if (!pFile.IsOpen() || !pOwner || IsStopped()) return false;
    mapLiveCells.clear();
    const std::vector<uint32_t> roots = SortedRootpages();
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(std::min<size_t>(roots.size(), INT32_MAX));
    std::vector<CarveProblem> found;
    for (uint32_t root : roots) {
        if (IsStopped()) break;
        StepProgress(2);
        const CheckedTreePages* checked = CheckedPagesOf(root);
        for (uint32_t page : BtreePagesOf(root)) {
            if (IsStopped()) break;
            if (!ReadPage(page)) {
                Report(CarveProblemCode::PageUnreadable, page, 0);
                return false;
            }
            found.clear();
            const auto dead = checked->carvedCells.find(page);  // cells of no live row: carved
            mapLiveCells[page] = LiveCellRanges(
                pPageBuf, page, m_usableSize, nPageCount, &found,
                dead == checked->carvedCells.end() ? std::span<const uint16_t>() : dead->second);
            for (const auto& p : found) Report(p.code, p.page, p.offset);
        }
    }
    return true;
}

void CCommonInterFace::BuildCellStartMap() {
    if (!pDb || !pOwner || IsStopped()) return;
    mapCellStarts.clear();
    for (uint32_t root : SortedRootpages()) {
        if (IsStopped()) break;
        for (uint32_t page : BtreePagesOf(root)) {
            if (IsStopped()) break;
            mapCellStarts[page] = ReadPage(page) ? ReadCellPointers(pPageBuf, page, m_usableSize, nPageCount)
                                                 : std::vector<uint32_t>{};
        }
    }
}

uint32_t CCommonInterFace::SkipLiveCells(uint32_t page, uint32_t offset) const {
    auto it = mapLiveCells.find(page);
    return it == mapLiveCells.end() ? offset : ::SkipLiveCells(it->second, offset);
}
