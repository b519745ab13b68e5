// One owner per page: the page check decides once, for the whole file, which b-tree each page
// serves, and the copy, SQLite's reads and the carver's live cells follow that one map. Crafted
// files whose shapes break it: a page reached twice, roots that share a tree, a header that
// claims pointer-map pages or a page count the file contradicts, two schema entries naming one
// root, and two versions of one lost leaf.
// Each check runs on a thread of its own (std::async in CheckedRows.h), ended by a stop when it
// does not end in time.
#include "AffinityCarver.h"
#include "BackupBuilder.h"
#include "BackupFileRecord.h"
#include "ByteReader.h"
#include "CMbdbFileParser.h"
#include "CheckedRows.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "ManifestDbReader.h"
#include "PhoneDatabaseBuilder.h"
#include "ProcessCost.h"
#include "QueryGuard.h"
#include "TablePages.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace crafted;
using checkedrows::Check;
using checkedrows::RowsOf;
using Rows = std::map<int64_t, std::string>;

constexpr int kItems = 600;

// items: rows of some 75 bytes (12 leaves of 4096 bytes under one interior root, or 100 leaves
// of 512 bytes under two levels).
std::vector<std::string> Items(int rows = kItems) {
    return {"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(rows) +
                ") INSERT INTO items SELECT x, 'item ' || x || printf(' %040d', x), x * 7, CAST('v' || x AS BLOB) FROM c"};
}

// A schema entry that SQLite lists before every other one.
std::vector<std::string> FirstEntry(const std::string& type, const std::string& name, uint32_t root, const std::string& sql) {
    return {"PRAGMA writable_schema=ON", "UPDATE sqlite_master SET rowid = rowid + 1000",
            "INSERT INTO sqlite_master(rowid, type, name, tbl_name, rootpage, sql) VALUES(1, '" + type + "', '" + name +
                "', '" + name + "', " + std::to_string(root) + ", '" + sql + "')"};
}

// What a crafted file must give: the rows of each table named (from the copy when one is made,
// else from the file), whether a copy is made, and a line of the log.
struct Expected {
    std::map<std::string, Rows> tables;
    bool copied = true;
    std::string logged;
};

struct ShapeCase {
    const char* what;
    int pageSize, rows;
    std::function<Expected(const std::filesystem::path&)> craft;
};

// Every cell of the table's root, and every cell of a new interior page under it, lead to the
// table's first leaf: SQLite would read that leaf links x links times. The log line the check
// then writes.
std::string MakeDiamond(const std::filesystem::path& db, const std::string& table, int links) {
    const TablePages pages = ReadTablePages(db, table);
    EXPECT_TRUE(pages.rootIsInterior);
    const uint32_t size = PageSize(db), middle = PageCount(db) + 1, leaf = pages.leaves.at(0).page;
    const int64_t last = pages.leaves.at(0).lastRowid;
    std::vector<std::string> toLeaf, toMiddle;
    for (int64_t k = 0; k < links; ++k) {  // keys rising, the first links whole
        toLeaf.push_back(InteriorCell(leaf, last + k));
        toMiddle.push_back(InteriorCell(middle, last + 1000 + k));
    }
    WritePages(db, middle, {BtreePage(0x05, toLeaf, size, {}, leaf)});
    WritePages(db, pages.root, {BtreePage(0x05, toMiddle, size, {}, middle)});
    return "page " + std::to_string(middle) + " links to page " + std::to_string(leaf) + ", which is reached already";
}

Expected Diamond(const std::filesystem::path& db) {
    const Rows items = RowsOf(db, "items");
    const std::string logged = MakeDiamond(db, "items", 300);
    return {{{"items", items}}, true, logged};
}

// An entry of 300 columns named before items names items' root; or one of items' columns after it.
Expected SecondEntry(const std::filesystem::path& db, bool wideFirst) {
    const Rows items = RowsOf(db, "items");
    const uint32_t root = RootPage(db, "items");
    std::string wide = "CREATE TABLE wide(";
    for (int c = 0; c < 300; ++c) wide += (c ? ", c" : "c") + std::to_string(c);
    wide += ")";
    const auto statements = wideFirst ? FirstEntry("table", "wide", root, wide)
                                      : FirstEntry("table", "same", root,
                                                   "CREATE TABLE same(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)");
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(db, statements));
    const std::string named = "its root, page " + std::to_string(root) + ", ";
    if (wideFirst) return {{{"items", items}, {"wide", {}}}, true, "table wide: " + named + "holds the rows of table items"};
    return {{{"items", items}, {"same", items}}, true, "table items: " + named + "is named by table same too"};
}

// 2,000 entries of items' columns named before items over its root: the pages are walked once and
// held once, and each entry is read with its rows until the copy is full; the rest are left out
// of it, told (SQLite would read items' rows 2,001 times).
Expected ManyEntries(const std::filesystem::path& db) {
    const Rows items = RowsOf(db, "items");
    const uint32_t root = RootPage(db, "items");
    std::vector<std::string> sql{"PRAGMA writable_schema=ON", "BEGIN", "UPDATE sqlite_master SET rowid = rowid + 10000"};
    for (int e = 0; e < 2000; ++e)
        sql.push_back("INSERT INTO sqlite_master(rowid, type, name, tbl_name, rootpage, sql) VALUES(" + std::to_string(e + 1) +
                      ", 'table', 'same_" + std::to_string(e) + "', 'same_" + std::to_string(e) + "', " + std::to_string(root) +
                      ", 'CREATE TABLE same_" + std::to_string(e) + "(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)')");
    sql.push_back("COMMIT");
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(db, sql));
    return {{{"same_0", items}}, true, "table same_1999 is left out: its rows would make the copy pass"};
}

// Header bytes 52-55 claim pointer-map pages the file does not have; items' root is page 2, where
// the first would be. With `lostRoot`, the root (of 512-byte pages) is overwritten too, so that
// the leaves at the places of pointer-map pages (every 103rd page) are lost pages.
Expected LyingAutoVacuum(const std::filesystem::path& db, bool lostRoot) {
    const Rows items = RowsOf(db, "items");
    const TablePages pages = ReadTablePages(db, "items");
    EXPECT_EQ(pages.root, 2u);
    PutU32At(db, 52, pages.root);
    if (!lostRoot) return {{{"items", items}}, false, ""};
    const uint32_t step = PageSize(db) / 5 + 1;
    EXPECT_TRUE(std::any_of(pages.leaves.begin(), pages.leaves.end(),
                            [&](const TableLeafPage& l) { return l.page > 2 && (l.page - 2) % step == 0; }))
        << "a leaf lies where a pointer-map page would";
    OverwritePage(db, pages, pages.root);
    return {{{"items", items}}, true, "that its b-tree no longer reaches hold its rows"};
}

// The header's page count (valid: the change counters agree) is half the file's pages.
Expected HalfPageCount(const std::filesystem::path& db) {
    const Rows items = RowsOf(db, "items");
    const uint32_t half = PageCount(db) / 2;
    PutU32At(db, 28, half);
    return {{{"items", items}}, true, "its header counts " + std::to_string(half) + " pages"};
}

// The root's link to a leaf leads past the end of the file; the leaf's current version and an
// older copy of it (taken before ten of its rows were renamed, which left their older bytes in
// its free space) both lie where no b-tree reaches them, the older one before or after it.
Expected TwinLeaves(const std::filesystem::path& db, bool olderFirst) {
    const TablePages pages = ReadTablePages(db, "items");
    const TableLeafPage leaf = pages.leaves.at(3);
    const std::string older = PageBytes(db, leaf.page);
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(
        db, {"PRAGMA secure_delete=OFF", "UPDATE items SET name = 'renamed ' || id WHERE id BETWEEN " +
                                             std::to_string(leaf.firstRowid) + " AND " + std::to_string(leaf.firstRowid + 9)}));
    EXPECT_EQ(ReadTablePages(db, "items").leaves.at(3).page, leaf.page) << "the rows stay on their page";
    const Rows items = RowsOf(db, "items");
    const std::string current = PageBytes(db, leaf.page);
    const uint32_t end = PageCount(db) + 1;
    WritePages(db, olderFirst ? leaf.page : end, {older});
    if (olderFirst) WritePages(db, end, {current});
    SetRootChild(db, pages, 3, 0x00FFFFFF);
    const uint32_t live = olderFirst ? end : leaf.page, other = olderFirst ? leaf.page : end;
    return {{{"items", items}},
            true,
            "table items: pages " + std::to_string(std::min(live, other)) + " and " + std::to_string(std::max(live, other)) +
                " hold rows of the same rowids (" + std::to_string(leaf.firstRowid) + " to " + std::to_string(leaf.lastRowid) +
                "): page " + std::to_string(live) + " is read as its page (its free space holds the older bytes"};
}

// A link of items moved onto a page of another table (created here) whose keys lie in the
// link's range, so that items' walk, the first, reaches that page before its own table's:
// - kInterior: items' right-most link onto an interior page of others (rowids from 1,000,000),
//   over leaves of others' rows;
// - kLeafPartly: items' second link onto others' first leaf, whose first rowid is the key before
//   that link (so that items' walk passes that one cell over and takes the rest);
// - kSpilledHeaders: items' first link onto the first leaf of wide (600 columns), whose records'
//   headers spill onto their overflow pages (items' walk reads them, and refuses the leaf).
// Each table gives its rows: the page goes to the table it fits, and the link that lost it hides
// items' own pages, which are found again.
enum class MovedLink { kInterior, kLeafPartly, kSpilledHeaders };

uint32_t RightChild(const std::filesystem::path& db, uint32_t page) {
    const std::string bytes = PageBytes(db, page);
    return ByteReader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 8).U32().value_or(0);
}

Expected LinkOntoAnotherTablesPage(const std::filesystem::path& db, MovedLink moved) {
    const TablePages items = ReadTablePages(db, "items");
    EXPECT_TRUE(items.rootIsInterior);
    const int64_t afterFirst = items.leaves.at(0).lastRowid;
    std::string other = "others", sql = "CREATE TABLE others(id INTEGER PRIMARY KEY, label TEXT)";
    std::string rows = "INSERT INTO others SELECT x, printf('label %0*d', 190, x) FROM c";
    int64_t first = 1000000, count = 400;
    if (moved == MovedLink::kLeafPartly) {
        rows = "INSERT INTO others SELECT x, printf('label %0*d', 90, x) FROM c";
        first = afterFirst, count = 200;
    } else if (moved == MovedLink::kSpilledHeaders) {
        other = "wide", sql = "CREATE TABLE wide(id INTEGER PRIMARY KEY", rows = "INSERT INTO wide SELECT x";
        for (int c = 1; c < 600; ++c) sql += ", c" + std::to_string(c), rows += ", 1";
        sql += ")", rows += " FROM c", first = 1, count = 40;
    }
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(
        db, {sql, "WITH RECURSIVE c(x) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT x + 1 FROM c WHERE x < " +
                      std::to_string(first + count - 1) + ") " + rows}));
    const Rows before = RowsOf(db, "items"), otherRows = RowsOf(db, other);
    const TablePages others = ReadTablePages(db, other);
    EXPECT_TRUE(others.rootIsInterior);
    uint32_t page = others.leaves.at(0).page;
    if (moved == MovedLink::kInterior) {
        page = RightChild(db, others.root);
        EXPECT_EQ(PageBytes(db, page)[0], '\x05') << "an interior page";
        PutU32At(db, items.Offset(items.root) + 8, page);
    } else {
        if (moved == MovedLink::kLeafPartly) {
            EXPECT_LT(others.leaves.at(0).lastRowid, items.leaves.at(1).lastRowid);
        }
        SetRootChild(db, items, moved == MovedLink::kLeafPartly ? 1 : 0, page);
    }
    return {{{"items", before}, {other, otherRows}},
            true,
            "page " + std::to_string(items.root) + " links to page " + std::to_string(page) + ", which is a page of " + other + " (its rows fit that table)"};
}

}  // namespace

// Each crafted shape ends in bounded work, the copy (or SQLite's read of a file the check finds
// whole) gives every row each table should give, and the log names the shape. Before: the
// diamond was read as SQLite walks it; an entry of 300 columns named before items took its root
// and items gave no row; a header that claims pointer-map pages took items' root, page 2, for
// one and items gave no row, and the leaves at those places were never found again; leaves past
// a header's short page count were neither read nor found again; of two versions of a lost leaf
// the first in the file was written and the other's rows dropped. With items' link moved onto
// another table's interior page, items took that page and its leaves (others lost 96 of 400
// rows, items 289 of 2,000); onto another table's leaf whose first cell lay outside the link's
// keys, the leaf went to its table without that cell; onto a leaf of wide whose headers spill,
// items' refusal left their pages read, and wide lost the leaf's 4 rows.
TEST(PageOwner, EachPageServesOneTreeAndEveryRowIsReadOnce) {
    const ShapeCase cases[] = {
        {"a diamond under an interior page", 4096, kItems, Diamond},
        {"an entry of 300 columns named first over items' root", 4096, kItems, [](auto& db) { return SecondEntry(db, true); }},
        {"an entry of items' columns named first over its root", 4096, kItems, [](auto& db) { return SecondEntry(db, false); }},
        {"2,000 entries of items' columns named first over its root", 4096, kItems, ManyEntries},
        {"a header that claims pointer-map pages", 4096, kItems, [](auto& db) { return LyingAutoVacuum(db, false); }},
        {"a header that claims pointer-map pages over a root leaf", 4096, 20,
         [](auto& db) { return LyingAutoVacuum(db, false); }},
        {"a header that claims pointer-map pages, the root lost", 512, 2000,
         [](auto& db) { return LyingAutoVacuum(db, true); }},
        {"a page count of half the file", 4096, kItems, HalfPageCount},
        {"twin lost leaves, the older one first", 4096, kItems, [](auto& db) { return TwinLeaves(db, true); }},
        {"twin lost leaves, the older one last", 4096, kItems, [](auto& db) { return TwinLeaves(db, false); }},
        {"items' link onto an interior page of another table", 512, 2000,
         [](auto& db) { return LinkOntoAnotherTablesPage(db, MovedLink::kInterior); }},
        {"items' link onto another table's leaf, its first cell outside the link's keys", 4096, kItems,
         [](auto& db) { return LinkOntoAnotherTablesPage(db, MovedLink::kLeafPartly); }},
        {"items' link onto a leaf of another table whose headers spill", 512, kItems,
         [](auto& db) { return LinkOntoAnotherTablesPage(db, MovedLink::kSpilledHeaders); }},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto database = dir / "items.db";
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, Items(c.rows), c.pageSize));
        const Expected expected = c.craft(database);
        EngineLogCapture log;
        const auto check = Check(database, dir.Path());
        EXPECT_EQ(!check->copy.empty(), expected.copied) << testing::PrintToString(log.Lines());
        const auto& read = check->copy.empty() ? database : check->copy;
        for (const auto& [table, rows] : expected.tables) {
            const Rows got = RowsOf(read, table);
            EXPECT_EQ(got.size(), rows.size()) << table;
            EXPECT_TRUE(got == rows) << table;
        }
        if (!expected.logged.empty()) {
            EXPECT_TRUE(log.Has(expected.logged)) << expected.logged << "\n" << testing::PrintToString(log.Lines());
        }
    }
}

namespace {

// The tables shared_0 ... whose roots (interior pages) each link to one interior page over the
// leaves of items, whose own root links to them too.
void RootsOverOneTree(const std::filesystem::path& db, int tables) {
    std::vector<std::string> sql{"BEGIN"};
    for (int t = 0; t < tables; ++t)
        sql.push_back("CREATE TABLE shared_" + std::to_string(t) + "(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, data BLOB)");
    sql.push_back("COMMIT");
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(db, sql));
    const TablePages pages = ReadTablePages(db, "items");
    ASSERT_TRUE(pages.rootIsInterior);
    const uint32_t size = PageSize(db), top = PageCount(db) + 1;
    WritePages(db, top, {PageBytes(db, pages.root)});
    const std::string root = BtreePage(0x05, {}, size, {}, top);
    for (int t = 0; t < tables; ++t) WritePages(db, RootPage(db, "shared_" + std::to_string(t)), {root});
}

}  // namespace

// Tables whose roots all lead to one large tree cost the carver's map of live cells one read of
// each page: it follows the check's one owner of each page instead of walking every root on its
// own. The rows of items stay items' rows, live, and are not carved as deleted ones. Before, each
// of the 300 roots walked the whole tree again (300 times its 390 pages).
TEST(PageOwner, RootsThatShareATreeCostTheCarverOneReadOfEachPage) {
    constexpr int kTables = 300;
    TempDir dir;
    const auto database = dir / "items.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, Items(20000)));
    const Rows items = RowsOf(database, "items");
    ASSERT_NO_FATAL_FAILURE(RootsOverOneTree(database, kTables));
    std::set<uint32_t> leaves;
    for (const TableLeafPage& leaf : ReadTablePages(database, "items").leaves) leaves.insert(leaf.page);
    ASSERT_GT(leaves.size(), 300u);
    const uint64_t holds = processcost::Allocated(database);

    EngineLogCapture log;
    IParserOwner owner;
    size_t onLeaves = 0;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything,
                          [&](const AffinityCarver&, const CarvedRecord& record, int64_t) { onLeaves += leaves.count(record.nPage); });
    ASSERT_TRUE(carver.OpenDatabase(database.string(), false));
    processcost::CostWatch cost;
    ASSERT_TRUE(carver.BuildLiveCellMap());
    EXPECT_LT(cost.ReadBytes(), 4 * holds + processcost::kMiB) << "the file takes " << holds << " bytes";
    ASSERT_TRUE(carver.ScanTable("items"));
    EXPECT_EQ(onLeaves, 0u) << "rows of live leaves carved as deleted";
    EXPECT_TRUE(log.Has("table shared_0: page ")) << testing::PrintToString(log.Lines());
    const auto check = Check(database, dir.Path());
    ASSERT_FALSE(check->copy.empty());
    EXPECT_TRUE(RowsOf(check->copy, "items") == items);
}

namespace {

constexpr int kFiles = 162;

// Manifest.db of `files` rows, with the indexes a backup's manifest has.
void WriteManifest(const std::filesystem::path& db, int files = kFiles) {
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        db, {"CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB)",
             "CREATE INDEX FilesDomainIdx ON Files(domain)", "CREATE INDEX FilesRelativePathIdx ON Files(relativePath)",
             "CREATE INDEX FilesFlagsIdx ON Files(flags)",
             "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(files) +
                 ") INSERT INTO Files SELECT lower(hex(randomblob(20))), 'HomeDomain', 'Library/file' || x, 1, "
                 "zeroblob(300) FROM c"}));
}

}  // namespace

// A manifest whose Files tree is a diamond (every cell of its root, and of an interior page
// under it, leads to one leaf) is read through the copy before SQLite walks it: each row once,
// every row of the table (the leaves the diamond hides are found again), and the log says why.
// Before, SQLite's walk of the original gave 150,000 rows (some 2.8 million in a manifest of
// 80 KB) before the copy was made.
TEST(PageOwner, AManifestWithADiamondIsReadThroughTheCopyBeforeSQLiteWalksIt) {
    TempDir dir;
    const auto manifest = dir / "Manifest.db";
    ASSERT_NO_FATAL_FAILURE(WriteManifest(manifest));
    ASSERT_GE(ReadTablePages(manifest, "Files").leaves.size(), 10u);
    const std::string logged = MakeDiamond(manifest, "Files", 100);

    EngineLogCapture log;
    ManifestDbReader reader;
    ASSERT_TRUE(reader.Open(manifest.string()));
    EXPECT_EQ(reader.CountRows(), kFiles);
    size_t given = 0;
    std::set<int64_t> rowids;
    ASSERT_TRUE(reader.ForEachRow([&](const ManifestDbRow& row) {
        ++given;
        rowids.insert(row.nRowid);
        return given < 100000;  // the walk of the diamond would not end here otherwise
    }));
    EXPECT_EQ(rowids.size(), size_t(kFiles));
    EXPECT_EQ(given, size_t(kFiles)) << "rows given, repeats counted";
    EXPECT_TRUE(log.Has("Manifest.db is damaged; its rows are read from a copy")) << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Has(logged)) << logged << "\n" << testing::PrintToString(log.Lines());
}

// An undamaged manifest is read once: the check of its pages reads its interior pages and
// leaves the leaves to SQLite's walk, so that the check costs a scan next to nothing. Before,
// the check read a header of every page of the file, then SQLite read the table's pages again
// (some 1.6 reads per page here; on a manifest of 1.3 million rows, cpu 1.5 times the scan's).
TEST(PageOwner, AnUndamagedManifestIsReadOnce) {
    TempDir dir;
    const auto manifest = dir / "Manifest.db";
    ASSERT_NO_FATAL_FAILURE(WriteManifest(manifest, 20000));
    const uint64_t pages = PageCount(manifest);
    EngineLogCapture log;
    processcost::CostWatch cost;
    ManifestDbReader reader;
    ASSERT_TRUE(reader.Open(manifest.string()));
    const auto counted = reader.CountRows();
    size_t given = 0;
    ASSERT_TRUE(reader.ForEachRow([&](const ManifestDbRow&) { return ++given, true; }));
    EXPECT_EQ(given, 20000u);
    EXPECT_FALSE(reader.WalkShowedDamage());
    ASSERT_TRUE(counted);
    EXPECT_NEAR(double(*counted), 20000.0, 2000.0) << "a progress total about right";
    EXPECT_LT(cost.Reads(), pages + pages / 10) << "the file holds " << pages << " pages";
    EXPECT_TRUE(log.Lines().empty()) << testing::PrintToString(log.Lines());
}

namespace {

// The fileID index of the manifest becomes a diamond: its root and a new interior page under it
// hold 70 entries each, every one of which leads to the index's first leaf.
void FileIdIndexDiamond(const std::filesystem::path& db) {
    const uint32_t size = PageSize(db), root = RootPage(db, "sqlite_autoindex_Files_1"), middle = PageCount(db) + 1;
    const std::string rootBytes = PageBytes(db, root);
    ASSERT_EQ(rootBytes[0], '\x02') << "the index's root is an interior page";
    ByteReader r(std::span(reinterpret_cast<const uint8_t*>(rootBytes.data()), rootBytes.size()), 12);
    ByteReader cell(std::span(reinterpret_cast<const uint8_t*>(rootBytes.data()), rootBytes.size()), r.U16().value_or(0));
    const uint32_t leaf = cell.U32().value_or(0);
    // The root's first entry, as an entry of the pages written: its payload's size and bytes.
    const size_t at = cell.Position();
    const uint64_t payload = cell.SqliteVarint().value_or(0);
    const std::string entry = rootBytes.substr(at, cell.Position() - at + payload);
    std::vector<std::string> toLeaf, toMiddle;
    for (int i = 0; i < 70; ++i) {  // as many as a page holds
        toLeaf.push_back(InteriorCell(leaf, 0).substr(0, 4) + entry);
        toMiddle.push_back(InteriorCell(middle, 0).substr(0, 4) + entry);
    }
    WritePages(db, middle, {BtreePage(0x02, toLeaf, size, {}, leaf)});
    WritePages(db, root, {BtreePage(0x02, toMiddle, size, {}, middle)});
}

}  // namespace

// The rows of the manifest rebuilt from its indexes never come from an index whose b-tree two
// links lead into: SQLite's scan of it would read its pages again and again. The table's rows
// are read from the copy, once each. Before, the scan of the original's fileID index gave each
// entry of its first leaf 4,900 times, and each became a missing row of its own.
TEST(PageOwner, AManifestIndexThatTwoLinksLeadIntoIsNotReadForMissingRows) {
    TempDir dir;
    const auto manifest = dir / "Manifest.db";
    ASSERT_NO_FATAL_FAILURE(WriteManifest(manifest));
    ASSERT_NO_FATAL_FAILURE(FileIdIndexDiamond(manifest));
    EngineLogCapture log;
    ManifestDbReader reader;
    ASSERT_TRUE(reader.Open(manifest.string()));
    std::vector<int64_t> rowids;
    ASSERT_TRUE(reader.ForEachRow([&](const ManifestDbRow& row) {
        rowids.push_back(row.nRowid);
        return true;
    }));
    EXPECT_EQ(rowids.size(), size_t(kFiles));
    EXPECT_TRUE(reader.WalkShowedDamage());
    // The first rows refused by the reader (misnamed, say): the indexes are asked for them.
    const std::vector<int64_t> refused(rowids.begin(), rowids.begin() + 20);
    size_t rebuilt = 0;
    const IndexRowsResult fromIndexes = reader.ForEachRowFromIndexes([&](const ManifestDbRow&) { return ++rebuilt > 0; }, refused);
    EXPECT_LE(fromIndexes.missing, refused.size());
    EXPECT_EQ(rebuilt, 0u) << "no row is rebuilt without the fileID index";
    EXPECT_EQ(fromIndexes.problem, "two links lead to one page of sqlite_autoindex_Files_1, which is not read");
}

namespace {

// The cells of Files from rowid `from` on, whose records (written so) keep the smallest local part
// on their leaf and spill their blob onto overflow pages of their own, are made to claim a blob
// that fills `chainPages` overflow pages, and to lead to one chain of that many pages added at
// the file's end: each of them holds that chain whole (as a text, when asked). Their lengths keep
// their widths.
void ShareOneChain(const std::filesystem::path& db, int64_t from, uint32_t chainPages, bool asText = false) {
    const TablePages pages = ReadTablePages(db, "Files");
    const uint32_t size = pages.pageSize, minLocal = MinLocal(size), chain = PageCount(db) + 1;
    const uint64_t payload = minLocal + uint64_t(chainPages) * (size - 4);
    std::ifstream in(db, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    auto bytesOf = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    size_t shared = 0;
    for (const TableLeafPage& leaf : pages.leaves)
        for (uint16_t c = 0; c < leaf.cells; ++c) {
            const uint64_t cellAt = leaf.offset + ByteReader(bytes, leaf.pointersAt + 2 * c).U16().value_or(0);
            ByteReader cell(bytes, cellAt);
            const uint64_t stored = cell.SqliteVarint().value_or(0);
            const size_t sizeWidth = cell.Position() - cellAt;
            if (int64_t(cell.SqliteVarint().value_or(0)) < from) continue;
            const size_t recordAt = cell.Position();
            ASSERT_EQ(TableLeafCell(1, stored, {}, size).size(), Varint(stored).size() + 1 + minLocal + 4)
                << "the smallest local part stays on the leaf";
            // The record's header: its length, then the types of fileID, domain, relativePath, flags, file.
            ByteReader header(bytes, recordAt);
            for (int skipped = 0; skipped < 5; ++skipped) header.SqliteVarint();
            const size_t typeAt = header.Position();
            const uint64_t type = header.SqliteVarint().value_or(0);
            const std::string claimed = Varint(payload), claimedType = Varint(type + 2 * (payload - stored) + asText);
            ASSERT_EQ(claimed.size(), sizeWidth);
            ASSERT_EQ(claimedType.size(), header.Position() - typeAt);
            OverwriteBytes(db, cellAt, bytesOf(claimed));
            OverwriteBytes(db, typeAt, bytesOf(claimedType));
            PutU32At(db, recordAt + minLocal, chain);
            ++shared;
        }
    ASSERT_GT(shared, 0u);
    std::vector<std::string> overflow;
    for (uint32_t i = 0; i < chainPages; ++i) overflow.push_back(OverflowPage(i + 1 < chainPages ? chain + i + 1 : 0, size));
    WritePages(db, chain, overflow);
}

std::string PhotoPath(int number) { return "Media/DCIM/100APPLE/IMG_" + std::to_string(number) + ".JPG"; }

// INSERT statements of Files rows of the photos from `first` on, with the blob given (SQL).
std::vector<std::string> PhotoRows(int first, int count, const std::string& blob) {
    std::vector<std::string> rows;
    for (int i = first; i < first + count; ++i)
        rows.push_back("INSERT INTO Files VALUES('" + MakeBackupFileId("CameraRollDomain", PhotoPath(i)) +
                       "', 'CameraRollDomain', '" + PhotoPath(i) + "', 1" + blob + ")");
    return rows;
}

}  // namespace

// A manifest whose rows hand out far more than the file holds, no other damage: the survey of its
// shapes does not read the table's leaves, so SQLite walks it. What the walk hands out is held to
// what the file may (rule G13 of QueryGuard): the walk that passes it is damage, told, and goes on
// in the rebuilt copy, bounded as well; the rows neither gives come back from the indexes, read on
// a connection of their own. Every file is listed once.
//  - Cells that share one overflow chain each hand the whole chain out; the copy holds it once,
//    with the first cell that names it. Before, the walk handed it out for every row (40 MB from a
//    file of 2 MB here; a manifest of 20,000 rows whose 4,800 cells share a chain of 8,000 pages
//    ran until the time budget ended it, a minute later). So does a chain that the cells claim as
//    a text where the blob stands, which the walk does not keep but SQLite hands out all the same.
//  - A blob column added after the rows were stored, with a default of 1 MiB, hands the default
//    out for every row; the copy leaves the table out. Before, 340 MiB from a file of 2 MiB.
TEST(PageOwner, ManifestRowsHandOutNoMoreThanTheFileHolds) {
    constexpr int kPhotos = 300, kMore = 40;
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
        const char* logged;
    } cases[] = {
        {"cells that share one chain",
         [](const std::filesystem::path& manifest) {
             // Rows whose blobs spill past the smallest local part onto four overflow pages of their own.
             ASSERT_TRUE(PhoneDatabaseBuilder::Apply(manifest, PhotoRows(2000, kMore, ", zeroblob(16760)")));
             ASSERT_NO_FATAL_FAILURE(ShareOneChain(manifest, kPhotos + 1, 250));
         },
         "Manifest.db is damaged; its rows are read from a copy"},
        {"cells that share one chain as a text where the blob stands",
         [](const std::filesystem::path& manifest) {
             ASSERT_TRUE(PhoneDatabaseBuilder::Apply(manifest, PhotoRows(2000, kMore, ", zeroblob(16760)")));
             ASSERT_NO_FATAL_FAILURE(ShareOneChain(manifest, kPhotos + 1, 250, true));
         },
         "Manifest.db is damaged; its rows are read from a copy"},
        {"a blob column added later with a default of 1 MiB",
         [](const std::filesystem::path& manifest) {
             std::vector<std::string> sql = {
                 "ALTER TABLE Files RENAME TO stored",
                 "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER)",
                 "INSERT INTO Files SELECT fileID, domain, relativePath, flags FROM stored", "DROP TABLE stored",
                 "CREATE INDEX FilesDomainIdx ON Files(domain)", "CREATE INDEX FilesRelativePathIdx ON Files(relativePath)",
                 "CREATE INDEX FilesFlagsIdx ON Files(flags)"};
             for (std::string& row : PhotoRows(2000, kMore, "")) sql.push_back(std::move(row));
             sql.push_back("ALTER TABLE Files ADD COLUMN file BLOB DEFAULT x'" + std::string(size_t(2) << 20, '0') + "'");
             ASSERT_TRUE(PhoneDatabaseBuilder::Apply(manifest, sql));
         },
         "the copy's table Files is left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        BackupBuilder builder;
        for (int i = 0; i < kPhotos; ++i) builder.AddFile("CameraRollDomain", PhotoPath(1000 + i), "j");
        ASSERT_TRUE(builder.WriteManifestDbBackup(dir.Path()));
        const auto manifest = dir / "Manifest.db";
        ASSERT_NO_FATAL_FAILURE(c.damage(manifest));
        const uint64_t bytes = std::filesystem::file_size(manifest);
        std::multiset<std::string> expected;
        for (int i = 0; i < kPhotos; ++i) expected.insert(PhotoPath(1000 + i));
        for (int i = 0; i < kMore; ++i) expected.insert(PhotoPath(2000 + i));
        {
            SCOPED_TRACE("the reader");
            EngineLogCapture log;
            ManifestDbReader reader;
            ASSERT_TRUE(reader.Open(manifest.string()));
            uint64_t handedOut = 0;
            std::set<int64_t> rowids;
            ASSERT_TRUE(reader.ForEachRow([&](const ManifestDbRow& row) {
                handedOut += row.sStoredFileId.size() + row.sDomain.size() + row.sRelativePath.size() + row.file.size();
                rowids.insert(row.nRowid);
                return true;
            }));
            EXPECT_TRUE(reader.WalkShowedDamage());
            // What the manifest and its copy, never larger than it, may hand out.
            EXPECT_LE(handedOut, 2 * (kHandOutPerByte * bytes + kLengthSlack)) << "a file of " << bytes << " bytes";
            reader.ForEachRowFromIndexes([&](const ManifestDbRow& row) { return rowids.insert(row.nRowid), true; });
            EXPECT_EQ(rowids.size(), size_t(kPhotos + kMore));
            EXPECT_TRUE(log.Has("Manifest.db: the walk of its rows stops after")) << testing::PrintToString(log.Lines());
            EXPECT_TRUE(log.Has("bytes the database may hand out")) << testing::PrintToString(log.Lines());
            EXPECT_TRUE(log.Has(c.logged)) << testing::PrintToString(log.Lines());
        }
        SCOPED_TRACE("the parse");
        EngineLogCapture log;
        CMbdbFileParser parser;
        ASSERT_TRUE(parser.Load(manifest.string(), dir.Path().string(), 10, {}));
        std::multiset<std::string> paths;
        for (const auto& record : parser.Files()) paths.insert(std::string(record.RelativePath()));
        EXPECT_EQ(paths, expected) << "every file, once";
        EXPECT_TRUE(log.Has("are rebuilt from them")) << testing::PrintToString(log.Lines());
    }
}

// The manifest's Files read as its table stores it, never as SQLite would compute it: as a view
// (of the rows of the table it renames, its paths made up) it is none, and a path that is a
// computed column is empty, each read from the copy and told. Before, the reader was given
// the made-up paths (and a view that computes slowly took the scan its whole time budget).
TEST(StoredRows, AManifestsFilesIsReadAsItsTableStoresIt) {
    const struct {
        const char* what;
        std::vector<std::string> sql;
        size_t rows;
    } cases[] = {
        {"a view", {"ALTER TABLE Files RENAME TO stored", "CREATE VIEW Files AS SELECT fileID, domain, "
                    "'made up ' || fileID AS relativePath, flags, file FROM stored"}, 0},
        {"a computed path",
         {"PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(replace(sql, 'relativePath TEXT', "
          "'relativePath AS (''made up '' || fileID) VIRTUAL'), 'file BLOB', 'file BLOB, stored_path TEXT') "
          "WHERE name = 'Files'"},
         size_t(kFiles)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto manifest = dir / "Manifest.db";
        ASSERT_NO_FATAL_FAILURE(WriteManifest(manifest));
        ASSERT_TRUE(PhoneDatabaseBuilder::Apply(manifest, c.sql));
        EngineLogCapture log;
        ManifestDbReader reader;
        ASSERT_TRUE(reader.Open(manifest.string()));
        size_t given = 0, madeUp = 0;
        reader.ForEachRow([&](const ManifestDbRow& row) {
            ++given;
            madeUp += row.sRelativePath.starts_with("made up");
            return true;
        });
        EXPECT_EQ(given, c.rows);
        EXPECT_EQ(madeUp, 0u);
        EXPECT_TRUE(log.Has("is not read as SQLite would compute it")) << testing::PrintToString(log.Lines());
    }
}
