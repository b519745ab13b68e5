// The carver on hand-written page images: bytes of cells written into pages appended to a small
// database, with helpers that damage them (free-block headers, cell counts, b-tree pointers).
#include "AffinityCarver.h"
#include "CHandles.h"
#include "CarverTestDb.h"
#include "TempDir.h"
#include "LiveCellMap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

constexpr uint32_t kPage = 1024;

struct Carved {
    uint32_t page = 0;
    int64_t rowid = 0;
    bool truncated = false;
    std::vector<uint32_t> kinds, sizes;
    std::vector<CarvedValue> values;
};

class PageFile {
public:
    explicit PageFile(const std::string& schema) {
        m_path = (m_dir / "t.db").string();
        auto db = carvertest::CreateDatabase(m_path, kPage);
        carvertest::Exec(db.get(), schema);
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT name, rootpage FROM sqlite_master", -1, &raw, nullptr);
        const SqliteStmt st(raw);
        while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            m_roots[reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))] =
                static_cast<uint32_t>(sqlite3_column_int(st.get(), 1));
        }
    }
    // Appends the page images; returns the number of the first.
    uint32_t Append(const std::vector<std::vector<uint8_t>>& pages) {
        const auto first = static_cast<uint32_t>(std::filesystem::file_size(m_path) / kPage + 1);
        std::ofstream out(m_path, std::ios::binary | std::ios::app);
        for (const auto& p : pages) out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
        return first;
    }
    // Replaces an existing page with the image.
    void Write(uint32_t pageNo, const std::vector<uint8_t>& page) {
        std::fstream out(m_path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff{pageNo - 1} * kPage);
        out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
    }
    // The root page of a table or index of the schema; 0 when it has none.
    uint32_t RootPage(const std::string& name) const {
        const auto it = m_roots.find(name);
        return it == m_roots.end() ? 0 : it->second;
    }
    const std::string& Path() const { return m_path; }

private:
    TempDir m_dir{"carver-pages"};
    std::string m_path;
    std::map<std::string, uint32_t> m_roots;
};

std::vector<Carved> CarveAll(const std::string& path, const std::string& table, IParserOwner& owner,
                             AffinityCarver::Acceptance acceptance = AffinityCarver::Acceptance::Everything) {
    std::vector<Carved> out;
    AffinityCarver carver(&owner, acceptance, [&](const AffinityCarver&, const CarvedRecord& r, int64_t rowid) {
        out.push_back({r.nPage, rowid, r.bTruncated != 0, r.pKinds, r.pSizes, r.pValues});
    });
    EXPECT_TRUE(carver.OpenDatabase(path, false));
    carver.BuildLiveCellMap();
    EXPECT_TRUE(carver.ScanTable(table));
    return out;
}

// A page that rejects every candidate (0x0A is the reserved serial type 10) except where cells lie.
std::vector<uint8_t> BlankPage() { return std::vector<uint8_t>(kPage, 0x0A); }

void Put(std::vector<uint8_t>& page, size_t at, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
}
void PutU16(std::vector<uint8_t>& page, size_t at, uint16_t v) { Put(page, at, {uint8_t(v >> 8), uint8_t(v)}); }
void PutU32(std::vector<uint8_t>& page, size_t at, uint32_t v) {
    Put(page, at, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
struct PlacedCell {
    uint16_t at;
    std::vector<uint8_t> bytes;
};
// Writes an interior page's header (type 2 or 5, cell count, content start, right-most child),
// its cell-pointer array and its cells into the page.
void WriteInterior(std::vector<uint8_t>& page, uint8_t type, const std::vector<PlacedCell>& cells, uint32_t right) {
    std::fill(page.begin(), page.begin() + 12, 0);
    page[0] = type;
    PutU16(page, 3, uint16_t(cells.size()));
    uint16_t contentStart = uint16_t(kPage);
    for (size_t i = 0; i < cells.size(); ++i) {
        PutU16(page, 12 + 2 * i, cells[i].at);
        Put(page, cells[i].at, cells[i].bytes);
        contentStart = std::min(contentStart, cells[i].at);
    }
    PutU16(page, 5, contentStart);
    PutU32(page, 8, right);
}
// Overwrites a cell's first 4 bytes as SQLite does when it frees the cell.
void FreeblockHeader(std::vector<uint8_t>& page, size_t cell) { Put(page, cell, {0x00, 0x00, 0x00, 0x20}); }

std::vector<uint8_t> Be(uint64_t v, int n) {
    std::vector<uint8_t> out;
    for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// A table-leaf cell of t(id INTEGER PRIMARY KEY, v, w) with rowid 77, the given serial type and
// body for v, and w = 'w'.
std::vector<uint8_t> Cell(const std::vector<uint8_t>& vType, const std::vector<uint8_t>& vBody) {
    std::vector<uint8_t> header{0x00};
    header.insert(header.end(), vType.begin(), vType.end());
    header.push_back(0x0F);
    header.insert(header.begin(), uint8_t(header.size() + 1));
    std::vector<uint8_t> body = vBody;
    body.push_back('w');
    std::vector<uint8_t> cell{uint8_t(header.size() + body.size()), 77};
    cell.insert(cell.end(), header.begin(), header.end());
    cell.insert(cell.end(), body.begin(), body.end());
    return cell;
}

}  // namespace

TEST(CarverPages, ValueKindsFromHandWrittenCells) {
    struct Case {
        const char* what;
        std::vector<uint8_t> type, body;
        bool freeblock;
        bool found;
        uint32_t kind;
        int32_t i32;
        int64_t i64;
        std::string text;
        uint32_t size;
        int64_t rowid;
    };
    const auto real = [](double d) { return Be(std::bit_cast<uint64_t>(d), 8); };
    const Case cases[] = {
        {"int8 -2", {1}, {0xFE}, false, true, 4, -2, 4294967294, "", 1, 77},
        {"int16 -2", {2}, {0xFF, 0xFE}, false, true, 5, -2, 4294967294, "", 2, 77},
        {"int24 -2", {3}, {0xFF, 0xFF, 0xFE}, false, true, 6, -2, 4294967294, "", 3, 77},
        {"int32 -2", {4}, Be(0xFFFFFFFE, 4), false, true, 7, -2, 4294967294, "", 4, 77},
        {"int48 -2", {5}, Be(0xFFFFFFFFFFFE, 6), false, true, 8, -2, -2, "", 6, 77},
        {"int64 2^40", {6}, Be(uint64_t{1} << 40, 8), false, true, 9, 0, int64_t{1} << 40, "", 8, 77},
        {"constant 0", {8}, {}, false, true, 2, 0, 0, "", 0, 77},
        {"constant 1", {9}, {}, false, true, 3, 1, 1, "", 0, 77},
        {"real 1.9", {7}, real(1.9), false, true, 10, 1, 1, "", 8, 77},
        {"real -1.9", {7}, real(-1.9), false, true, 10, -1, -1, "", 8, 77},
        {"real NaN", {7}, real(std::nan("")), false, false, 0, 0, 0, "", 0, 0},
        {"real infinity", {7}, real(INFINITY), false, false, 0, 0, 0, "", 0, 0},
        {"real 1e300", {7}, real(1e300), false, false, 0, 0, 0, "", 0, 0},
        {"text with a NUL", {21}, {'a', 'b', 0, 'c'}, false, true, 12, 0, 0, "ab", 4, 77},
        {"blob", {16}, {0x00, 0x01}, false, true, 11, 0, 0, std::string("\0\1", 2), 2, 77},
        {"serial type 10", {10}, {}, false, false, 0, 0, 0, "", 0, 0},
        {"serial type 11", {11}, {}, false, false, 0, 0, 0, "", 0, 0},
        {"free-block header over the prefix", {25}, {'v', 'i', 'c', 't', 'i', 'm'}, true, true, 12, 0, 0, "victim", 6, 0},
        {"two-byte serial type", {0x81, 0x0F}, std::vector<uint8_t>(65, 'x'), false, true, 12, 0, 0, std::string(65, 'x'), 65, 77},
    };
    for (const auto& c : cases) {
        PageFile file("CREATE TABLE t(id INTEGER PRIMARY KEY, v, w);");
        auto page = BlankPage();
        constexpr size_t kAt = 600;
        Put(page, kAt, Cell(c.type, c.body));
        if (c.freeblock) FreeblockHeader(page, kAt);
        IParserOwner owner;
        const uint32_t pageNo = file.Append({page});
        std::vector<Carved> hits;
        for (auto& r : CarveAll(file.Path(), "t", owner)) {
            // Other offsets inside the cell may parse too; the cell's own record ends with w = 'w'.
            if (r.page == pageNo && r.kinds[2] == 12 && r.values[2].bytes == "w" && r.kinds[1] == c.kind &&
                r.sizes[1] == c.size)
                hits.push_back(r);
        }
        if (!c.found) {
            EXPECT_TRUE(hits.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(hits.size(), 1u) << c.what;
        const Carved& r = hits[0];
        EXPECT_EQ(r.kinds[0], 0u) << c.what << ": the key column has kind 0";
        EXPECT_EQ(r.values[0].cell, 0u) << c.what;
        EXPECT_EQ(r.rowid, c.rowid) << c.what;
        if (c.kind == 11 || c.kind == 12) {
            EXPECT_EQ(r.values[1].bytes, c.text) << c.what;
        } else {
            EXPECT_EQ(r.values[1].Int32(), c.i32) << c.what;
            EXPECT_EQ(r.values[1].Int64(), c.i64) << c.what;
        }
    }
}

TEST(CarverPages, DamagedLeafPagesAreBoundedAndReported) {
    struct Case {
        const char* what;
        uint16_t count;
        std::vector<uint16_t> pointers;
        CarveProblemCode code;
        uint32_t offset;
        CellRanges ranges;
    };
    const Case cases[] = {
        {"cell count past the pointer room", 0xFFFF, {}, CarveProblemCode::CellCountTooLarge, 3, {{0, kPage}}},
        {"pointer into the pointer array", 2, {900, 9}, CarveProblemCode::CellPointerOutsidePage, 10, {{0, 12}, {900, 906}}},
        {"pointer past the page", 2, {900, 2000}, CarveProblemCode::CellPointerOutsidePage, 10, {{0, 12}, {900, 906}}},
        {"cell runs off the page", 2, {900, 1023}, CarveProblemCode::CellUnreadable, 1023, {{0, 12}, {900, 906}}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> page(kPage, 0);
        page[0] = 13;
        PutU16(page, 3, c.count);
        for (size_t i = 0; i < c.pointers.size(); ++i) PutU16(page, 8 + 2 * i, c.pointers[i]);
        Put(page, 900, {0x04, 0x01, 0x02, 0x00, 0x09, 0x09});  // payload 4, rowid 1
        page[1023] = 0x85;                                       // a varint that never ends
        std::vector<CarveProblem> problems;
        const CellRanges ranges = LiveCellRanges(page, 7, kPage, 16, &problems);
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_EQ(problems[0].code, c.code) << c.what;
        EXPECT_EQ(problems[0].page, 7u) << c.what;
        EXPECT_EQ(problems[0].offset, c.offset) << c.what;
        EXPECT_EQ(ranges, c.ranges) << c.what;
    }
}

TEST(CarverPages, BtreeWalkEndsOnCyclesAndKeepsSoundLeaves) {
    PageFile file("CREATE TABLE t(id INTEGER PRIMARY KEY, v, w);");
    const auto base = static_cast<uint32_t>(std::filesystem::file_size(file.Path()) / kPage + 1);
    const uint32_t top = base, mid = base + 1, leafA = base + 2, leafB = base + 3;
    auto interior = [](std::vector<uint32_t> children, uint32_t right) {
        std::vector<uint8_t> p(kPage, 0);
        std::vector<PlacedCell> cells;
        for (size_t i = 0; i < children.size(); ++i) cells.push_back({uint16_t(900 + 8 * i), Be(children[i], 4)});
        WriteInterior(p, 5, cells, right);
        return p;
    };
    std::vector<uint8_t> leaf(kPage, 0);
    leaf[0] = 13;
    // top -> [mid, 999999 (past the file)] right leafB; mid -> [leafA] right top (a cycle).
    file.Append({interior({mid, 999999}, leafB), interior({leafA}, top), leaf, leaf});

    IParserOwner owner;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything, nullptr);
    ASSERT_TRUE(carver.OpenDatabase(file.Path(), false));
    std::vector<uint64_t> leaves;
    EXPECT_TRUE(carver.CollectLeafPages(top, leaves));
    EXPECT_EQ(leaves, (std::vector<uint64_t>{leafA, leafB})) << "sound leaves in tree order";
    const auto& problems = carver.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].code, CarveProblemCode::BtreeCycle);
    EXPECT_EQ(problems[0].page, mid);
    EXPECT_EQ(problems[0].offset, 8u) << "the right-most child pointer";
    EXPECT_EQ(problems[1].code, CarveProblemCode::ChildPageOutOfRange);
    EXPECT_EQ(problems[1].page, top);
    EXPECT_EQ(problems[1].offset, 908u) << "the second cell";
}

// A b-tree that outgrew its root leaf: the root became an interior page, and the cell written at
// the page's end overwrote the tail of a freed record left in the free space. That record must not
// come back with the cell's bytes as its last value; a freed record that ends before the cell
// still does.
TEST(CarverPages, FreedRecordUnderAnInteriorCellIsNotReported) {
    struct Case {
        const char* what;
        const char* root;  // the table or index whose root page became interior
        uint8_t type;
        std::vector<uint8_t> afterChild;  // the cell's bytes after its 4-byte child page number
    };
    const Case cases[] = {
        {"table interior, key 20", "t", 5, {0x14}},
        {"table interior, two-byte key", "t", 5, {0x81, 0x00}},
        {"index interior, payload ('x', 5)", "tv", 2, {0x05, 0x03, 0x0F, 0x01, 'x', 0x05}},
    };
    for (const auto& c : cases) {
        PageFile file("CREATE TABLE t(id INTEGER PRIMARY KEY, v, w); CREATE INDEX tv ON t(v);");
        const uint32_t root = file.RootPage(c.root);
        ASSERT_NE(root, 0u) << c.what;
        std::vector<uint8_t> leaf(kPage, 0);
        leaf[0] = c.type == 5 ? 13 : 10;
        const uint32_t child = file.Append({leaf});

        auto page = BlankPage();
        const std::vector<uint8_t> intact = Cell({25}, {'i', 'n', 't', 'a', 'c', 't'});
        Put(page, 600, intact);
        FreeblockHeader(page, 600);
        std::vector<uint8_t> cell = Be(child, 4);
        cell.insert(cell.end(), c.afterChild.begin(), c.afterChild.end());
        const auto cellAt = uint16_t(kPage - cell.size());
        // The victim's last byte (w = 'w') lies under the cell's first byte.
        const std::vector<uint8_t> victim = Cell({25}, {'v', 'i', 'c', 't', 'i', 'm'});
        const size_t victimAt = cellAt + 1 - victim.size();
        Put(page, victimAt, victim);
        FreeblockHeader(page, victimAt);
        WriteInterior(page, c.type, {{cellAt, cell}}, child);
        file.Write(root, page);

        std::vector<CarveProblem> problems;
        EXPECT_EQ(LiveCellRanges(page, root, kPage, 16, &problems), (CellRanges{{0, 14}, {cellAt, kPage}})) << c.what;
        EXPECT_TRUE(problems.empty()) << c.what;

        IParserOwner owner;
        bool intactFound = false, victimFound = false;
        for (const auto& r : CarveAll(file.Path(), "t", owner)) {
            if (r.page != root || r.kinds[1] != 12) continue;
            intactFound |= r.values[1].bytes == "intact" && r.values[2].bytes == "w";
            victimFound |= r.values[1].bytes == "victim";
        }
        EXPECT_TRUE(intactFound) << c.what << ": the free space before the cell is still carved";
        EXPECT_FALSE(victimFound) << c.what << ": a record running into the cell was reported";
    }
}

// SQLite frees neighbouring cells that a rebalance moves off a page in one go: one free-block
// header over the first, the next keeps its whole prefix. A short first row (its first serial
// type under the header) is rebuilt when the next cell is whole, in the free-block chain and in
// the unallocated gap alike.
TEST(CarverPages, ShortRowFreedTogetherWithAWholeNeighbourIsRebuilt) {
    // c(ver, id INTEGER PRIMARY KEY, text): (1, 5, 'first') and (1, 6, 'second').
    const std::vector<uint8_t> first = {0x09, 0x05, 0x04, 0x09, 0x00, 0x17, 'f', 'i', 'r', 's', 't'};
    const std::vector<uint8_t> second = {0x0A, 0x06, 0x04, 0x09, 0x00, 0x19, 's', 'e', 'c', 'o', 'n', 'd'};
    const auto blockSize = uint16_t(first.size() + second.size());
    struct Case {
        const char* what;
        uint16_t blockAt;
        bool inChain;  // else in the gap, ending at the cell content area
    };
    const Case cases[] = {{"free-block chain", 500, true}, {"unallocated gap", uint16_t(900 - blockSize), false}};
    for (const Case& c : cases) {
        PageFile file("CREATE TABLE c(ver INTEGER, id INTEGER PRIMARY KEY, text TEXT);");
        auto page = BlankPage();
        std::fill(page.begin(), page.begin() + 10, 0);
        page[0] = 13;
        PutU16(page, 1, c.inChain ? c.blockAt : 0);
        PutU16(page, 3, 1);  // one cell, at the content area's start
        PutU16(page, 5, 900);
        PutU16(page, 8, 900);
        Put(page, c.blockAt, first);
        Put(page, c.blockAt + first.size(), second);
        Put(page, c.blockAt, {0x00, 0x00, uint8_t(blockSize >> 8), uint8_t(blockSize)});
        const uint32_t pageNo = file.Append({page});

        IParserOwner owner;
        std::vector<std::string> texts;
        for (const auto& r : CarveAll(file.Path(), "c", owner, AffinityCarver::Acceptance::ByAffinity)) {
            if (r.page == pageNo && r.kinds[2] == sqlitefmt::kKindText && r.kinds[0] == sqlitefmt::kKindOne)
                texts.push_back(r.values[2].bytes);
        }
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"})) << c.what;
    }
}

namespace {
class StoppingOwner : public IParserOwner {
public:
    const std::atomic<bool>* StopFlag() const override { return &stop; }
    std::atomic<bool> stop{false};
};
}  // namespace

TEST(CarverPages, StopFlagEndsTheScanWithinOneCandidate) {
    PageFile file("CREATE TABLE t(id INTEGER PRIMARY KEY, v, w);");
    auto page = BlankPage();
    for (size_t at = 100; at < 900; at += 100) Put(page, at, Cell({25}, {'d', 'e', 'l', 'e', 't', 'e'}));
    file.Append({page, page});
    StoppingOwner owner;
    std::vector<int64_t> rowids;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                          [&](const AffinityCarver&, const CarvedRecord&, int64_t rowid) {
                              rowids.push_back(rowid);
                              owner.stop = true;
                          });
    ASSERT_TRUE(carver.OpenDatabase(file.Path(), false));
    EXPECT_TRUE(carver.ScanTable("t")) << "a stopped scan still reports that it ran";
    EXPECT_EQ(rowids.size(), 1u);
    EXPECT_FALSE(carver.ScanTable("t")) << "a scan does not start while stopped";
}

// A file that a damaged copy or a sparse write left with runs of zero pages: those pages offer the
// parser nothing (each offset would be a row of NULLs), so a file of gigabytes of zeros is passed
// over in the time its bytes take to read.
TEST(CarverPages, ZeroPagesOfferTheParserNoCandidate) {
    class CountingCarver : public AffinityCarver {
    public:
        using AffinityCarver::AffinityCarver;
        bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override {
            ++offered;
            return AffinityCarver::AcceptColumn(index, kind, value, size);
        }
        uint64_t offered = 0;
    };
    auto offeredFor = [](size_t zeroPages) {
        PageFile file("CREATE TABLE t(id INTEGER PRIMARY KEY, v, w);");
        auto page = BlankPage();
        Put(page, 100, Cell({25}, {'d', 'e', 'l', 'e', 't', 'e'}));
        const uint32_t written = file.Append({page});
        file.Append(std::vector<std::vector<uint8_t>>(zeroPages, std::vector<uint8_t>(kPage, 0)));
        IParserOwner owner;
        std::vector<int64_t> fromWritten;
        size_t afterIt = 0;
        CountingCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                              [&](const AffinityCarver&, const CarvedRecord& r, int64_t rowid) {
                                  if (r.nPage == written) fromWritten.push_back(rowid);
                                  afterIt += r.nPage > written;
                              });
        EXPECT_TRUE(carver.OpenDatabase(file.Path(), false));
        EXPECT_TRUE(carver.ScanTable("t"));
        EXPECT_EQ(std::count(fromWritten.begin(), fromWritten.end(), 77), 1) << "the written cell is carved";
        EXPECT_EQ(afterIt, 0u);
        return carver.offered;
    };
    EXPECT_EQ(offeredFor(40), offeredFor(0));
}
