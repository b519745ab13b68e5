#include "BackupFileGroup.h"
#include "CCalendar.h"
#include "CalendarDatabases.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "ParserScan.h"

#include <gtest/gtest.h>

namespace {

struct Event {
    bool deleted;
    std::string title, content, address;
    int64_t start, end;
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{" << e.deleted << ", " << e.title << ", " << e.content << ", " << e.address << ", " << e.start
               << ", " << e.end << "}";
}

std::vector<Event> Events(const CScanManager& engine) {
    std::vector<Event> events;
    for (const CalendarEventNode& n : engine.CalendarList)
        events.push_back({n.bDelete != 0, n.sTitle, n.sContent, n.sAddress, n.lStartTime, n.lEndTime});
    return events;
}

struct LayoutCase {
    const char* name;
    int iosMajor;
    phonedb::CalendarLayout layout;
};
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }
class CalendarLayouts : public ::testing::TestWithParam<LayoutCase> {};

constexpr int64_t kYear = 365 * 86400;

}  // namespace

// Live events read with their places, deleted ones carved and marked (also one starting a year
// ahead: no upper bound), a live event's equal twin published once, carved reminders left out,
// deleted events first and each group latest start first.
TEST_P(CalendarLayouts, ReadsCarvesAndOrders) {
    const LayoutCase& c = GetParam();
    ParserScan scan(c.iosMajor);
    phonedb::CalendarDatabase db;
    db.layout = c.layout;
    const double a = kApple0 + 0.25;
    db.items = {
        {2, "Dentist", "Check-up", a + 100, a + 3700, 0, 0, 1, "Bay Dental Clinic", false},
        {2, "Standup", "", a + 300, a + 1200, 0, 0, 1, "", false},
        {2, "Dentist", "Check-up", a + 100, a + 3700, 0, 0, 1, "Bay Dental Clinic", false},  // twin
        {2, "Old party", "Bring cake", a + 200, a + 900, 0, 0, 1, "Main St 5", true},
        {2, "Trip next year", "", a + kYear * 7, a + kYear * 7 + 60, 0, 0, 1, "", true},
        {2, "No dates", "", 0, 0, 0, 0, 1, "", false},
    };
    if (c.layout == phonedb::CalendarLayout::Item)
        db.items.push_back({3, "Deleted reminder", "", a + 50, 0, 0, 0, 1, "", true});
    ASSERT_TRUE(phonedb::WriteCalendarDatabase(scan.Place(kGroupCalendar, phonedb::kCalendarDb), db));

    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CCalendar(&engine).Run());
    const std::vector<Event> expected = {
        {true, "Trip next year", "", "", kUnix0 + kYear * 7, kUnix0 + kYear * 7 + 60},
        {true, "Old party", "Bring cake", "Main St 5", kUnix0 + 200, kUnix0 + 900},
        {false, "Standup", "", "", kUnix0 + 300, kUnix0 + 1200},
        {false, "Dentist", "Check-up", "Bay Dental Clinic", kUnix0 + 100, kUnix0 + 3700},
        {false, "No dates", "", "", 0, 0},
    };
    // A carved CalendarItem names its place by a Location row that is still live.
    EXPECT_EQ(Events(engine), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CalendarLayouts,
                         ::testing::Values(LayoutCase{"CalendarItem", 10, phonedb::CalendarLayout::Item},
                                           LayoutCase{"Event", 4, phonedb::CalendarLayout::Event}),
                         [](const auto& info) { return std::string(info.param.name); });

// Places: an event whose location id names no Location row keeps an empty address, and a
// Location row with an empty title is not read.
TEST(CCalendar, LocationWithoutRowOrTitleLeavesTheAddressEmpty) {
    ParserScan scan(10);
    phonedb::CalendarDatabase db;
    db.items = {{2, "Lunch", "", kApple0 + 10.5, kApple0 + 20.5, 0, 0, 1, "Cafe", false},
                {2, "Walk", "", kApple0 + 30.5, kApple0 + 40.5, 0, 0, 1, "Park", false}};
    db.updateSql = {"UPDATE CalendarItem SET location_id=99 WHERE summary='Lunch'",
                    "UPDATE Location SET title='' WHERE title='Park'"};
    ASSERT_TRUE(phonedb::WriteCalendarDatabase(scan.Place(kGroupCalendar, phonedb::kCalendarDb), db));
    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CCalendar(&engine).Run());
    std::vector<std::pair<std::string, std::string>> places;
    for (const CalendarEventNode& n : engine.CalendarList)
        if (!n.bDelete) places.emplace_back(n.sTitle, n.sAddress);
    EXPECT_EQ(places, (std::vector<std::pair<std::string, std::string>>{{"Walk", ""}, {"Lunch", ""}}));
}

TEST(CCalendar, MissingDatabaseGivesNoEvents) {
    ParserScan scan(10);
    CScanManager& engine = scan.Engine();
    EXPECT_FALSE(CCalendar(&engine).Run());
    EXPECT_EQ(engine.CalendarList.nCount(), 0);
}

// One bit flipped on page 1 of the calendar database. In the definition of another table (or
// of an index) the events are read and carved as from the intact file, and the log names the
// definition SQLite passed over; in the header's magic or in the definition of the event table
// itself nothing can be read, and the log says why. Before, any damaged definition lost every
// table of the database, without a word in the log.
TEST(CCalendar, DamagedDefinitionOnPageOneCostsItsOwnTableOnly) {
    struct Case {
        const char* what;
        std::string_view damaged;  // its first byte gets the flip
        bool eventsRead;
        const char* logged;
    };
    const Case cases[] = {
        {"another table", "CREATE TABLE Alarm", true, "malformed database schema (Alarm)"},
        {"an index", "CREATE INDEX", true, "malformed database schema (CalendarItemStart)"},
        {"the event table", "CREATE TABLE CalendarItem", false, "malformed database schema (CalendarItem)"},
        {"the header's magic", "SQLite format 3", false, "yields no rows: file is not a database"},
    };
    const double a = kApple0 + 0.25;
    phonedb::CalendarDatabase db;
    db.items = {{2, "Dentist", "Check-up", a + 100, a + 3700, 0, 0, 1, "Bay Dental Clinic", false},
                {2, "Old party", "Bring cake", a + 200, a + 900, 0, 0, 1, "Main St 5", true}};
    db.updateSql = {"CREATE INDEX CalendarItemStart ON CalendarItem(start_date)"};
    const std::vector<Event> events = {
        {true, "Old party", "Bring cake", "Main St 5", kUnix0 + 200, kUnix0 + 900},
        {false, "Dentist", "Check-up", "Bay Dental Clinic", kUnix0 + 100, kUnix0 + 3700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan scan(10);
        const auto file = scan.Place(kGroupCalendar, phonedb::kCalendarDb);
        ASSERT_TRUE(phonedb::WriteCalendarDatabase(file, db));
        const uint64_t at = FindInFile(file, c.damaged);
        ASSERT_LT(at, 4096u);  // on page 1
        FlipByte(file, at);
        EngineLogCapture log;
        CScanManager& engine = scan.Engine();
        CCalendar(&engine).Run();
        EXPECT_EQ(Events(engine), c.eventsRead ? events : std::vector<Event>{});
        EXPECT_TRUE(log.Has(c.logged)) << testing::PrintToString(log.Lines());
    }
}
