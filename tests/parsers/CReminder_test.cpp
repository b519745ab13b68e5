#include "BackupFileGroup.h"
#include "CReminder.h"
#include "CReminderEx.h"
#include "CalendarDatabases.h"
#include "EngineLogCapture.h"
#include "HangGuard.h"
#include "ParserScan.h"
#include "PhoneDatabaseBuilder.h"
#include "QueryGuard.h"
#include "ScanLedger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace {

struct Reminder {
    bool deleted;
    std::string title, content, list, location;
    bool complete;
    int64_t time;
    bool operator==(const Reminder&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Reminder& r) {
    return out << "{" << r.deleted << ", " << r.title << ", " << r.content << ", " << r.list << ", " << r.location
               << ", " << r.complete << ", " << r.time << "}";
}

std::vector<Reminder> Reminders(const CScanManager& engine) {
    std::vector<Reminder> reminders;
    for (const ReminderNode& n : engine.ReminderList)
        reminders.push_back({n.bDelete != 0, n.sTitle, n.sContent, n.sType, n.sLocation, n.bComplete != 0, n.lDataTime});
    return reminders;
}

}  // namespace

// The calendar database's reminders: live ones with their list names and the places of their
// location alarms (both forms of the Alarm table), carved ones marked deleted that keep their
// list name; carved events left out; deleted reminders at the head.
TEST(CReminder, ReadsCarvesAndJoinsListsAndPlaces) {
    for (const bool ownerId : {false, true}) {
        SCOPED_TRACE(ownerId ? "owner_id" : "calendaritem_owner_id");
        ParserScan scan(8);
        phonedb::CalendarDatabase db;
        db.ownerIdAlarms = ownerId;
        db.calendars = {{1, "Home", 2304}, {2, "Work", 2304}, {3, "Birthdays", 0}, {4, "", 2304}};
        const double a = kApple0 + 0.5;
        db.items = {
            {3, "Buy milk", "2 litres", a + 10, 0, 0, 0, 1, "", false},
            {3, "Send report", "", a + 20, 0, a + 30, 1, 2, "Office", false},
            {2, "An event", "", a + 5, a + 50, 0, 0, 3, "", true},
            {3, "Unnamed list", "", a + 60, 0, 0, 0, 4, "", false},
            {3, "Old negative", "", -100.5, 0, 0, 0, 2, "", true},
            // The freed cell's first bytes (its rowid among them) hold the free-block header, so
            // the carved row cannot name the alarm's owner: no place.
            {3, "Call mum", "Sunday", a + 40, 0, 0, 5, 1, "Home street 1", true},
        };
        ASSERT_TRUE(phonedb::WriteCalendarDatabase(scan.Place(kGroupCalendarReminders, phonedb::kCalendarDb), db));
        CScanManager& engine = scan.Engine();
        ASSERT_TRUE(CReminder(&engine).Run());
        const std::vector<Reminder> expected = {
            {true, "Old negative", "", "Work", "", false, -100},
            {true, "Call mum", "Sunday", "Home", "", false, kUnix0 + 40},
            {false, "Buy milk", "2 litres", "Home", "", false, kUnix0 + 10},
            {false, "Send report", "", "Work", "Office", true, kUnix0 + 20},
            {false, "Unnamed list", "", "", "", false, kUnix0 + 60},
        };
        EXPECT_EQ(Reminders(engine), expected);
    }
}

namespace {

struct StoreCase {
    const char* name;
    phonedb::ReminderStoreLayout layout;
};
void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }
class ReminderStores : public ::testing::TestWithParam<StoreCase> {};

}  // namespace

// A reminder store: live reminders (one marked for deletion shown as deleted), the address of a
// location alarm's trigger joined within the store, carved reminders marked deleted with their
// own fields, priorities outside 0, 1, 5, 9 rejected, only .sqlite files opened, and a reminder
// already listed by the calendar database's reader listed once.
TEST_P(ReminderStores, ReadsCarvesJoinsAndMerges) {
    const StoreCase& c = GetParam();
    ParserScan scan(14);
    const double a = kApple0 + 0.75;
    phonedb::ReminderStore store;
    store.layout = c.layout;
    store.reminders = {
        {"Water plants", "Balcony", a + 10, a + 100, 0, 0, false, "", "", false},
        {"Pick up parcel", "", a + 20, 0, a + 25, 1, false, "", "Post office, Main St", false},
        {"Marked", "", a + 30, 0, 0, 0, true, "", "", false},
        {"Gone reminder", "was here", a + 40, a + 400, 0, 5, false, "", "", true},
        {"Bad priority", "", a + 50, 0, 0, 3, false, "", "", true},
        // Whole seconds are stored as integers (numeric affinity): read and carved all the same.
        {"Whole seconds", "", double(kApple0 + 70), 0, double(kApple0 + 75), 0, false, "", "", false},
        {"Gone whole", "", double(kApple0 + 80), 0, 0, 0, false, "", "", true},
    };
    ASSERT_TRUE(phonedb::WriteReminderStore(scan.PlaceReminderStoreFile("Data-1.sqlite"), store));
    // A second store whose alarm keys collide with the first one's rows.
    phonedb::ReminderStore second;
    second.layout = c.layout;
    second.reminders = {{"Second store", "", a + 60, 0, 0, 0, false, "", "Far away", false}};
    ASSERT_TRUE(phonedb::WriteReminderStore(scan.PlaceReminderStoreFile("Data-2.sqlite"), second));
    // Not a store: never opened.
    ASSERT_TRUE(phonedb::WriteReminderStore(scan.PlaceReminderStoreFile("Data-1.sqlite.bak"), second));

    CScanManager& engine = scan.Engine();
    // What the calendar database's reader listed before.
    auto listed = std::make_unique<ReminderNode>();
    listed->sTitle = "Water plants";
    listed->sContent = "Balcony";
    listed->lDataTime = kUnix0 + 10;
    engine.ReminderList.PushBack(std::move(listed));
    ASSERT_TRUE(CReminderEx(&engine).Run());
    const std::vector<Reminder> expected = {
        {true, "Gone reminder", "was here", "", "", false, kUnix0 + 40},
        {true, "Gone whole", "", "", "", false, kUnix0 + 80},
        {true, "Marked", "", "", "", false, kUnix0 + 30},  // marked for deletion on the phone
        {false, "Water plants", "Balcony", "", "", false, kUnix0 + 10},
        {false, "Pick up parcel", "", "", "Post office, Main St", true, kUnix0 + 20},
        {false, "Whole seconds", "", "", "", true, kUnix0 + 70},
        {false, "Second store", "", "", "Far away", false, kUnix0 + 60},
    };
    EXPECT_EQ(Reminders(engine), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReminderStores,
                         ::testing::Values(StoreCase{"ZREMCDREMINDER", phonedb::ReminderStoreLayout::Reminders},
                                           StoreCase{"ZREMCDOBJECT", phonedb::ReminderStoreLayout::Objects}),
                         [](const auto& info) { return std::string(info.param.name); });

// A store whose Z_PRIMARYKEY lacks an entity gives no live rows (carving still runs).
TEST(CReminderEx, StoreWithoutTheTriggerEntityReadsNoLiveRows) {
    ParserScan scan(14);
    phonedb::ReminderStore store;
    store.withTriggerEntity = false;
    store.reminders = {{"Live", "", kApple0 + 10.5, 0, 0, 0, false, "", "", false},
                       {"Carved", "", kApple0 + 20.5, 0, 0, 0, false, "", "", true}};
    ASSERT_TRUE(phonedb::WriteReminderStore(scan.PlaceReminderStoreFile("Data-1.sqlite"), store));
    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CReminderEx(&engine).Run());
    EXPECT_EQ(Reminders(engine), (std::vector<Reminder>{{true, "Carved", "", "", "", false, kUnix0 + 20}}));
}

// A store whose last changes live only in its write-ahead log (beside it in the backup): the
// reminder added there is read, the log itself is not taken for a store, and the backup's files
// stay as they were.
TEST(CReminderEx, ReadsTheStoreWithItsLog) {
    ParserScan scan(14);
    TempDir scratch;
    const std::filesystem::path source = scratch / "Data-1.sqlite";
    phonedb::ReminderStore store;
    store.reminders = {{"Before the log", "", kApple0 + 10.5, 0, 0, 0, false, "", "", false}};
    ASSERT_TRUE(phonedb::WriteReminderStore(source, store));
    const FixtureResult logged = PhoneDatabaseBuilder::CommitToLog(
        source, {"INSERT INTO ZREMCDREMINDER (Z_ENT,Z_OPT,ZMARKEDFORDELETION,ZPRIORITY,ZCREATIONDATE,ZTITLE) "
                 "VALUES (12,1,0,0," + std::to_string(kApple0 + 20.5) + ",'Only in the log')"});
    ASSERT_TRUE(logged) << logged.error;
    std::filesystem::copy_file(source, scan.PlaceReminderStoreFile("Data-1.sqlite"));
    std::filesystem::copy_file(source.string() + "-wal", scan.PlaceReminderStoreFile("Data-1.sqlite-wal"));
    const auto before = FileDigestsBelow(scan.Backup());
    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CReminderEx(&engine).Run());
    EXPECT_EQ(Reminders(engine), (std::vector<Reminder>{{false, "Before the log", "", "", "", false, kUnix0 + 10},
                                                        {false, "Only in the log", "", "", "", false, kUnix0 + 20}}));
    EXPECT_EQ(FileDigestsBelow(scan.Backup()), before);
}

namespace {

// A reminder store whose entity table holds `rows` rows stored before its Z_NAME column was added,
// with a default of `spaces` blanks compared in RTRIM order: the parser's look-up of its entities
// by name trims that default at every row, a tenth of a millisecond for every 100,000 blanks.
std::vector<std::string> SlowEntityTable(int rows, size_t spaces) {
    return {"CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_SUPER INTEGER, Z_MAX INTEGER)",
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(rows) +
                ") INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_SUPER, Z_MAX) SELECT i, 0, i FROM c",
            "ALTER TABLE Z_PRIMARYKEY ADD COLUMN Z_NAME TEXT COLLATE RTRIM DEFAULT '" + std::string(spaces, ' ') + "'"};
}

}  // namespace

// Four stores whose every live read is slow share the scan's one budget of time: each query that
// is cut is told with the time it was given, and together those are the scan's common part once
// and the floors the stores' bytes call for (a second per MiB begun, and their steps), not the
// common part four times over; a fifth, honest store after them is still read whole. Before,
// each store's connection had a budget of its own, the common part included: four stores of a
// megabyte took 128 s.
TEST(CReminderEx, StoresOfSlowReadsShareTheScansOneBudget) {
    constexpr auto kCommon = std::chrono::seconds(2);
    ParserScan scan(14);
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(scan.PlaceReminderStoreFile("Data-" + std::to_string(i) + ".sqlite"),
                                                SlowEntityTable(25'000, 400'000)));
    phonedb::ReminderStore honest;
    honest.reminders = {{"Honest one", "", kApple0 + 10.5, 0, 0, 0, false, "", "", false},
                        {"Honest two", "", kApple0 + 20.5, 0, 0, 0, false, "", "", false}};
    ASSERT_TRUE(phonedb::WriteReminderStore(scan.PlaceReminderStoreFile("Data-5.sqlite"), honest));
    CScanManager& engine = scan.Engine();
    engine.SetLedger(std::make_shared<ScanLedger>(ScanLedger::Amount{kBaseSteps, kCommon}));
    EngineLogCapture log;
    HangGuard guard("the reading of the stores", [&engine] { engine.Stop(); });
    CReminderEx(&engine).Run();
    guard.Finish();

    // "... ran for more than <s> s, the time its <bytes> bytes and <steps> steps call for and a
    // part of the scan's common budget".
    const std::regex told(R"(ran for more than ([0-9.]+) s, the time its ([0-9]+) bytes and ([0-9]+) steps call for and a part of the scan's common budget)");
    double given = 0, bound = std::chrono::duration<double>(kCommon).count();
    int cut = 0;
    for (const std::string& line : log.Lines()) {
        std::smatch m;
        if (!std::regex_search(line, m, told)) continue;
        ++cut;
        given += std::stod(m[1]);
        bound += std::ceil(std::stod(m[2]) / double(kBytesPerSecond)) + std::stod(m[3]) * 1e-6 * double(kTimePerStep.count()) +
                 0.01;
    }
    EXPECT_EQ(cut, 4) << testing::PrintToString(log.Lines());
    EXPECT_LE(given, bound) << testing::PrintToString(log.Lines());
    const auto reminders = Reminders(engine);
    EXPECT_EQ(reminders, (std::vector<Reminder>{{false, "Honest one", "", "", "", false, kUnix0 + 10},
                                                {false, "Honest two", "", "", "", false, kUnix0 + 20}}));
}
