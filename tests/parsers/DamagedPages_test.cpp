#include "BackupFileGroup.h"
#include "CCalendar.h"
#include "CSMS.h"
#include "CalendarDatabases.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "ParserScan.h"
#include "TablePages.h"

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
