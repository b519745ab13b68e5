#include "BackupFileGroup.h"
#include "CAddressBook.h"
#include "CCalendar.h"
#include "CSMS.h"
#include "CWxAddressBook.h"
#include "CalendarDatabases.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "ParserScan.h"
#include "TablePages.h"
#include "WxContactDatabases.h"
#include "WxContactScan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

constexpr int kRows = 600;  // some 20 leaf pages

// A parser over a table of `kRows` rows: where its database lies, how it is written, and the
// live records a run gives.
struct ParserCase {
    const char* name;
    std::string table;
    std::function<std::filesystem::path(ParserScan&)> write;
    std::function<size_t(ParserScan&)> liveRecords;
};

std::filesystem::path WriteMessages(ParserScan& scan) {
    phonedb::SmsDatabase db;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < kRows; ++i)
        db.messages.push_back({"message " + std::to_string(i) + " about the plans for the weekend",
                               kApple0 + i * 60, i % 2 == 0, 1, "", false});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    return file;
}

size_t LiveMessages(ParserScan& scan) {
    CSMS(&scan.Engine()).Run();
    size_t live = 0;
    for (const SmsThreadNode& t : scan.Engine().SmsList)
        for (const SmsMessageNode& m : t.MessageList) live += m.bDelete == 0;
    return live;
}

std::filesystem::path WriteEvents(ParserScan& scan) {
    phonedb::CalendarDatabase db;
    for (int i = 0; i < kRows; ++i)
        db.items.push_back({2, "Meeting " + std::to_string(i), "About the plans for the weekend", kApple0 + i * 3600.5,
                            kApple0 + i * 3600.5 + 1800, 0, 0, 1, "", false});
    const auto file = scan.Place(kGroupCalendar, phonedb::kCalendarDb);
    EXPECT_TRUE(phonedb::WriteCalendarDatabase(file, db));
    return file;
}

size_t LiveEvents(ParserScan& scan) {
    CCalendar(&scan.Engine()).Run();
    size_t live = 0;
    for (const CalendarEventNode& n : scan.Engine().CalendarList) live += n.bDelete == 0;
    return live;
}

}  // namespace

// One damaged page of a phone database's table costs the rows on it, in every parser: the rows
// of every other page are read live (before, SQLite's read of the table ended at the damaged
// page without a word: 19 of 2,033 messages, none of 2,004 events), the leaves a damaged root
// hides are found again, and the log names the database and what was passed over.
TEST(DamagedPages, OneDamagedPageCostsOnlyItsRowsInEveryParser) {
    const ParserCase parsers[] = {
        {"messages", "message", WriteMessages, LiveMessages},
        {"calendar", "CalendarItem", WriteEvents, LiveEvents},
    };
    enum class Damage { MovedCellPointer, OverwrittenLeaf, OverwrittenRoot };
    const std::pair<const char*, Damage> damages[] = {{"a cell pointer moved by 256 bytes", Damage::MovedCellPointer},
                                                      {"a leaf overwritten", Damage::OverwrittenLeaf},
                                                      {"the root overwritten", Damage::OverwrittenRoot}};
    for (const ParserCase& parser : parsers) {
        for (const auto& [what, damage] : damages) {
            SCOPED_TRACE(std::string(parser.name) + ": " + what);
            ParserScan scan(10);
            const auto file = parser.write(scan);
            const TablePages pages = ReadTablePages(file, parser.table);
            ASSERT_GE(pages.leaves.size(), 10u);
            const TableLeafPage& leaf = pages.leaves[pages.leaves.size() / 2];
            size_t expected = kRows;
            std::string logged;
            switch (damage) {
                case Damage::MovedCellPointer:
                    MoveCellPointer(file, leaf, leaf.cells / 2, 256);
                    expected = kRows - 1;  // the cell whose pointer moved, at the least
                    logged = "cells of page " + std::to_string(leaf.page) + " cannot be read";
                    break;
                case Damage::OverwrittenLeaf:
                    OverwritePage(file, pages, leaf.page);
                    expected = kRows - leaf.cells;
                    logged = "up to rowid " + std::to_string(leaf.lastRowid) + " cannot be reached there";
                    break;
                case Damage::OverwrittenRoot:
                    OverwritePage(file, pages, pages.root);
                    logged = "that its b-tree no longer reaches hold its rows; they are read again";
                    break;
            }
            EngineLogCapture log;
            const size_t live = parser.liveRecords(scan);
            EXPECT_GE(live, expected);
            EXPECT_LE(live, size_t(kRows));
            EXPECT_TRUE(log.Has(file.filename().string() + " is damaged; its rows are read from a copy"))
                << testing::PrintToString(log.Lines());
            EXPECT_TRUE(log.Has(", table " + parser.table + ": ")) << testing::PrintToString(log.Lines());
            EXPECT_TRUE(log.Has(logged)) << logged << "\n" << testing::PrintToString(log.Lines());
        }
    }
}

// Without room for the rebuilt copy, SQLite reads the damaged database itself and its read of
// the table stops at the damaged page: the log says so, with SQLite's reason and the rows kept.
// Before, such a read ended without a word unless nothing at all had been read.
TEST(DamagedPages, AReadThatStopsBeforeItsEndSaysSoInTheLog) {
    ParserScan scan(10);
    const auto file = WriteMessages(scan);
    const TablePages pages = ReadTablePages(file, "message");
    ASSERT_GE(pages.leaves.size(), 10u);
    OverwritePage(file, pages, pages.leaves[pages.leaves.size() / 2].page);
    // No work folder (its place is taken by a file) and no temporary folder to fall back on.
    std::ofstream(scan.Backup().parent_path() / "cache") << "not a folder";
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    setenv("TMPDIR", (scan.Backup().parent_path() / "missing").c_str(), 1);
    EngineLogCapture log;
    const size_t live = LiveMessages(scan);
    tmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_LT(live, size_t(kRows));  // the query sorts: it stops before its first row
    EXPECT_TRUE(log.Has(" is read only in part: the read of table message stops after " + std::to_string(live) +
                        " rows (database disk image is malformed); the " + std::to_string(live) + " rows read are kept"))
        << testing::PrintToString(log.Lines());
}

// Deleted messages stay deleted when the free list is lost with the table's root: the freed
// leaves that still hold them are carved as deleted rows, never read as live ones (before, the
// messages of freed leaves came back as live beside the real ones).
TEST(DamagedPages, DeletedMessagesStayDeletedWhenTheFreeListAndTheRootAreLost) {
    constexpr int kDeleted = 400;
    ParserScan scan(10);
    phonedb::SmsDatabase db;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < kRows; ++i)
        db.messages.push_back({"message " + std::to_string(i) + " about the plans for the weekend", kApple0 + i * 60,
                               i % 2 == 0, 1, "", i < kDeleted});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    ASSERT_TRUE(phonedb::WriteSmsDatabase(file, db));
    const TablePages pages = ReadTablePages(file, "message");
    ASSERT_TRUE(pages.rootIsInterior);
    OverwriteBytes(file, 32, std::vector<uint8_t>(8, 0));
    OverwritePage(file, pages, pages.root);
    EngineLogCapture log;
    CSMS(&scan.Engine()).Run();
    size_t live = 0, deleted = 0;
    for (const SmsThreadNode& t : scan.Engine().SmsList)
        for (const SmsMessageNode& m : t.MessageList) (m.bDelete ? deleted : live) += 1;
    EXPECT_EQ(live, size_t(kRows - kDeleted)) << testing::PrintToString(log.Lines());
    EXPECT_GT(deleted, 0u);
}

namespace {

// What a parser kept of the rows of a table with one damaged leaf in a database it reads beside
// its own: the rows it kept, those of the table, those of the damaged leaf, and the log.
struct KeptRows {
    size_t kept = 0, rows = 0, onDamagedLeaf = 0;
    std::string database;  // the file name
    std::vector<std::string> log;
};

// The table's middle leaf of the database overwritten; what the run then gives, counted.
template <typename Run>
KeptRows DamageAndRun(const std::filesystem::path& database, const std::string& table, size_t rows, const Run& run) {
    KeptRows result{0, rows, 0, database.filename().string(), {}};
    const TablePages pages = ReadTablePages(database, table);
    EXPECT_GE(pages.leaves.size(), 5u) << table;
    if (pages.leaves.empty()) return result;
    const TableLeafPage& leaf = pages.leaves[pages.leaves.size() / 2];
    result.onDamagedLeaf = leaf.cells;
    OverwritePage(database, pages, leaf.page);
    EngineLogCapture log;
    result.kept = run();
    result.log = log.Lines();
    return result;
}

KeptRows FriendsOfTheOlderWeChatStore() {
    WxContactScan scan;
    std::vector<wxdb::MmFriendRow> friends;
    for (int i = 0; i < kRows; ++i)
        friends.push_back({"wxid_friend" + std::to_string(10000 + i), 3, "Friend " + std::to_string(i) + " of the older store", "", "", ""});
    std::vector<std::string> statements = wxdb::MmFriendStatements(friends);
    statements.insert(statements.begin() + 2, "BEGIN");  // after the two tables: one write of the rows
    statements.push_back("COMMIT");
    scan.WriteDatabase(scan.Account().sMainDb, statements);
    scan.WriteDatabase(scan.Account().sContactDb, wxdb::ContactDbStatements({}));
    ParserRegistry registry;
    registry.wxContactsOld = [](CScanManager& engine, int32_t account) { CWxAddressBook(&engine, account).Run(); };
    return DamageAndRun(scan.PathOf(scan.Account().sMainDb), "Friend", kRows, [&] {
        const auto contacts = scan.ScanContacts(std::move(registry));
        return size_t(std::count_if(contacts.begin(), contacts.end(),
                                    [](const WxContactCopy& c) { return c.sUserName.rfind("wxid_friend", 0) == 0; }));
    });
}

KeptRows PicturesOfTheContacts() {
    constexpr int kPersons = 300;
    ParserScan scan(10);
    phonedb::AddressBookDatabase book;
    for (int i = 0; i < kPersons; ++i) {
        phonedb::Person person;
        person.first = "Person " + std::to_string(i);
        person.phones = {"+1 415 555 " + std::to_string(1000 + i)};
        person.image = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, char('a' + i % 26));
        book.persons.push_back(person);
    }
    EXPECT_TRUE(phonedb::WriteAddressBook(scan.Place(kGroupAddressBook, phonedb::kAddressBookDb), book));
    const auto images = scan.Place(kGroupAddressBook, phonedb::kAddressBookImagesDb);
    EXPECT_TRUE(phonedb::WriteAddressBookImages(images, book));
    return DamageAndRun(images, "ABFullSizeImage", kPersons, [&] {
        CAddressBook(&scan.Engine()).Run();
        return size_t(std::count_if(scan.Engine().ContactList.begin(), scan.Engine().ContactList.end(),
                                    [](const ContactNode& c) { return !c.sImagePath.empty(); }));
    });
}

}  // namespace

// Every database a parser reads goes through the one checked open, also the ones it reads beside
// its own: one damaged page of the older WeChat store's friends or of the contact pictures costs
// the rows on it (before, SQLite's count of the table failed at the damaged page and every friend
// of that store, every picture, was lost), and the log names the damaged database.
TEST(DamagedPages, ADatabaseReadBesideAParsersOwnIsCheckedToo) {
    const std::pair<const char*, KeptRows (*)()> cases[] = {
        {"the older WeChat store's friends", FriendsOfTheOlderWeChatStore},
        {"the contact pictures", PicturesOfTheContacts},
    };
    for (const auto& [what, run] : cases) {
        SCOPED_TRACE(what);
        const KeptRows kept = run();
        EXPECT_GE(kept.kept, kept.rows - kept.onDamagedLeaf) << testing::PrintToString(kept.log);
        EXPECT_LE(kept.kept, kept.rows);
        const std::string logged = kept.database + " is damaged; its rows are read from a copy";
        EXPECT_TRUE(std::any_of(kept.log.begin(), kept.log.end(),
                                [&](const std::string& line) { return line.find(logged) != std::string::npos; }))
            << testing::PrintToString(kept.log);
    }
}
