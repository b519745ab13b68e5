/*
 * Writes a call history database in each of two layouts, runs the reader on it and compares the
 * published calls with an expected list, field by field. The address book database is written and
 * read first on the same engine, since the calls take their names from its contacts. The stored
 * times differ in epoch and fraction between the layouts, but the expected times are counted from
 * the same kUnix0. A last test runs the reader with no database in place.
 */
#include "BackupFileGroup.h"
#include "CAddressBook.h"
#include "CCallHistory.h"
#include "ParserScan.h"

#include <gtest/gtest.h>

namespace {

struct CallCase {
    const char* name;
    int iosMajor;
    phonedb::CallLayout layout;
    phonedb::BackupPlace place;
    int64_t base;  // the stored time of kUnix0
    // Added to each time built by at(), so that the date is not a whole number; the published time
    // drops it.
    double fraction;
};

struct Call {
    bool deleted, outgoing;
    std::string phone, name;
    int64_t time, duration;
    bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << "{" << c.deleted << ", " << c.outgoing << ", " << c.phone << ", " << c.name << ", " << c.time << ", "
               << c.duration << "}";
}

// GoogleTest finds this by argument lookup and shows the case by its name; without it a failure
// would print the struct as raw bytes.
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class CallLayouts : public ::testing::TestWithParam<CallCase> {};

}  // namespace

// Live calls read, deleted ones carved and marked, old copies of live rows and withheld
// numbers dropped, names joined by normalised number, deleted first and newest first.
TEST_P(CallLayouts, ReadsCarvesAndPublishes) {
    const CallCase& c = GetParam();
    ParserScan scan(c.iosMajor);
    phonedb::AddressBookDatabase book;
    book.persons = NamedContacts();
    ASSERT_TRUE(phonedb::WriteAddressBook(scan.Place(kGroupAddressBook, phonedb::kAddressBookDb), book));

    // For storedata at(100) is kApple0 + 100.5, for call_history kUnix0 + 100; both must be
    // published as kUnix0 + 100.
    auto at = [&](int64_t offset) { return double(c.base + offset) + c.fraction; };
    phonedb::CallDatabase db;
    db.layout = c.layout;
    db.calls = {
        {"+86 138 1234 5678", at(100), 60.25, false, false},
        {"+1 (415) 555-0100", at(200), 30.5, true, false},  // rewritten below: its old copy stays behind
        {"", at(300), 5, false, false},                     // withheld: not read
        {"+86 139 0000 1111", at(150), 10, true, true},
        {"", at(250), 5, false, true},                      // withheld: not recovered
        {"13812345678", at(100), 60.75, false, false},      // equal to the first: published once
        {"+1 650 555 0188", at(50), 20, false, true},
    };
    if (c.layout == phonedb::CallLayout::Record) {
        // A whole-number date is stored as an integer, not a real: read and carved all the same.
        db.calls.push_back({"+1 650 555 0199", double(c.base + 400), 20, false, true});
        db.calls.push_back({"+1 650 555 0198", double(c.base + 410), 20, false, false});
    }
    // The name written here must not show up: the call is expected as "Stone Bob", the contact's
    // name.
    db.updateSql = {c.layout == phonedb::CallLayout::Record
                        ? "UPDATE ZCALLRECORD SET ZNAME='Bob Stone at the office' WHERE ZADDRESS LIKE '+1 (415)%'"
                        : "UPDATE call SET name='Bob Stone at the office' WHERE address LIKE '+1 (415)%'"};
    ASSERT_TRUE(phonedb::WriteCallDatabase(scan.Place(kGroupCallHistory, c.place), db));

    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CAddressBook(&engine).Run());
    ASSERT_TRUE(CCallHistory(&engine).Run());
    std::vector<Call> calls;
    for (const CallRecordNode& n : engine.CallHistoryList)
        calls.push_back({n.bDelete != 0, n.nType != 0, n.sPhone, n.sName, n.lDataTime, n.lDuration});
    // Numbers lose punctuation and the prefix 86 but keep a leading 1. Durations are cut, not
    // rounded: 60.25 and 60.75 both give 60, which is what makes the two calls at offset 100
    // equal.
    std::vector<Call> expected = {
        {true, true, "13900001111", "", kUnix0 + 150, 10},
        {true, false, "16505550188", "", kUnix0 + 50, 20},
        {false, true, "14155550100", "Stone Bob", kUnix0 + 200, 30},
        {false, false, "13812345678", "Lee Anna", kUnix0 + 100, 60},
    };
    if (c.layout == phonedb::CallLayout::Record) {
        expected.insert(expected.begin(), {true, false, "16505550199", "", kUnix0 + 400, 20});
        // After the insert above three deleted calls lead the list, so index 3 is the first live
        // one; offset 410 is later than 200 and comes before it.
        expected.insert(expected.begin() + 3, {false, false, "16505550198", "", kUnix0 + 410, 20});
    }
    EXPECT_EQ(calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CallLayouts,
    ::testing::Values(CallCase{"storedata", 10, phonedb::CallLayout::Record, phonedb::kCallHistoryStoreDb, kApple0, 0.5},
                      CallCase{"call_history", 8, phonedb::CallLayout::Call, phonedb::kCallHistoryDb, kUnix0, 0}),
    [](const auto& info) { return std::string(info.param.name == std::string("storedata") ? "Storedata" : "CallHistoryDb"); });

TEST(CCallHistory, MissingDatabaseGivesNoCalls) {
    ParserScan scan(10);
    CScanManager& engine = scan.Engine();
    EXPECT_FALSE(CCallHistory(&engine).Run());
    EXPECT_EQ(engine.CallHistoryList.nCount(), 0);
}
