// The carver on the page versions that a write-ahead log superseded: the file that keeps them
// beside a private copy (read only when sound and bound to the copy), and the table each version
// is judged by: the one that held the page then, not the one holding it now.
#include "AffinityCarver.h"
#include "FileDamage.h"
#include "OlderPageVersions.h"
#include "PhoneDatabaseBuilder.h"
#include "TempDir.h"
#include "WalDatabaseCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = 4096;

std::string Filled(const std::string& head) { return head + ":" + std::string(300, '.'); }

// Two columns of any text take in much else: only whole rows (Filled) count, by their heads.
AffinityCarver::RecordSink WholeRowSink(std::multiset<std::string>& carved) {
    return [&carved](const AffinityCarver&, const CarvedRecord& r, int64_t) {
        const std::string& text = r.pValues[1].bytes;
        const std::string head = text.substr(0, text.find(':'));
        if (r.pKinds[1] == sqlitefmt::kKindText && text == Filled(head)) carved.insert(head);
    };
}

}  // namespace

TEST(CarverOlderVersions, TheFileIsReadOnlyWhenSoundAndBoundToTheDatabase) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& versions, const fs::path& database)> change;
        uint32_t pageSize;
        std::vector<uint32_t> pages;  // the versions read
    };
    const uint64_t entries = 32 + 3 * uint64_t{kPage};
    const Case cases[] = {
        {"sound", {}, kPage, {2, 5, 7}},
        {"rule O1: the magic", [](const fs::path& v, const fs::path&) { OverwriteBytes(v, 0, {'X'}); }, kPage, {}},
        {"rule O1: a link to a sound file",
         [](const fs::path& v, const fs::path&) {
             fs::rename(v, v.string() + ".elsewhere");
             fs::create_symlink(v.string() + ".elsewhere", v);
         },
         kPage, {}},
        {"rule O2: another page size", {}, 1024, {}},
        {"rule O3: one byte short", [](const fs::path& v, const fs::path&) { fs::resize_file(v, fs::file_size(v) - 1); },
         kPage, {}},
        {"rule O3: a count past the images", [](const fs::path& v, const fs::path&) { OverwriteBytes(v, 15, {4}); }, kPage, {}},
        {"rule O4: the database changed since", [](const fs::path&, const fs::path& d) { OverwriteBytes(d, 40, {9}); }, kPage, {}},
        {"rule O4: never bound", [](const fs::path& v, const fs::path&) { OverwriteBytes(v, 16, std::vector<uint8_t>(16, 0)); },
         kPage, {}},
        {"rule O5: a page number 0", [&](const fs::path& v, const fs::path&) { OverwriteBytes(v, entries + 8, {0, 0, 0, 0}); },
         kPage, {2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("older-file");
        const fs::path database = dir / "copy.db";
        std::ofstream(database, std::ios::binary) << std::string(3 * kPage, 'd');
        OlderPageVersionWriter writer;
        ASSERT_TRUE(writer.Create(OlderPagesPath(database), kPage));
        for (uint32_t page : {2u, 5u, 7u}) ASSERT_TRUE(writer.Add(page, 1, std::vector<uint8_t>(kPage, uint8_t(page))));
        ASSERT_TRUE(writer.Finish());
        ASSERT_TRUE(BindOlderPageVersions(OlderPagesPath(database), database));
        if (c.change) c.change(OlderPagesPath(database), database);

        OlderPageVersions versions;
        versions.Open(database.string(), c.pageSize);
        std::vector<uint32_t> pages;
        std::vector<uint8_t> image(c.pageSize);
        for (const OlderPageVersion& v : versions.Versions()) {
            pages.push_back(v.page);
            ASSERT_TRUE(versions.ReadImage(v, image));
            EXPECT_EQ(image, std::vector<uint8_t>(kPage, uint8_t(v.page)));
        }
        EXPECT_EQ(pages, c.pages);
    }
}

namespace {

// The source database written from `rows`, `logged` committed to its log with secure delete on,
// and the private copy made as the scan makes it (log folded in, superseded versions kept).
std::optional<std::string> CopyWithLog(const TempDir& dir, const std::vector<std::string>& rows,
                                       const std::vector<std::string>& logged) {
    const fs::path source = dir / "t.db";
    if (!PhoneDatabaseBuilder::Build(source, rows) || !PhoneDatabaseBuilder::CommitToLog(source, logged, true)) return std::nullopt;
    const fs::path work = dir / "work";
    fs::create_directories(work);
    return CopyDatabaseWithWal({source, source.string() + "-wal", {}}, work, "copy.db", OlderPages::Keep);
}

// The heads of the whole rows of a and b (Filled) that carving `table` of the opened carver reports.
std::multiset<std::string> CarveWholeRows(AffinityCarver& carver, std::multiset<std::string>& carved, const std::string& table) {
    carved.clear();
    EXPECT_TRUE(carver.ScanTable(table));
    return carved;
}

}  // namespace

// Table a loses a page's rows in the log and table b takes the freed page for new rows whose
// keys are those of a's lost ones: the page's older version is a's, and its rows are a's deleted
// rows although b now holds their keys. b's own older version holds nothing deleted.
TEST(CarverOlderVersions, AVersionIsJudgedByTheTableThatHeldThePageThen) {
    TempDir dir("older-owner");
    std::vector<std::string> rows = {"CREATE TABLE a(id INTEGER PRIMARY KEY, v TEXT)", "CREATE TABLE b(id INTEGER PRIMARY KEY, v TEXT)",
                                     "INSERT INTO b VALUES(1, '" + Filled("b 1") + "')"};
    for (int i = 1; i <= 40; ++i) rows.push_back("INSERT INTO a VALUES(" + std::to_string(i) + ", '" + Filled("a " + std::to_string(i)) + "')");
    std::vector<std::string> logged = {"DELETE FROM a WHERE id BETWEEN 11 AND 30"};
    for (int i = 11; i <= 30; ++i) logged.push_back("INSERT INTO b VALUES(" + std::to_string(i) + ", '" + Filled("b " + std::to_string(i)) + "')");
    const auto copy = CopyWithLog(dir, rows, logged);
    ASSERT_TRUE(copy);
    std::multiset<std::string> carved;
    IParserOwner owner;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity, WholeRowSink(carved));
    carver.SetDropLiveCopies(true);
    ASSERT_TRUE(carver.OpenDatabase(*copy, false));
    ASSERT_TRUE(carver.BuildLiveCellMap());
    // The precondition: a page of a's in the log's first state is one of b's in the end.
    const auto rootA = static_cast<uint32_t>(carver.TableRootpage("a"));
    std::vector<uint64_t> leavesB;
    ASSERT_TRUE(carver.CollectLeafPages(static_cast<uint32_t>(carver.TableRootpage("b")), leavesB));
    const auto& versions = carver.OlderVersions();
    ASSERT_TRUE(std::any_of(versions.begin(), versions.end(), [&](const OlderPageVersion& v) {
        return v.owner == rootA && std::find(leavesB.begin(), leavesB.end(), v.page) != leavesB.end();
    }));

    std::multiset<std::string> expected;
    for (int i = 11; i <= 30; ++i) expected.insert("a " + std::to_string(i));
    EXPECT_EQ(CarveWholeRows(carver, carved, "a"), expected);
}

// A version is carved for the table that held it, and for a table of the very same columns
// (whose rows a scan of either reads, as it reads them in every page of the file); never for
// a table of other columns, which would take a's rows for its own: for it the versions add
// nothing to what the file's own pages give (stale copies that a rebalance left there).
TEST(CarverOlderVersions, AVersionIsCarvedOnlyForTablesWithTheColumnsOfItsTable) {
    TempDir dir("older-layout");
    std::vector<std::string> rows = {"CREATE TABLE a(id INTEGER PRIMARY KEY, v TEXT)",
                                     "CREATE TABLE b(id INTEGER PRIMARY KEY, w TEXT)",  // a's types, another name
                                     "CREATE TABLE c(id INTEGER PRIMARY KEY, v TEXT)",  // a's very columns
                                     "INSERT INTO b VALUES(1, 'b')", "INSERT INTO c VALUES(1, 'c')"};
    for (int i = 1; i <= 40; ++i) rows.push_back("INSERT INTO a VALUES(" + std::to_string(i) + ", '" + Filled("a " + std::to_string(i)) + "')");
    const auto copy = CopyWithLog(dir, rows, {"DELETE FROM a WHERE id BETWEEN 11 AND 30"});
    ASSERT_TRUE(copy);
    std::multiset<std::string> carved;
    IParserOwner owner;
    // The file's own pages alone: the copy without its versions.
    const fs::path versions = OlderPagesPath(*copy), aside = versions.string() + ".aside";
    fs::rename(versions, aside);
    AffinityCarver pagesOnly(&owner, AffinityCarver::Acceptance::ByAffinity, WholeRowSink(carved));
    ASSERT_TRUE(pagesOnly.OpenDatabase(*copy, false));
    ASSERT_TRUE(pagesOnly.OlderVersions().empty());
    ASSERT_TRUE(pagesOnly.BuildLiveCellMap());
    fs::rename(aside, versions);
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity, WholeRowSink(carved));
    ASSERT_TRUE(carver.OpenDatabase(*copy, false));
    ASSERT_FALSE(carver.OlderVersions().empty());
    ASSERT_TRUE(carver.BuildLiveCellMap());

    std::multiset<std::string> deletedOfA;
    for (int i = 11; i <= 30; ++i) deletedOfA.insert("a " + std::to_string(i));
    const std::pair<const char*, bool> cases[] = {{"a", true}, {"b", false}, {"c", true}};  // reads a's versions
    for (const auto& [table, readsA] : cases) {
        SCOPED_TRACE(table);
        const std::multiset<std::string> got = CarveWholeRows(carver, carved, table);
        if (readsA) EXPECT_TRUE(std::includes(got.begin(), got.end(), deletedOfA.begin(), deletedOfA.end()));
        else EXPECT_EQ(got, CarveWholeRows(pagesOnly, carved, table));
    }
}
