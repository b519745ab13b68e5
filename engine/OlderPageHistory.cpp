#include "OlderPageHistory.h"

#include "DatabasePage.h"
#include "EngineLog.h"
#include "Fnv1a.h"
#include "LiveCellMap.h"
#include "OlderPageVersions.h"
#include "RawFile.h"
#include "SqliteRecordFormat.h"
#include "WalLog.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t kMaxDepth = 40;  // SQLite's own b-trees stay below 20 levels
// The walks of all states together meet at most this many times the database's pages: a log
// whose every commit reshapes its trees keeps the last state walked for the rest.
constexpr uint64_t kWalksPerDatabase = 64;

// The pages of one state of the database: the log's image where the state has one, else the
// copy's own page.
class StatePages {
public:
    StatePages(const RawFile& database, const RawFile& log, uint32_t pageSize)
        : m_database(database), m_log(log), m_pageSize(pageSize), m_databasePages(database.Size() / pageSize) {}

    void Set(uint32_t page, uint64_t imageOffset) {
        m_fromLog[page] = imageOffset;
        m_pages = std::max<uint64_t>(m_pages, page);
    }
    uint32_t PageSize() const { return m_pageSize; }
    // The pages of the state: the database's and those past it that the log holds.
    uint32_t Pages() const { return uint32_t(std::min<uint64_t>(m_pages, UINT32_MAX)); }

    bool Read(uint32_t page, std::span<uint8_t> out) const {
        if (const auto it = m_fromLog.find(page); it != m_fromLog.end()) return m_log.ReadAt(it->second, out);
        if (page == 0 || page > m_databasePages) return false;
        return m_database.ReadAt(uint64_t{page - 1} * m_pageSize, out);
    }
    uint8_t Type(uint32_t page) const {
        std::array<uint8_t, 1> type{};
        const uint32_t at = BtreeHeaderOffset(page);
        if (const auto it = m_fromLog.find(page); it != m_fromLog.end()) return m_log.ReadAt(it->second + at, type) ? type[0] : 0;
        if (page == 0 || page > m_databasePages) return 0;
        return m_database.ReadAt(uint64_t{page - 1} * m_pageSize + at, type) ? type[0] : 0;
    }

private:
    const RawFile& m_database;
    const RawFile& m_log;
    uint32_t m_pageSize;
    uint64_t m_databasePages;
    uint64_t m_pages = m_databasePages;
    std::unordered_map<uint32_t, uint64_t> m_fromLog;
};

// Which table held each table-leaf page in one state (rule V4).
struct TableLeaves {
    std::unordered_map<uint32_t, uint32_t> owner;  // leaf page -> root page of its table
    std::unordered_set<uint32_t> interiors;

    uint32_t OwnerOf(uint32_t page) const {
        const auto it = owner.find(page);
        return it == owner.end() ? 0 : it->second;
    }
};

class TableWalk {
public:
    TableWalk(const StatePages& pages, uint32_t usableSize) : m_pages(pages), m_usableSize(usableSize) {}

    TableLeaves Run(std::span<const uint32_t> roots) {
        m_out = {};
        m_visited.clear();
        for (uint32_t root : roots) {
            if (root != 0 && m_visited.insert(root).second) From(root, root, 0);
        }
        m_walked += m_visited.size();
        return std::move(m_out);
    }
    // The pages met by every walk so far.
    uint64_t Walked() const { return m_walked; }

private:
    void From(uint32_t root, uint32_t page, uint32_t depth) {
        std::vector<uint8_t> image(m_pages.PageSize());
        if (!m_pages.Read(page, image)) return;
        const uint8_t type = image[BtreeHeaderOffset(page)];
        if (type == sqlitefmt::kLeafTable) {
            m_out.owner.emplace(page, root);
            return;
        }
        if (type != sqlitefmt::kInteriorTable) return;
        m_out.interiors.insert(page);
        const std::vector<ChildPage> children = InteriorChildren(image, page, m_usableSize, m_pages.Pages(), nullptr);
        if (children.empty()) return;
        // A table's leaves all stand at one depth: the first child tells what its siblings are.
        const bool leaves = m_pages.Type(children.front().page) == sqlitefmt::kLeafTable;
        for (const ChildPage& c : children) {
            if (c.page == 0 || !m_visited.insert(c.page).second) continue;
            if (leaves) m_out.owner.emplace(c.page, root);
            else if (depth + 1 < kMaxDepth) From(root, c.page, depth + 1);
        }
    }

    const StatePages& m_pages;
    uint32_t m_usableSize;
    TableLeaves m_out;
    std::unordered_set<uint32_t> m_visited;
    uint64_t m_walked = 0;
};

// Writes the kept versions: table-leaf images only, each identical image once per page (by its
// hash), none equal to the page the fold leaves, and no more than rule V6 allows.
class VersionKeeper {
public:
    VersionKeeper(std::filesystem::path path, uint32_t pageSize, std::function<bool(uint32_t, std::span<uint8_t>)> folded)
        : m_path(std::move(path)), m_pageSize(pageSize), m_folded(std::move(folded)), m_image(pageSize) {}

    std::span<uint8_t> Image() { return m_image; }

    // The image in Image() as a version of the page.
    void Keep(uint32_t page, uint32_t owner) {
        if (m_image[BtreeHeaderOffset(page)] != sqlitefmt::kLeafTable) return;
        auto [found, first] = m_pages.try_emplace(page);
        PageVersions& versions = found->second;
        if (first) {
            std::vector<uint8_t> folded(m_pageSize);
            if (m_folded(page, folded)) versions.hashes.insert(Fnv1a(folded));
        }
        // Rule V6: past the bounds, images are not even told apart.
        if (versions.kept == kMaxOlderVersionsPerPage || m_keptBytes + m_pageSize > kMaxOlderVersionBytes) {
            ++m_passedOver;
            return;
        }
        if (!versions.hashes.insert(Fnv1a(m_image)).second) return;
        if (!m_open && !(m_open = m_writer.Create(m_path, m_pageSize))) return;
        m_writer.Add(page, owner, m_image);
        ++versions.kept;
        m_keptBytes += m_pageSize;
    }

    size_t Finish() {
        if (m_passedOver > 0) {
            EngineLog(m_path.filename().string() + ": " +
                      std::to_string(m_passedOver) + " more table-leaf images of its pages are passed over (at most " +
                      std::to_string(kMaxOlderVersionsPerPage) + " versions of a page and " +
                      std::to_string(kMaxOlderVersionBytes) + " bytes in all are kept)");
        }
        if (!m_open) return 0;
        if (!m_writer.Finish()) {
            std::error_code ec;
            std::filesystem::remove(m_path, ec);
            return 0;
        }
        return m_writer.Count();
    }

private:
    struct PageVersions {
        std::unordered_set<uint64_t> hashes;  // of the images kept and of the page the fold leaves
        uint32_t kept = 0;
    };

    std::filesystem::path m_path;
    uint32_t m_pageSize;
    std::function<bool(uint32_t, std::span<uint8_t>)> m_folded;
    std::vector<uint8_t> m_image;
    std::unordered_map<uint32_t, PageVersions> m_pages;
    uint64_t m_keptBytes = 0;
    uint64_t m_passedOver = 0;
    OlderPageVersionWriter m_writer;
    bool m_open = false;
};

// Rules V4, V5: the tables' leaves before the log, and the table that held each frame's page.
struct Owners {
    TableLeaves before;
    std::vector<uint32_t> frames;  // by frame, the root page of its table; 0: none known
};

Owners FindOwners(const WalLog& wal, StatePages& state, uint32_t usableSize, uint64_t dataPages,
                  std::span<const uint32_t> tableRoots) {
    TableWalk walk(state, usableSize);
    Owners owners{walk.Run(tableRoots), std::vector<uint32_t>(wal.frames.size(), 0)};
    TableLeaves now = owners.before;
    const uint64_t walkBudget = kWalksPerDatabase * (dataPages + 1024);
    size_t i = 0;
    while (i < wal.frames.size() && wal.frames[i].state == WalFrameState::Applied) {
        size_t last = i;  // the commit frame that ends this transaction
        while (last + 1 < wal.frames.size() && wal.frames[last].commitSize == 0 &&
               wal.frames[last + 1].state == WalFrameState::Applied) {
            ++last;
        }
        bool structure = false;
        for (size_t k = i; k <= last; ++k) {
            state.Set(wal.frames[k].page, wal.frames[k].imageOffset);
            structure |= now.interiors.count(wal.frames[k].page) > 0 || wal.frames[k].pageType == sqlitefmt::kInteriorTable;
        }
        if (structure && walk.Walked() < walkBudget) now = walk.Run(tableRoots);
        for (size_t k = i; k <= last; ++k) owners.frames[k] = now.OwnerOf(wal.frames[k].page);
        i = last + 1;
    }
    for (; i < wal.frames.size(); ++i) {  // rule V5
        const WalFrame& f = wal.frames[i];
        const bool laterState = f.state == WalFrameState::Uncommitted || f.currentRound;
        owners.frames[i] = (laterState ? now : owners.before).OwnerOf(f.page);
    }
    return owners;
}

}  // namespace

size_t KeepOlderPageVersions(const std::filesystem::path& database, const std::filesystem::path& log,
                             std::span<const uint32_t> tableRoots, const WalLog* read) {
    RawFile databaseFile, logFile;
    if (!databaseFile.Open(database.string()) || !logFile.Open(log.string())) return 0;
    const auto header = ReadDatabaseHeader(databaseFile);
    if (!header) return 0;
    const uint32_t pageSize = header->pageSize;
    std::optional<WalLog> readHere;
    if (!read) read = &readHere.emplace(ReadWalLog(logFile, pageSize));
    if (read->pageSize != pageSize) return 0;  // rule W1: not the database's page size
    const WalLog& wal = *read;
    if (wal.frames.empty()) return 0;
    const auto databasePages = static_cast<uint32_t>(std::min<uint64_t>(databaseFile.Size() / pageSize, UINT32_MAX));
    const uint32_t foldedPages = wal.commits ? wal.databasePages : databasePages;
    std::unordered_map<uint32_t, size_t> lastApplied;  // page -> its frame that the fold leaves
    for (size_t i = 0; i < wal.frames.size(); ++i)
        if (wal.frames[i].state == WalFrameState::Applied) lastApplied[wal.frames[i].page] = i;

    // The copy's pages that hold data: those of its holes read as zeros, no table leaf.
    const std::vector<PageRun> runs = DatabaseDataRuns(databaseFile, pageSize, databasePages);
    StatePages state(databaseFile, logFile, pageSize);
    const Owners owners = FindOwners(wal, state, header->usableSize, PagesIn(runs), tableRoots);

    // The page the fold leaves: the last applied frame, else the copy's own page.
    auto folded = [&](uint32_t page, std::span<uint8_t> out) {
        if (page > foldedPages) return false;
        if (const auto it = lastApplied.find(page); it != lastApplied.end())
            return logFile.ReadAt(wal.frames[it->second].imageOffset, out);
        return page <= databasePages && databaseFile.ReadAt(uint64_t{page - 1} * pageSize, out);
    };
    VersionKeeper keeper(OlderPagesPath(database), pageSize, folded);
    ForEachPageIn(runs, [&](uint32_t page) {  // rule V1
        const bool replaced = lastApplied.count(page) || page > foldedPages;
        if (replaced && databaseFile.ReadAt(uint64_t{page - 1} * pageSize, keeper.Image()))
            keeper.Keep(page, owners.before.OwnerOf(page));
        return true;
    });
    for (size_t k = 0; k < wal.frames.size(); ++k) {  // rules V2, V3
        const WalFrame& f = wal.frames[k];
        if (f.pageType != sqlitefmt::kLeafTable) continue;
        const bool leftByFold = f.state == WalFrameState::Applied && lastApplied[f.page] == k && f.page <= foldedPages;
        if (!leftByFold && logFile.ReadAt(f.imageOffset, keeper.Image())) keeper.Keep(f.page, owners.frames[k]);
    }
    return keeper.Finish();
}
