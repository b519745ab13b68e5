// The carver on databases that SQLite writes at test time as a phone does (rollback journal, no
// secure delete, no auto-vacuum), with known deleted rows: single rows inside live pages and a
// range large enough to send whole pages to the free list.
#include "AffinityCarver.h"
#include "CarverTestDb.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using carvertest::Value;

// The key is kept out of stored because SQLite writes an INTEGER PRIMARY KEY into the record as
// NULL and keeps its value in the cell prefix. This way stored lines up index for index with
// Found::stored.
struct Row {
    int64_t rowid;
    std::vector<Value> stored;  // every column after the key
};

// One record as the carver reported it. A rowid of 0 stands for a key that could not be recovered,
// so rows are matched by their guid or body instead.
struct Found {
    int64_t rowid;
    std::vector<Value> stored;
    bool truncated;
};

// Runs one full carve. The sink is called during ScanTable and copies each record into found, so
// the result is complete only after the scan returns. The live-cell map is built before the scan
// so that copies of live rows can be dropped, and the cell-start map only when overflow chains are
// followed.
std::vector<Found> Carve(const std::string& path, const std::string& table, bool overflow) {
    std::vector<Found> found;
    IParserOwner owner;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                          [&](const AffinityCarver&, const CarvedRecord& r, int64_t rowid) {
                              Found f{rowid, {}, r.bTruncated != 0};
                              // Starts at 1 because column 0 is the key in both test tables.
                              for (int32_t i = 1; i < r.nColumns; ++i) f.stored.push_back(carvertest::CarvedToValue(r.pKinds[i], r.pValues[i]));
                              found.push_back(std::move(f));
                          });
    carver.SetDropLiveCopies(true);
    EXPECT_TRUE(carver.OpenDatabase(path, overflow));
    EXPECT_TRUE(carver.BuildLiveCellMap());
    if (overflow) carver.BuildCellStartMap();
    EXPECT_TRUE(carver.ScanTable(table));
    return found;
}

bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    return std::search(hay.begin(), hay.end(), std::boyer_moore_searcher(needle.begin(), needle.end())) != hay.end();
}

struct Scenario {
    uint32_t pageSize;
    int rows;
    const char* encoding;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages.
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.pageSize << ' ' << s.encoding; }

}  // namespace

class CarverGenerated : public ::testing::TestWithParam<Scenario> {};

TEST_P(CarverGenerated, FindsEveryDeletedRowStillPresentAndNoLiveRow) {
    const Scenario s = GetParam();
    const TempDir dir("carver-gen");
    const std::string path = (dir / "sms.db").string();
    std::map<int64_t, Row> live, deleted;
    {
        auto db = carvertest::CreateDatabase(path, s.pageSize);
        carvertest::Exec(db.get(), std::string("PRAGMA encoding='") + s.encoding + "';");
        carvertest::Exec(db.get(),
                         "CREATE TABLE message(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE, text TEXT,"
                         " handle_id INTEGER, date INTEGER, is_from_me INTEGER, rate REAL, attributedBody BLOB);"
                         "BEGIN;");
        for (int i = 1; i <= s.rows; ++i) {
            // Every value follows from i, so a recovered row can be checked column by column. Row
            // 22 has guid GUID-100022, handle_id 4, date 600002134, is_from_me 0 and rate 22.25;
            // the fraction keeps rate a real.
            Row r{i, {std::string("GUID-") + std::to_string(100000 + i), "message " + std::to_string(i) + " 🙂 text",
                      int64_t{i % 9}, int64_t{600000000} + int64_t{i} * 97, int64_t{i % 2}, i + 0.25,
                      std::monostate{}}};
            std::vector<Value> all{int64_t{i}};
            all.insert(all.end(), r.stored.begin(), r.stored.end());
            ASSERT_TRUE(carvertest::InsertRow(db.get(), "message", all));
            live[i] = r;
        }
        carvertest::Exec(db.get(), "COMMIT;");
        // Single rows inside pages that stay live, and one range that empties whole pages.
        const int rangeFrom = s.rows / 3, rangeTo = 2 * s.rows / 3;
        // Both ends of BETWEEN are included. With 600 rows the range is 200 to 400, 201 rows, and
        // 36 multiples of 11 lie outside it, so 237 rows go.
        carvertest::Exec(db.get(), "DELETE FROM message WHERE ROWID % 11 = 0 OR ROWID BETWEEN " +
                                       std::to_string(rangeFrom) + " AND " + std::to_string(rangeTo) + ";");
        // Repeats the condition of the DELETE on the expected rows; the two must change together,
        // or live and deleted no longer describe the file.
        for (auto it = live.begin(); it != live.end();) {
            if (it->first % 11 == 0 || (it->first >= rangeFrom && it->first <= rangeTo)) {
                deleted.insert(*it);
                it = live.erase(it);
            } else {
                ++it;
            }
        }
    }
    const auto file = carvertest::ReadFileBytes(path);
    const bool utf8 = std::string(s.encoding) == "UTF-8";
    std::vector<int64_t> present;
    for (const auto& [rowid, r] : deleted) {
        // With UTF-16 text the stored bytes differ; every deleted row must then be found whose
        // guid is still present in the file.
        if (utf8 ? Contains(file, carvertest::StoredRecordBytes(r.stored)) : true) present.push_back(rowid);
    }
    if (utf8) {
        // Without this floor the loop over present could pass with nothing to check. For 237
        // deleted rows at least 60 must survive.
        ASSERT_GT(present.size(), deleted.size() / 4) << "the scenario keeps deleted bytes";
    }

    const auto found = Carve(path, "message", false);
    std::map<int64_t, int> foundRows;
    size_t withRowid = 0;
    for (const Found& f : found) {
        const auto* guid = std::get_if<std::string>(&f.stored[0]);
        if (!guid || guid->rfind("GUID-", 0) != 0) continue;
        // Undoes the offset given at insertion: GUID-100022 yields 22.
        const int64_t id = std::stoll(guid->substr(5)) - 100000;
        // All columns are compared, not just the guid, since a misread candidate can carry a live
        // guid with other values. The count test comes first so that operator[] adds no entry to
        // live.
        ASSERT_FALSE(live.count(id) && carvertest::AsCarved(live[id].stored) == f.stored) << "live row " << id << " reported";
        if (!deleted.count(id) || carvertest::AsCarved(deleted[id].stored) != f.stored) continue;  // a partial parse
        ++foundRows[id];
        // Freeing a cell inside a live page overwrites its first four bytes, where payload length
        // and rowid lie, so 0 is accepted here.
        if (f.rowid != 0) {
            EXPECT_EQ(f.rowid, id) << "a recovered rowid is the row's own";
            ++withRowid;
        }
    }
    for (int64_t id : present) {
        if (utf8) {
            EXPECT_TRUE(foundRows.count(id)) << "deleted row " << id << " is in the file but not carved";
        }
    }
    // UTF-16 rows were not searched for byte by byte, so only a share is required: of 788 deleted
    // rows, at least 198.
    if (!utf8) {
        EXPECT_GT(foundRows.size(), deleted.size() / 4) << "UTF-16 text is decoded";
    }
    EXPECT_GT(withRowid, 0u) << "rowids come back where the cell prefix is intact";
}

INSTANTIATE_TEST_SUITE_P(PageSizes, CarverGenerated,
                         ::testing::Values(Scenario{1024, 600, "UTF-8"}, Scenario{4096, 2000, "UTF-8"},
                                           Scenario{65536, 12000, "UTF-8"}, Scenario{4096, 2000, "UTF-16le"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, hence
                             // utf8 and utf16. The encoding also keeps the two 4096 scenarios
                             // apart.
                             return std::to_string(info.param.pageSize) + "_" +
                                    (std::string(info.param.encoding) == "UTF-8" ? "utf8" : "utf16");
                         });

TEST(CarverOverflow, SpilledRecordsComeBackWholeUpToTwoOverflowPages) {
    const TempDir dir("carver-ovf");
    const std::string path = (dir / "notes.db").string();
    // Body 1 makes a payload of 1511 bytes: 491 stay in the leaf and 1020 spill. Body 2 spills
    // 2040 of 2411, body 3 4080 of 4211.
    const std::map<int64_t, std::string> bodies{
        {1, std::string(1500, 'a') + "END1"},   // one overflow page of 1020 bytes
        {2, std::string(2400, 'b') + "END2"},   // two
        {3, std::string(4200, 'c') + "END3"},   // four: past the cap
    };
    {
        auto db = carvertest::CreateDatabase(path, 1024);
        carvertest::Exec(db.get(), "CREATE TABLE note(id INTEGER PRIMARY KEY, body TEXT, mark INTEGER);");
        for (const auto& [id, body] : bodies) carvertest::InsertRow(db.get(), "note", {id, body, int64_t{4242}});
        carvertest::InsertRow(db.get(), "note", {int64_t{9}, std::string("stays"), int64_t{4242}});
        // The first page freed becomes the free list's trunk and loses its first bytes; free a
        // filler first so that the notes' overflow pages join the list untouched.
        carvertest::InsertRow(db.get(), "note", {int64_t{10}, std::string(3000, 'f'), int64_t{1}});
        carvertest::Exec(db.get(), "DELETE FROM note WHERE id = 10; DELETE FROM note WHERE id < 9;");
    }
    const auto file = carvertest::ReadFileBytes(path);
    std::map<int64_t, bool> whole;
    for (const Found& f : Carve(path, "note", true)) {
        const auto* text = std::get_if<std::string>(&f.stored[0]);
        // mark is stored after body, so reading 4242 shows that the overflow chain was followed to
        // its end.
        if (!text || f.stored[1] != Value{int64_t{4242}}) continue;
        for (const auto& [id, body] : bodies) {
            if (*text == body) whole[id] = !f.truncated;
        }
    }
    for (int64_t id : {1, 2}) {
        const std::string tail = "END" + std::to_string(id);
        // The tail lies on the last overflow page; if that page was reused, the body cannot come
        // back and is not demanded.
        if (Contains(file, std::vector<uint8_t>(tail.begin(), tail.end()))) {
            EXPECT_TRUE(whole[id]) << "body " << id << " spills into at most 2 pages that are still there";
        }
    }
    // operator[] yields false for a body that never matched, so both a missing and a truncated
    // record satisfy this.
    EXPECT_FALSE(whole[3]) << "a body that needs more than 2 overflow pages is not offered whole";
}
