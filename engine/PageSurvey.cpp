#include "PageSurvey.h"

#include "BtreeCell.h"
#include "ByteReader.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"
#include "OverflowChain.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace {

using sqlitefmt::kInteriorIndex;
using sqlitefmt::kInteriorTable;
using sqlitefmt::kLeafIndex;
using sqlitefmt::kLeafTable;

constexpr uint64_t kLockBytePage = 0x40000000;  // SQLite's pending byte: its page holds no data

std::string PageName(uint32_t page) { return "page " + std::to_string(page); }
std::string Cells(uint32_t count) { return std::to_string(count) + (count == 1 ? " cell" : " cells"); }

}  // namespace

PageSurvey::PageSurvey(const RawFile& file, const sqlitefmt::DatabaseHeader& header, const std::atomic<bool>* stop)
    : m_file(file), m_stop(stop), m_pageSize(header.pageSize), m_usableSize(header.usableSize) {}

bool PageSurvey::ReadPage(uint32_t page, std::vector<uint8_t>& buffer) const {
    buffer.resize(m_pageSize);
    return page <= m_pages && ReadDatabasePage(m_file, m_pageSize, page, buffer);
}

void PageSurvey::ReadHeaderFields() {
    m_pages = DatabasePageCount(m_file, m_pageSize);
    m_claimed = m_pages;
    std::array<uint8_t, sqlitefmt::kFileHeaderSize> first{};
    if (!m_file.ReadAt(0, first)) return;
    ByteReader r(first, 24);
    const uint32_t counter = r.U32().value_or(0);
    const uint32_t size = r.U32().value_or(0);
    m_freeListTrunk = r.U32().value_or(0);
    m_freeList.counted = r.U32().value_or(0);
    r.Seek(52);
    m_autoVacuum = r.U32().value_or(0) != 0;
    r.Seek(92);
    const uint32_t validFor = r.U32().value_or(0);
    // A file longer than the size its header gives holds pages that are no part of it (rule S5),
    // unless its b-trees reach them (rule S9).
    if (size != 0 && validFor == counter && size < m_pages) m_claimed = size;
}

void PageSurvey::MarkSpecialPages() {
    // Only pages of the file's data are marked: the others read as zeros, which no walk takes.
    const uint64_t lockPage = kLockBytePage / m_pageSize + 1;
    if (lockPage <= m_pages && m_use.HoldsData(uint32_t(lockPage))) SetUse(uint32_t(lockPage), Use::kOther);
    if (!m_autoVacuum) return;
    // Pointer-map pages: page 2, then one after every usableSize / 5 pages they map; one that
    // would be the lock-byte page is the page after it.
    const uint64_t step = m_usableSize / 5 + 1;
    for (const PageRun& run : m_use.Runs()) {
        // From a step before the run: that one's page may be moved past the lock-byte page into it.
        uint64_t base = run.first > 2 + step ? 2 + (run.first - 2) / step * step - step : 2;
        for (; base <= run.last; base += step) {
            const uint64_t page = base == lockPage ? base + 1 : base;
            if (page >= run.first && page <= run.last && ReadsAsPointerMap(uint32_t(page))) SetUse(uint32_t(page), Use::kOther);
        }
    }
}

bool PageSurvey::ReadsAsPointerMap(uint32_t page) {
    std::vector<uint8_t>& buffer = m_buffers[0];
    if (Stopped() || !ReadPage(page, buffer)) return false;
    const uint64_t lockPage = kLockBytePage / m_pageSize + 1;
    ByteReader r(std::span<const uint8_t>(buffer).first(m_usableSize));
    bool mapsAny = false;
    // Rule S8: an entry for each page after it that the header counts.
    for (uint64_t mapped = uint64_t{page} + 1; mapped <= m_claimed && r.Remaining() >= 5; ++mapped) {
        const uint8_t type = r.U8().value_or(0);
        const uint32_t parent = r.U32().value_or(0);
        if (mapped == lockPage && type == 0 && parent == 0) continue;  // SQLite never uses that page
        const bool entry = type == 1 || type == 2 ? parent == 0 : type >= 3 && type <= 5 && parent >= 1 && parent <= m_pages;
        if (!entry) return false;
        mapsAny = true;
    }
    return mapsAny;
}

void PageSurvey::Take(size_t tree, uint32_t page, bool leaf) {
    SetUse(page, Use::kTree);
    if (m_pageOwnersKept) m_pageOwner[page] = uint32_t(tree);
    (leaf ? m_surveyed[tree].leafPages : m_surveyed[tree].interiorPages).push_back(page);
    if (page > m_claimed) NotePastClaim(page);
}

void PageSurvey::NotePastClaim(uint32_t page) {
    if (m_pastClaim != 0) return;
    m_pastClaim = page;
    m_damaged = true;  // SQLite reads no page past the count it takes from the header
}

uint32_t PageSurvey::MaxTrunkLeaves() const { return m_usableSize / 4 - 2; }

void PageSurvey::WalkFreeList() {
    // Only reads need the b-trees whole; the free list names the pages that hold no rows, so
    // that none of them is taken for a lost leaf. A page a b-tree reached stays the b-tree's
    // until rule S18 judges it. Rule S17: the pages it names are counted, against the header's
    // count, and none may be named twice.
    std::vector<uint8_t> trunk;
    uint32_t page = m_freeListTrunk;
    m_freeList.named = 0;
    m_freeList.namedTwice = m_freeList.treePage = m_freeList.spansLost = m_freeList.olderPage = 0;
    m_freeList.outsidePlaces = m_freeList.mapTreePage = m_freeList.mapFreePage = 0;
    m_freeNamed.clear();
    m_freeNamedTaken.clear();
    m_listLeaves.clear();
    bool sound = true;  // every trunk reads as one, naming pages of the file
    for (uint32_t trunks = 0; page != 0 && trunks < m_pages && !Stopped(); ++trunks) {
        if (page > m_pages || !Untaken(page) || !ReadPage(page, trunk)) {
            sound = false;
            break;
        }
        SetUse(page, Use::kFree);
        m_freeNamed.push_back(page);
        ByteReader r(std::span<const uint8_t>(trunk).first(m_usableSize));
        const uint32_t next = r.U32().value_or(0);
        const uint32_t written = r.U32().value_or(0);
        const uint32_t count = std::min(written, MaxTrunkLeaves());
        sound = sound && written == count;
        m_freeList.named += 1 + count;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t leaf = r.U32().value_or(0);
            sound = sound && leaf >= 2 && leaf <= m_pages;
            m_freeNamed.push_back(leaf);
            if (leaf < 1 || leaf > m_pages || !m_use.HoldsData(leaf)) continue;
            if (Untaken(leaf)) {
                SetUse(leaf, Use::kFree);
                m_listLeaves.push_back(leaf);
            } else if (UseOf(leaf) != Use::kFree)
                m_freeNamedTaken.push_back(leaf);  // rule S18
        }
        page = next;
    }
    m_freeList.toTheEnd = sound && page == 0;
    if (m_freeList.toTheEnd && m_freeList.named == m_freeList.counted) {
        std::sort(m_freeNamed.begin(), m_freeNamed.end());
        if (const auto twice = std::adjacent_find(m_freeNamed.begin(), m_freeNamed.end()); twice != m_freeNamed.end())
            m_freeList.namedTwice = *twice;
    }
    if (!m_freeList.Whole()) {
        m_freeNamed.clear();
        m_freeNamedTaken.clear();
    }
}

bool SurveyedTree::PassedOverMisplaced() const {
    return std::any_of(leaves.begin(), leaves.end(), [](const SurveyLeaf& leaf) { return !leaf.misplaced.empty(); });
}

std::pair<std::optional<int64_t>, std::optional<int64_t>> SurveyedTree::KeysAround(size_t from,
                                                                                   size_t to) const {
    std::optional<int64_t> after, before;
    for (size_t l = std::min(from, leaves.size()); l-- > 0 && !after;)
        if (leaves[l].held) after = leaves[l].held->high;
    for (size_t l = to; l < leaves.size() && !before; ++l)
        if (leaves[l].held) before = leaves[l].held->low;
    return {after, before};
}

PlaceBounds PageSurvey::Bounds(size_t table, const KeyRange& keys, size_t from, size_t to) {
    const SurveyedTree& tree = m_surveyed[table];
    PlaceBounds none;
    // The rows read around it: a key above the highest, or below the lowest, is none.
    const auto [after, before] = tree.KeysAround(from, to);
    if ((after && *after == INT64_MAX) || (before && *before == INT64_MIN)) return none;
    PlaceBounds bounds{after ? *after + 1 : INT64_MIN, before ? *before - 1 : INT64_MAX, 0, 0};
    bounds.aroundLow = bounds.low;
    bounds.aroundHigh = bounds.high;
    // The keys of the pages over it that witness them, but a key a lost leaf of the table's rows
    // that the rows read around it hold straddles.
    if (keys.after && KeyWitnessed(keys.afterBy) && !LostLeafStraddles(table, *keys.after, bounds)) {
        if (*keys.after == INT64_MAX) return none;
        bounds.low = std::max(bounds.low, *keys.after + 1);
    }
    if (keys.upTo && KeyWitnessed(keys.upToBy) && !LostLeafStraddles(table, *keys.upTo, bounds))
        bounds.high = std::min(bounds.high, *keys.upTo);
    return bounds;
}

bool PageSurvey::LostLeafStraddles(size_t table, int64_t key, const PlaceBounds& around) {
    if (m_lostLeaves.empty() || key < around.aroundLow || key >= around.aroundHigh) return false;
    const std::vector<LeafKeys>& lost = LostLeafKeys();
    // The lost leaves whose lowest key lies from the rows read before up to the key; at most
    // kMaxStraddlers of them are asked.
    auto it = FirstFrom(lost, around.aroundLow);
    for (size_t asked = 0; it != lost.end() && it->rows.low <= key && asked < kMaxStraddlers; ++it, ++asked)
        if (it->rows.high > key && it->rows.high <= around.aroundHigh && HoldsRowsOf(m_trees[table], it->rows) &&
            !ReachedKeysOf(table).Overlap(it->rows.low, it->rows.high))  // not an older version (rule A5)
            return true;
    return false;
}

uint32_t PageSurvey::LeafDepthOf(size_t tree) const {
    if (m_leafDepthOf[tree] != 0) return m_leafDepthOf[tree];
    const std::map<uint32_t, uint32_t>& depths = m_surveyed[tree].leavesAtDepth;
    return depths.size() == 1 ? depths.begin()->first : 0;
}

PlaceTakes PageSurvey::TakesOf(size_t tree, const LostPlace& place) {
    // A link to an interior page, cells whose links are unknown, a lost root: every leaf below.
    const uint32_t leafDepth = LeafDepthOf(tree);
    if (place.page == 0 || place.depth == 0 || leafDepth == 0 || place.depth != leafDepth ||
        m_foreignInterior.count(place.parent))
        return PlaceTakes::kMany;
    if (place.page > m_pages) return PlaceTakes::kOne;  // it names no page of the file
    switch (UseOf(place.page)) {
        case Use::kUnseen:
        case Use::kChainRead: {
            // Lost in place, unless it reads as a page of some b-tree.
            std::vector<uint8_t>& buffer = m_buffers[0];
            if (!ReadPage(place.page, buffer)) return PlaceTakes::kNone;
            const uint8_t type = buffer[BtreeHeaderOffset(place.page)];
            return sqlitefmt::IsLeafPage(type) || sqlitefmt::IsInteriorPage(type) ? PlaceTakes::kOne
                                                                                  : PlaceTakes::kNone;
        }
        case Use::kRefused: {  // a leaf of which nothing reads is lost in place
            const auto refused = m_refused.find(place.page);
            return refused != m_refused.end() && refused->second.claim.shape.cells > 0 ? PlaceTakes::kOne
                                                                                        : PlaceTakes::kNone;
        }
        default:
            return PlaceTakes::kOne;  // another b-tree's page, a chain's, a free page
    }
}

std::optional<std::pair<uint8_t, uint32_t>> PageSurvey::PointerMapEntry(uint32_t page) {
    if (!m_autoVacuum || page < 3 || page > m_pages) return std::nullopt;
    // The map page before it (rule S8's step), not the lock-byte page; entry: type u8 | parent u32.
    const uint64_t step = m_usableSize / 5 + 1;
    uint64_t map = (uint64_t{page} - 2) / step * step + 2;
    if (map == kLockBytePage / m_pageSize + 1) ++map;
    if (map >= page || UseOf(uint32_t(map)) != Use::kOther) return std::nullopt;
    std::array<uint8_t, 5> entry{};
    if (!m_file.ReadAt((map - 1) * m_pageSize + 5 * (page - map - 1), entry)) return std::nullopt;
    return std::pair(entry[0], ByteReader(entry, 1).U32().value_or(0));
}

void PageSurvey::Run(std::span<const SurveyTree> trees, Reading reading) {
    m_shapesOnly = reading == Reading::kShapes;
    m_trees = trees;
    m_surveyed.assign(trees.size(), {});
    if (m_pageSize == 0 || m_usableSize == 0) return;
    ReadHeaderFields();
    m_use.Reset(DatabaseDataRuns(m_file, m_pageSize, m_pages));
    m_buffers.assign(kMaxDepth + 1, {});
    MarkSpecialPages();
    for (const SurveyTree& tree : trees)  // rule S1: no other b-tree takes a root as its child
        if (tree.root >= 1 && tree.root <= m_pages && UseOf(tree.root) == Use::kUnseen) SetUse(tree.root, Use::kRoot);
    GroupSharedRoots(trees);
    // Rule S14: the marks before the walk, for a walk again (a survey of the shapes settles no page).
    const PageMarks<Use> marked = m_shapesOnly ? PageMarks<Use>() : m_use;
    m_leafDepthOf.assign(m_trees.size(), 0);
    WalkTrees();
    if (Stopped()) return;
    // Rules S14, S16: a page settled to another tree, or leaves met at more than one depth,
    // walk the b-trees again; the contests of a walk again that only S16 asked for are settled
    // once more.
    const bool settled = SettleContests();
    if ((HoldLeavesToOneDepth() && !m_shapesOnly) || settled) {
        ForgetWalk(marked);
        WalkTrees();
        if (Stopped()) return;
        if (!settled && SettleContests()) {
            ForgetWalk(marked);
            WalkTrees();
            if (Stopped()) return;
        }
    }
    SettleSharedRoots(trees);
    if (m_shapesOnly) {  // rule S12: the pages no link reaches, read to tell a lost leaf
        CountIndexEntries();
        CompareIndexEntries();
        WalkFreeList();
        FindLostPages();
        return;
    }
    if (m_pastClaim != 0)
        m_notes.push_back("its header counts " + std::to_string(m_claimed) + " pages, but the file holds " +
                          std::to_string(m_pages) + " and its b-trees reach past them (" + PageName(m_pastClaim) +
                          "); the pages the file holds are read");
    WalkFreeList();
    FindLostPages();
    SettleBentLinks();
    CompareIndexEntries();
    if (!m_damaged || Stopped()) return;
    MarkLeavesOfLostTrunks();
    DoubtListOnPointerMap();
    DoubtListedLeavesOverLost();
    DoubtListedLeavesLinked();
    JudgeUnreadRows(trees);
    GiveIntactCells();
}

void PageSurvey::WalkTrees() {
    m_depthShapes.assign(kMaxDepth + 1, {});
    for (size_t t = 0; t < m_trees.size() && !Stopped(); ++t)
        if (m_groupOf[t] == t) Visit(t, m_trees[t].root, 0, 0, {});
    // Rule S19: the keys over a refused leaf that no link of its tree whose range holds it reached.
    for (const auto& [page, path] : m_refusedAbove)
        if (!m_refusedFits.count(page)) m_keysUnsure.insert(path.begin(), path.end());
    m_refusedAbove.clear();
    m_refusedFits.clear();
}

bool PageSurvey::HoldLeavesToOneDepth() {
    bool held = false;
    for (size_t t = 0; t < m_trees.size(); ++t) {
        const std::map<uint32_t, uint32_t>& depths = m_surveyed[t].leavesAtDepth;
        if (depths.size() < 2) continue;
        // The depth most leaves lie at; of two as many, the deeper: a link moved onto a leaf
        // from above hides a subtree of many.
        const auto most = std::max_element(depths.begin(), depths.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        m_leafDepthOf[t] = most->first;
        held = true;
    }
    return held;
}

void PageSurvey::Damage(size_t tree, SurveyDamage damage, bool lost, std::optional<size_t> place, uint32_t named,
                        uint32_t depth, bool linkRead) {
    m_damaged = true;
    SurveyedTree& t = m_surveyed[tree];
    t.lostPages = t.lostPages || lost;
    // Rule S6: where the pages it hides lie in the walk is kept past the records, for the rows
    // of the lost leaves to be judged.
    if (damage.cells == 0 && !m_trees[tree].indexShaped) {
        const LostPlace lost{place.value_or(t.leaves.size()), damage.keys, damage.page, named, depth, linkRead};
        if (m_placeRecords < kMaxDatabaseDamage || t.lostPlaces.empty() || t.lostPlaces.back().at != lost.at) {
            t.lostPlaces.push_back(lost);
            ++m_placeRecords;
        } else {
            // Past as many places as damage records, one where the walk read no leaf since the
            // last is one with it: their keys together, the pages they name unknown.
            LostPlace& last = t.lostPlaces.back();
            if (!lost.keys.after || (last.keys.after && *lost.keys.after < *last.keys.after)) {
                last.keys.after = lost.keys.after;
                last.keys.afterBy = lost.keys.afterBy;
            }
            if (!lost.keys.upTo || (last.keys.upTo && *lost.keys.upTo > *last.keys.upTo)) {
                last.keys.upTo = lost.keys.upTo;
                last.keys.upToBy = lost.keys.upToBy;
            }
            last.page = 0;
            last.linkRead = false;
        }
    }
    if (KeepsDamage(tree)) {  // rule S6
        t.damage.push_back(std::move(damage));
        ++m_damageRecords;
    }
}

bool PageSurvey::KeepsDamage(size_t tree) const {
    return m_surveyed[tree].damage.size() < kMaxDamage && m_damageRecords < kMaxDatabaseDamage;
}

void PageSurvey::LoseLink(size_t tree, uint32_t page, uint32_t parent, uint32_t depth, const KeyRange& range,
                          std::string_view why, std::optional<size_t> place) {
    if (!KeepsDamage(tree))  // rule S6: its text is never told
        return Damage(tree, {parent ? parent : page, {}, 0, range}, true, place, page, depth);
    const std::string link =
        parent ? PageName(parent) + " links to " + PageName(page) + ", which " : "its root, " + PageName(page) + ", ";
    Damage(tree, {parent ? parent : page, link + std::string(why), 0, range}, true, place, page, depth);
}

void PageSurvey::Visit(size_t tree, uint32_t page, uint32_t parent, uint32_t depth, const KeyRange& range) {
    if (Stopped()) return;
    // Rule S1: the link to the page hides its rows.
    auto lose = [&](std::string_view why) { LoseLink(tree, page, parent, depth, range, why); };
    if (page == 0 || page > m_pages) return lose("lies past the end of the database");
    if (const auto decided = depth > 0 ? m_decided.find(page) : m_decided.end();  // rule S14
        decided != m_decided.end() && (decided->second.tree != tree || decided->second.parent != parent))
        return lose(decided->second.tree == tree       ? "is reached already"
                    : decided->second.tree == SIZE_MAX ? "does not read as a page of this b-tree"
                                                       : "is a page of " + m_trees[decided->second.tree].name + " (its rows fit that table)");
    const Use use = UseOf(page);
    const bool taken = depth > 0 ? !Untaken(page) : use != Use::kRoot;
    if (taken && (use == Use::kTree || use == Use::kRoot || use == Use::kWalkedRoot)) m_surveyed[tree].reachedTwice = true;
    if (depth > 0 && (use == Use::kRoot || use == Use::kWalkedRoot)) return lose("is the root of another b-tree");
    if (depth > 0 && (use == Use::kTree || use == Use::kRefused) && Contest(tree, page, parent, depth, range)) return;  // rule S14
    if (taken) {
        // Rule S19: a page of links that lead where another leads (a diamond) witnesses no key.
        if (use == Use::kTree && parent != 0) m_keysUnsure.insert(parent);
        return lose("is reached already");
    }
    if (depth > 0 && use == Use::kRefused) {  // read once (S14)
        // Rule S19: a leaf of this tree that another of its links refused fits this one.
        if (const auto refused = m_refused.find(page); refused != m_refused.end()) {
            const PageClaim& claim = refused->second.claim;
            if (claim.tree == tree && claim.shape.cells > 0 && range.Holds(claim.shape.low) && range.Holds(claim.shape.high))
                m_refusedFits.insert(page);
        }
        return lose("does not read as a page of this b-tree");
    }
    if (depth >= kMaxDepth) return lose("lies deeper than " + std::to_string(kMaxDepth) + " levels");  // rule S4
    const bool index = m_trees[tree].indexShaped;
    SurveyedTree& surveyed = m_surveyed[tree];
    if (m_shapesOnly && depth > 0 && depth == surveyed.leafDepth) {  // rule S12: a leaf, unread
        Take(tree, page, true);
        ++surveyed.unreadLeaves;
        return;
    }
    std::vector<uint8_t>& buffer = m_buffers[depth];
    if (!ReadPage(page, buffer)) return lose("cannot be read");
    const uint8_t type = buffer[BtreeHeaderOffset(page)];
    const bool leaf = type == (index ? kLeafIndex : kLeafTable);
    // Rule S16: every leaf at one depth (a survey of the shapes: that of the first leaf met).
    const uint32_t heldTo = m_shapesOnly ? surveyed.leafDepth : m_leafDepthOf[tree];
    if (depth > 0 && heldTo != 0 && leaf && depth != heldTo)
        return lose("is a leaf where the other leaves of this b-tree lie at depth " + std::to_string(heldTo));
    if (depth > 0 && heldTo != 0 && !leaf && depth >= heldTo)
        return lose("is an interior page where the leaves of this b-tree lie");
    if (m_shapesOnly && leaf) {  // rule S12: of a leaf, its cell count
        CountLeafCells(tree, page, CellCount(tree, page, type, range, buffer));
        if (surveyed.leafDepth == 0) surveyed.leafDepth = depth;
        Take(tree, page, true);
        if (depth == 0) SetUse(page, Use::kWalkedRoot);
        return;
    }
    if (leaf) {
        LeafShape shape;
        if (!CheckLeaf(tree, page, parent, type, range, buffer, shape)) {
            lose("does not read as a page of this b-tree");
        } else {
            ++surveyed.leavesAtDepth[depth];                     // rule S16
            if (depth > 0) m_depthShapes[depth - 1].Add(shape);  // rule S14: what the page over it holds
        }
    } else if (type != (index ? kInteriorIndex : kInteriorTable)) {
        lose("is no page of this b-tree (type " + std::to_string(type) + ")");
    } else {
        Take(tree, page, false);
        CheckInterior(tree, page, parent, type, depth, range, buffer);
    }
    if (depth == 0 && UseOf(page) == Use::kTree) SetUse(page, Use::kWalkedRoot);
}

OverflowChain PageSurvey::Chain() const { return OverflowChain(m_file, m_pageSize, m_usableSize, m_pages, m_stop); }

std::optional<RecordShape> PageSurvey::RecordShapeOf(const BtreeCell& cell, HeaderPages* read) {
    // Rule S2: a header that spills is read from its chain only as far as its own length, and
    // only from pages that no chain or header read took before.
    const auto spilled = SpilledRecordHeader(cell.local, cell.payloadSize);
    if (!spilled) return ReadRecordShape(cell.local, cell.payloadSize);
    OverflowChain::Point end;
    const auto header = Chain().Prefix(
        cell, *spilled,
        [&](uint32_t page) {
            if (UseOf(page) != Use::kUnseen) return false;
            SetUse(page, Use::kChainRead);
            read->pages.push_back(page);
            return true;
        },
        &end);
    read->end = end;
    return header ? ReadRecordShape(*header, cell.payloadSize) : std::nullopt;
}

bool PageSurvey::TakeOverflow(const BtreeCell& cell, const HeaderPages& read) {
    if (cell.overflow == 0) return true;
    std::vector<uint32_t> taken = read.pages;
    const bool whole = Chain().Walk(
        cell,
        [&](uint32_t page) {
            if (UseOf(page) != Use::kUnseen) return false;  // rule O2: a loop, or another's page
            SetUse(page, Use::kOverflow);
            taken.push_back(page);
            return true;
        },
        read.end);
    // Rule S2: the pages of a broken chain stay read, so that no other cell walks them again.
    for (uint32_t page : taken) SetUse(page, whole ? Use::kOverflow : Use::kChainRead);
    if (const auto past = std::find_if(taken.begin(), taken.end(), [&](uint32_t page) { return page > m_claimed; });
        whole && past != taken.end())
        NotePastClaim(*past);  // rule S9
    return whole;
}

uint32_t PageSurvey::CountLeafCells(size_t tree, uint32_t page, uint32_t count) {
    // At most as many as SQLite reads on one page: the total never grows past the cells the
    // file's bytes can hold.
    const uint32_t room = m_usableSize > BtreeHeaderOffset(page) + 8 ? (m_usableSize - BtreeHeaderOffset(page) - 8) / 6 : 0;
    m_surveyed[tree].leafCells += std::min(count, room);
    return std::min(count, room);
}

uint32_t PageSurvey::CellCount(size_t tree, uint32_t page, uint8_t type, const KeyRange& range,
                               std::span<const uint8_t> buffer, std::optional<SurveyDamage>* cut) {
    const BtreeCellCount count = CountStandingCells(buffer, page, type, m_usableSize, m_pages);
    if (count.written > count.kept) {  // rule S2: the cells past the room are none
        SurveyDamage damage{
            page, PageName(page) + " names " + std::to_string(count.written) + " cells, more than it holds",
            0, range};
        if (cut)
            *cut = std::move(damage);
        else
            Damage(tree, std::move(damage), sqlitefmt::IsInteriorPage(type));
    }
    if (count.past > 0)  // rule S15: they are its own
        Damage(tree,
               {page, PageName(page) + " counts " + Cells(count.written) + ", but " + std::to_string(count.past) +
                          " more stand whole past its count; they are read as its own",
                count.past, range},
               false);
    return count.Standing();
}

bool PageSurvey::CheckLeaf(size_t tree, uint32_t page, uint32_t parent, uint8_t type, const KeyRange& range,
                           std::span<const uint8_t> buffer, LeafShape& shape) {
    const bool table = type == kLeafTable;
    const uint32_t columns = m_trees[tree].columns;
    const uint32_t count = CellCount(tree, page, type, range, buffer);
    std::vector<BtreeCell>& cells = m_cells;
    cells.clear();
    m_headerPages.clear();
    m_leafHeaderPages.clear();
    std::vector<uint16_t> passedOver;  // by pointer index (fewer than 32768 fit a page)
    std::vector<uint16_t> misplaced;   // of them, those that read whole (rule S3)
    uint16_t index = 0;
    uint32_t read = 0, foreign = 0, widest = 0;
    std::optional<int64_t> last;
    ForEachBtreeCell(buffer, page, type, count, m_usableSize, m_pages, [&](const std::optional<BtreeCell>& cell) {
        if (Stopped()) return false;
        const uint16_t at = index++;
        HeaderPages header;
        const auto record = cell ? RecordShapeOf(*cell, &header) : std::nullopt;
        m_leafHeaderPages.insert(m_leafHeaderPages.end(), header.pages.begin(), header.pages.end());
        if (!record) {
            passedOver.push_back(at);
            return true;
        }
        ++read;
        if (table) shape.Add(cell->key, *record);
        if (table && (!range.Holds(cell->key) || (columns && record->columns > columns))) {  // rule S3
            ++foreign;
            passedOver.push_back(at);
            misplaced.push_back(at);
            return true;
        }
        if (table && last && cell->key <= *last) {
            passedOver.push_back(at);
            misplaced.push_back(at);
            return true;
        }
        if (table) last = cell->key;
        widest = std::max(widest, record->columns);
        cells.push_back(*cell);
        m_headerPages.push_back(std::move(header));
        return true;
    });
    if (Stopped()) return true;  // nothing of a stopped survey is used
    // Rule S3: nothing of it reads, or most of it is another b-tree's. Rule S14: a rowid table's
    // leaf is read no more, but for a tree it fits or as a lost leaf, its headers' pages with it.
    if (count > 0 && (read == 0 || foreign * 2 > read)) {
        // Rule S19: rows of the table's columns out of the link's range contradict a key above,
        // unless another link of the tree, whose range holds them, reaches the leaf too (the link
        // that reached it first was the bent one): told once the walk ends.
        const bool contradicts = table && shape.cells > 0 && (columns == 0 || shape.maxColumns <= columns);
        if (table && parent != 0 && !m_trees[tree].indexShaped && !m_shapesOnly) {
            SetUse(page, Use::kRefused);
            m_refused[page] = {{page, tree, parent, range, shape}, m_leafHeaderPages};
            m_refusedOrder.push_back(page);
            if (contradicts) m_refusedAbove.emplace_back(page, m_path);
        } else if (contradicts) {
            KeysUnsureOnPath();
        }
        return false;
    }
    const uint32_t counted = CountLeafCells(tree, page, count);
    Take(tree, page, true);
    m_surveyed[tree].widestRecord = std::max(m_surveyed[tree].widestRecord, widest);
    for (size_t c = 0; c < cells.size(); ++c)
        if (cells[c].overflow != 0 && !TakeOverflow(cells[c], m_headerPages[c])) passedOver.push_back(cells[c].pointer);
    std::sort(passedOver.begin(), passedOver.end());
    const size_t unreadable = passedOver.size() - misplaced.size(), outOfPlace = misplaced.size();
    if (outOfPlace) KeysUnsureOnPath();  // rule S19
    if (table)
        m_surveyed[tree].leaves.push_back(
            {page, range,
             cells.empty() ? std::nullopt : std::optional<KeySpan>({cells.front().key, cells.back().key}),
             std::move(passedOver), std::move(misplaced), parent, shape, counted});
    auto of = [&](size_t n) {
        return std::to_string(n) + " of the " + std::to_string(count) + " cells of " + PageName(page);
    };
    if (unreadable)
        Damage(tree, {page, of(unreadable) + " cannot be read", uint32_t(unreadable), range}, false);
    if (outOfPlace)
        Damage(tree,
               {page,
                of(outOfPlace) +
                    " read whole, but their keys lie outside the range its link gives or do not rise",
                uint32_t(outOfPlace), range},
               false);
    return true;
}

void PageSurvey::CheckInterior(size_t tree, uint32_t page, uint32_t parent, uint8_t type, uint32_t depth,
                               const KeyRange& range, std::span<const uint8_t> buffer) {
    const bool table = type == kInteriorTable;
    std::optional<SurveyDamage> cut;
    const uint32_t count = CellCount(tree, page, type, range, buffer, &cut);
    // A child to visit, or (lost) keys whose cells cannot be read, hiding their children: the
    // damage is told when the walk comes to them, so that its place in the walk is theirs.
    struct Child {
        uint32_t page;
        KeyRange range;
        bool lost = false;
        uint32_t linked = 0;  // lost: the page the one cell of the run links to (its key unsure)
    };
    std::vector<Child> children;
    children.reserve(count + 1);
    if (!table) m_surveyed[tree].interiorCells += count;
    std::optional<int64_t> before = range.after;  // the key of the last cell read
    uint32_t beforeBy = range.afterBy;             // the page whose key it is (rule S19)
    std::optional<KeyRange> lostRun;               // keys whose cells cannot be read, hiding their children
    uint32_t runCells = 0, runLinked = 0;          // its cells; the page its one cell links to (rule S19)
    // Rule S3: the lowest key of the run's cells that read but do not rise: the key before them or
    // theirs may be the bent one, so the next link's range starts after the lower of the two.
    std::optional<int64_t> disputed;
    auto after = [&]() {
        const std::optional<int64_t> low = disputed && (!before || *disputed < *before) ? disputed : before;
        disputed.reset();
        return low;
    };
    bool readsWhole = !cut;                        // rule S19: every cell reads, the count within the room
    auto endLostRun = [&](std::optional<int64_t> upTo, uint32_t upToBy) {
        if (!lostRun) return;
        children.push_back({0, {lostRun->after, upTo, lostRun->afterBy, upToBy}, true, runCells == 1 ? runLinked : 0});
        lostRun.reset();
        runCells = runLinked = 0;
    };
    ForEachBtreeCell(buffer, page, type, count, m_usableSize, m_pages, [&](const std::optional<BtreeCell>& cell) {
        if (Stopped()) return false;
        bool whole = cell.has_value();
        if (whole && table) whole = range.Holds(cell->key) && (!before || cell->key > *before);  // rule S3
        // Rule S12: a survey of the shapes reads no index record, only the pages its chain takes.
        HeaderPages header;
        if (whole && !table) whole = (m_shapesOnly || RecordShapeOf(*cell, &header).has_value()) && TakeOverflow(*cell, header);
        if (!whole) {
            if (!lostRun) lostRun = KeyRange{before, std::nullopt, beforeBy, 0};
            // Rule S19: a table cell that reads but whose key does not fit still links to its page.
            ++runCells;
            runLinked = cell && table && cell->child >= 1 && cell->child <= m_pages ? cell->child : 0;
            if (runLinked && range.Holds(cell->key) && (!disputed || cell->key < *disputed)) disputed = cell->key;
            return true;
        }
        // Rule S19: a key witnesses only where its cell does: a torn cell reads child 0 (its key 0).
        const uint32_t keyBy = cell->child >= 1 && cell->child <= m_pages ? page : 0;
        if (table) endLostRun(cell->key, keyBy);
        children.push_back({cell->child, table ? KeyRange{after(), cell->key, beforeBy, keyBy} : KeyRange{}});
        if (table) {
            before = cell->key;
            beforeBy = keyBy;
        }
        return true;
    });
    if (Stopped()) return;
    readsWhole = readsWhole && !lostRun &&
                 std::none_of(children.begin(), children.end(), [](const Child& c) { return c.lost; });
    endLostRun(range.upTo, range.upToBy);
    const uint32_t rightmost = ByteReader(buffer, BtreeHeaderOffset(page) + 8).U32().value_or(0);
    children.push_back({rightmost, table ? KeyRange{after(), range.upTo, beforeBy, range.upToBy} : KeyRange{}});
    // Rule S19: a key out of its page's range may be the page's or one above; a page that does not
    // read whole witnesses none.
    if (!readsWhole) {
        m_keysUnsure.insert(page);
        KeysUnsureOnPath();
    }
    m_depthShapes[depth] = {};
    const size_t refusedFrom = m_refusedOrder.size(), leavesFrom = m_surveyed[tree].leaves.size();
    m_path.push_back(page);
    for (const Child& child : children) {
        if (!child.lost) {
            Visit(tree, child.page, page, depth + 1, child.range);
            continue;
        }
        Damage(tree,
               {page, "cells of " + PageName(page) + " cannot be read, and the pages they link to are lost",
                0, child.range},
               true, std::nullopt, child.linked, child.linked ? depth + 1 : 0, child.linked != 0);
    }
    m_path.pop_back();
    // Rule S19: a page under which every leaf was refused as another's, none read, is no page of
    // this b-tree's: its keys witness nothing, and the link to it is the one lost.
    if (table && m_surveyed[tree].leaves.size() == leavesFrom && m_refusedOrder.size() > refusedFrom) {
        m_keysUnsure.insert(page);
        m_foreignInterior.insert(page);
    }
    if (cut)
        Damage(tree, std::move(*cut),
               true);  // rule S2: what the cells past the room linked to lies after the rest
    if (!table || m_trees[tree].indexShaped || m_shapesOnly) return;
    // Rule S14: what the leaves under it hold, should another table's link reach it; those it
    // refused are counted in when it is settled.
    m_interiorClaims.push_back({{page, tree, parent, range, m_depthShapes[depth]}, refusedFrom, m_refusedOrder.size()});
    if (depth > 0) m_depthShapes[depth - 1].Add(m_depthShapes[depth]);
}

std::string IndexEntriesNote(uint64_t entries, std::string_view table, uint64_t rows) {
    return "lists " + std::to_string(entries) + " entries, but its table " + std::string(table) + " holds " +
           std::to_string(rows) + " rows: no read takes the table's rows from it";
}

void PageSurvey::CompareIndexEntries() {
    for (size_t t = 0; t < m_trees.size() && !Stopped(); ++t) {
        if (m_trees[t].entriesOf < 0 || m_groupOf[t] != t) continue;
        const SurveyedTree& index = m_surveyed[t];
        const SurveyedTree& table = PagesOf(size_t(m_trees[t].entriesOf));
        if (index.lostPages || table.lostPages || !index.damage.empty() || !table.damage.empty()) continue;
        if (index.unreadLeaves || table.unreadLeaves) continue;  // rule S12: their cells are not counted
        // The rows of a table WITHOUT ROWID are the entries of its own index b-tree.
        const uint64_t entries = index.leafCells + index.interiorCells;
        const uint64_t rows = table.leafCells + (m_trees[size_t(m_trees[t].entriesOf)].indexShaped ? table.interiorCells : 0);
        if (entries == rows) continue;
        m_surveyed[t].entriesDisagree = true;
        Damage(t, {m_trees[t].root, IndexEntriesNote(entries, m_trees[size_t(m_trees[t].entriesOf)].name, rows), 0, {}},
               false);
    }
}

void PageSurvey::CountIndexEntries() {
    // Of each rowid table's indexes that list every row, undamaged, the one of the fewest leaves;
    // none where one's entries are all counted already (its root is its one leaf).
    std::unordered_map<int32_t, size_t> fewest;  // by table
    std::unordered_set<int32_t> counted;
    for (size_t t = 0; t < m_trees.size(); ++t) {
        const int32_t table = m_trees[t].entriesOf;
        const SurveyedTree& index = m_surveyed[t];
        if (table < 0 || m_groupOf[t] != t || index.lostPages || !index.damage.empty() || m_trees[size_t(table)].indexShaped)
            continue;
        if (index.unreadLeaves == 0) counted.insert(table);
        const auto [it, first] = fewest.try_emplace(table, t);
        if (!first && index.leafPages.size() < m_surveyed[it->second].leafPages.size()) it->second = t;
    }
    for (const auto& [table, t] : fewest) {
        if (counted.count(table)) continue;
        SurveyedTree& index = m_surveyed[t];
        index.leafCells = 0;
        std::vector<uint8_t>& buffer = m_buffers[0];
        for (uint32_t page : index.leafPages) {
            if (Stopped()) return;
            if (!ReadPage(page, buffer) || buffer[BtreeHeaderOffset(page)] != kLeafIndex) {
                Damage(t, {page, PageName(page) + " is no leaf of this b-tree", 0, {}}, true);
                break;
            }
            CountLeafCells(t, page, CellCount(t, page, kLeafIndex, {}, buffer));
        }
        index.unreadLeaves = 0;
    }
}

void PageSurvey::MarkLeavesOfLostTrunks() {
    std::vector<uint8_t> trunk;
    std::vector<uint32_t> leaves;
    for (uint32_t page : m_lostTrunks) {
        if (Stopped()) return;
        if (!ReadPage(page, trunk)) continue;
        ByteReader r(std::span<const uint8_t>(trunk).first(m_usableSize), 4);
        const uint32_t count = r.U32().value_or(0);
        leaves.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t leaf = r.U32().value_or(0);
            // Rule S7: a page a b-tree or overflow chain reaches is on no free list.
            if (leaf < 2 || leaf > m_pages || leaf == page || (!Untaken(leaf) && UseOf(leaf) != Use::kFree))
                break;
            leaves.push_back(leaf);
        }
        if (leaves.size() != count) continue;
        // A leaf in a hole of the file reads as zeros and is never taken for a lost leaf: only
        // pages that hold data are marked, so the marks follow the file's data.
        for (uint32_t leaf : leaves)
            if (m_use.HoldsData(leaf)) SetUse(leaf, Use::kFree);
    }
}

void PageSurvey::FindLostPages() {
    // Only pages of the file's data can read as b-tree pages: the others are zeros (rule S5);
    // those past the header's count only when the b-trees reach past it (rule S9).
    std::array<uint8_t, sqlitefmt::kInteriorHeaderSize> head{};
    const uint32_t last = m_pastClaim != 0 ? m_pages : m_claimed;
    for (const PageRun& run : m_use.Runs()) {
        for (uint64_t at = std::max<uint32_t>(run.first, 2); at <= std::min(run.last, last) && !Stopped(); ++at) {
            const auto page = static_cast<uint32_t>(at);
            if (!Untaken(page) || !ReadDatabasePage(m_file, m_pageSize, page, head)) continue;
            const uint8_t type = head[0];
            if (!sqlitefmt::IsLeafPage(type) && !sqlitefmt::IsInteriorPage(type)) {
                ByteReader r(head);
                const uint32_t next = r.U32().value_or(0), count = r.U32().value_or(0);
                if (next <= m_pages && count >= 1 && count <= MaxTrunkLeaves()) m_lostTrunks.push_back(page);  // rule S7
                continue;
            }
            // Rule S5: a page that reads as a b-tree page (its cells fit it) belongs to no b-tree.
            const BtreeCellCount cells = CountBtreeCells(head, page, type, m_usableSize);
            if (cells.written > cells.kept) continue;
            m_damaged = true;
            if (type == kLeafTable) m_lostLeaves.push_back(page);
            if (type == kInteriorTable) m_lostInteriors.push_back(page);
        }
    }
}
