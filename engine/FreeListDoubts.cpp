// Rules S21 to S24 of PageSurvey: where what the file holds contradicts a free list that
// reads whole, the list is no witness, and the table leaves it names that the contradiction points at
// are taken from it as lost leaves, judged by the witnesses that remain (LostLeaves.cpp): a lost leaf
// in a gap of a listed leaf's keys (S21), a lost leaf of a table whose keys lie outside every place
// the table lost, and the listed leaf one bit from it (S22), the pointer map of an auto-vacuum file
// (S23), a listed leaf that the link of a lost place names, and a page one bit from it (S24).
// Runs only in a damaged file whose walk left lost leaves.
#include <algorithm>

#include "DatabasePage.h"
#include "PageSurvey.h"

namespace {

// The pages that lie one bit from `page`.
template <typename Each>
void ForEachPageOneBitFrom(uint32_t page, Each&& each) {
    for (uint32_t bit = 0; bit < 32; ++bit)
        if (const uint32_t other = page ^ (1u << bit); other != 0) each(other);
}

}  // namespace

void PageSurvey::TakeFromFreeList(std::vector<uint32_t> pages) {
    if (pages.empty()) return;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (uint32_t page : pages) {
        if (UseOf(page) != Use::kFree) continue;
        SetUse(page, Use::kUnseen);
        m_lostLeaves.push_back(page);
    }
    std::sort(m_lostLeaves.begin(), m_lostLeaves.end());
    m_freeNamed.clear();
    m_lostKeys.reset();  // read again with the pages taken
}

void PageSurvey::DoubtListedLeavesOverLost() {
    if (m_listLeaves.empty() || m_lostLeaves.empty() || Stopped()) return;
    std::vector<const LeafKeys*> lost;
    for (const LeafKeys& leaf : LostLeafKeys())
        if (Untaken(leaf.page)) lost.push_back(&leaf);
    if (lost.empty()) return;
    // The listed pages that read whole as table leaves, by their lowest key.
    std::vector<LeafKeys> listed;
    for (uint32_t page : m_listLeaves) {
        if (Stopped()) return;
        if (UseOf(page) == Use::kFree)
            if (auto leaf = KeysOfLeaf(page)) listed.push_back(std::move(*leaf));
    }
    std::vector<int64_t> highest;
    SortByLowest(listed, highest);
    std::vector<uint32_t> doubted;
    for (const LeafKeys* inner : lost) {
        // The listed leaves that start below it and end above it; at most kMaxStraddlers asked.
        size_t asked = 0;
        for (size_t j = size_t(FirstFrom(listed, inner->rows.low) - listed.begin());
             j-- > 0 && highest[j] > inner->rows.high && asked < kMaxStraddlers;) {
            const LeafKeys& outer = listed[j];
            if (outer.rows.high <= inner->rows.high) continue;
            ++asked;
            if (!outer.rows.ColumnsMeet(inner->rows) || !KeysInGap(inner->keys, outer.keys)) continue;
            m_inGapOfListed.insert(inner->page);
            doubted.push_back(outer.page);
            if (m_freeList.spansLost == 0) {
                m_freeList.spansLost = outer.page;
                m_freeList.olderPage = inner->page;
            }
        }
    }
    TakeFromFreeList(std::move(doubted));
}

void PageSurvey::DoubtListOnPointerMap() {
    if (!m_autoVacuum || !m_freeList.Whole() || m_lostLeaves.empty() || Stopped()) return;
    // A lost page it does not name that the map gives as free: the list lacks a page. The map's
    // entry stands: nothing else names that page.
    for (uint32_t page : m_lostLeaves) {
        if (Stopped()) return;
        if (!Untaken(page)) continue;
        if (const auto entry = PointerMapEntry(page); entry && entry->first == 2) {
            m_freeList.mapFreePage = page;
            break;
        }
    }
    // A page it names that the map gives as a child of a b-tree page: the two intact witnesses
    // disagree on that page, and neither says anything of it; it is judged as a lost leaf.
    std::vector<uint32_t> doubted;
    std::vector<uint8_t>& buffer = m_buffers[0];
    for (uint32_t page : m_listLeaves) {
        if (Stopped()) return;
        if (UseOf(page) != Use::kFree) continue;
        const auto entry = PointerMapEntry(page);
        if (!entry || entry->first != 5 || !ReadPage(entry->second, buffer) ||
            !sqlitefmt::IsInteriorPage(buffer[BtreeHeaderOffset(entry->second)]))
            continue;
        if (m_freeList.mapTreePage == 0) m_freeList.mapTreePage = page;
        m_mapContradicted.insert(page);
        doubted.push_back(page);
    }
    TakeFromFreeList(std::move(doubted));
}

void PageSurvey::DoubtListOverOutsiders(const std::function<LeafPlace(const LeafKeys&)>& placeOf) {
    if (!m_freeList.Whole() || m_lostLeaves.empty() || Stopped()) return;
    std::vector<uint32_t> listed;  // the pages it names, sorted
    for (uint32_t page : m_listLeaves)
        if (UseOf(page) == Use::kFree) listed.push_back(page);
    std::sort(listed.begin(), listed.end());
    std::vector<uint32_t> doubted;
    std::vector<std::pair<uint32_t, size_t>> outsiders;  // the page, its table
    for (const LeafKeys& leaf : LostLeafKeys()) {
        if (Stopped()) return;
        if (!Untaken(leaf.page)) continue;
        if (const LeafPlace place = placeOf(leaf); place.table && !place.held) outsiders.emplace_back(leaf.page, *place.table);
    }
    if (outsiders.empty()) return;
    m_freeList.outsidePlaces = outsiders.front().first;
    // The listed leaf one bit from such a page, whose keys lie in a place of the same table, is the
    // page the bent entry names in its stead.
    for (const auto& outsider : outsiders) {
        if (Stopped() || doubted.size() >= kMaxStraddlers) break;
        const size_t table = outsider.second;
        ForEachPageOneBitFrom(outsider.first, [&](uint32_t page) {
            if (!std::binary_search(listed.begin(), listed.end(), page)) return;
            if (const auto named = KeysOfLeaf(page)) {
                const LeafPlace place = placeOf(*named);
                if (place.held && place.table == table) doubted.push_back(page);
            }
        });
    }
    TakeFromFreeList(std::move(doubted));
}

void PageSurvey::DoubtListedLeavesLinked() {
    if (m_listLeaves.empty() || Stopped()) return;
    std::vector<uint32_t> doubted;
    for (size_t t = 0; t < m_surveyed.size() && doubted.size() < kMaxStraddlers; ++t) {
        if (!JudgedRowidTable(t)) continue;
        for (const LostPlace& place : m_surveyed[t].lostPlaces) {
            if (!place.linkRead || UseOf(place.page) != Use::kFree ||
                std::find(m_listLeaves.begin(), m_listLeaves.end(), place.page) == m_listLeaves.end())
                continue;
            // The link and the list disagree on the page; a lost leaf one bit from it may be the page
            // the entry named: the list says nothing of either.
            const auto named = KeysOfLeaf(place.page);
            if (!named || !HoldsRowsOf(m_trees[t], named->rows)) continue;
            doubted.push_back(place.page);
            m_listSilent.insert(place.page);
            ForEachPageOneBitFrom(place.page, [&](uint32_t other) {
                if (other <= m_pages && Untaken(other)) m_listSilent.insert(other);
            });
        }
    }
    TakeFromFreeList(std::move(doubted));
}
