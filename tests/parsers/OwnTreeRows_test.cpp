// The messages parser over sms.db files whose indexes lack rows of their tables (a root that names
// no cell, a leaf cut short): every live message is read live, with its number, and every
// deleted one carved as deleted, as from the undamaged file; the log names the index. And over one
// whose table's walk reads fewer rows than a whole index names: the index still witnesses them.
#include "BackupFileGroup.h"
#include "CSMS.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "ParserScan.h"
#include "PhoneDatabaseBuilder.h"
#include "TablePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Each message as (deleted, "number: text").
using Records = std::multiset<std::pair<bool, std::string>>;

Records RunMessages(ParserScan& scan) {
    CSMS(&scan.Engine()).Run();
    Records records;
    for (const SmsThreadNode& thread : scan.Engine().SmsList)
        for (const SmsMessageNode& message : thread.MessageList)
            records.emplace(message.bDelete != 0, thread.sAddress + ": " + message.sText);
    return records;
}

size_t DeletedIn(const Records& records) {
    return size_t(std::count_if(records.begin(), records.end(), [](const auto& record) { return record.first; }));
}

// `messages` messages over `handles` numbers, every other one an iMessage address (whose handle
// no carving of SMS handles finds again), every 10th message deleted; `sql` runs after the rows.
std::filesystem::path WriteMessages(ParserScan& scan, int messages, int handles, const std::vector<std::string>& sql) {
    phonedb::SmsDatabase db;
    for (int h = 1; h <= handles; ++h)
        db.handles.push_back({h, "+1415555" + std::to_string(1000 + h), h % 2 == 0 ? "iMessage" : "SMS"});
    for (int i = 0; i < messages; ++i)
        db.messages.push_back({"message " + std::to_string(i), kApple0 + i * 60, i % 2 == 0, 1 + i % handles, "", i % 10 == 3});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    if (!sql.empty()) {
        EXPECT_TRUE(PhoneDatabaseBuilder::Apply(file, sql));
    }
    return file;
}

// How the index is damaged.
enum class Damage {
    kEmptyRoot,    // its root, a leaf, names no cell
    kCutLeaf,      // its right-most leaf loses 20 cells
    kRowTwice,     // its root leaf's second entry names the row the third names: as many entries
};

// The byte of an index leaf's cell that holds its row's rowid, the last of its record (the
// cell's payload size and its record's header size of one byte each, the rowid's serial type 1).
size_t RowidByte(const std::string& page, int cell) {
    const size_t at = uint8_t(page[size_t(8 + 2 * cell)]) << 8 | uint8_t(page[size_t(9 + 2 * cell)]);
    const size_t header = uint8_t(page[at + 1]);
    EXPECT_EQ(page[at + header], 1) << "a rowid of one byte";
    return at + uint8_t(page[at]);
}

struct Case {
    const char* what;
    int messages, handles;
    std::vector<std::string> sql;  // run on both files after the rows
    const char* index;
    Damage damage;
};

}  // namespace

// Before: with message's guid index naming no cell, its count of 0 skipped the table (no live
// message, the live ones carved as deleted); with one of handle's indexes naming none, its count
// of 0 skipped the table, or its rows were read from the index: the messages of iMessage
// addresses lost their number; with an index of message's handle and date cut short, the
// messages it lacked were read as deleted or not at all. No line of the log named the index.
// An index that names one row twice and another not at all holds as many entries as its table
// holds rows (no check of the pages tells it): before, the number it lacked was lost and the row
// it named twice gave its number to the messages of the other.
TEST(OwnTreeRows, AnIndexThatLacksRowsOfItsTableDecidesNone) {
    const Case cases[] = {
        {"message's guid index names no row", 40, 4, {}, "sqlite_autoindex_message_1", Damage::kEmptyRoot},
        {"handle's index of its ROWID names no row", 40, 12, {}, "sqlite_autoindex_handle_1", Damage::kEmptyRoot},
        {"handle's index of number and service names no row", 40, 12, {}, "sqlite_autoindex_handle_2", Damage::kEmptyRoot},
        {"handle's index of number and service names one row twice", 40, 12, {}, "sqlite_autoindex_handle_2", Damage::kRowTwice},
        {"an index of message's handle and date lacks 20 rows",
         900, 3, {"CREATE INDEX message_idx_handle ON message(handle_id, date)"}, "message_idx_handle", Damage::kCutLeaf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan whole(10), damaged(10);
        WriteMessages(whole, c.messages, c.handles, c.sql);
        const auto file = WriteMessages(damaged, c.messages, c.handles, c.sql);
        const uint32_t root = crafted::RootPage(file, c.index);
        const uint32_t page = c.damage == Damage::kCutLeaf ? crafted::RightmostLeaf(file, root) : root;
        std::string bytes = crafted::PageBytes(file, page);
        ASSERT_EQ(bytes[0], 0x0A) << "an index leaf";
        const uint16_t cells = crafted::CellCountOf(file, page);
        ASSERT_GT(cells, c.damage == Damage::kCutLeaf ? 40 : 2);
        switch (c.damage) {
            case Damage::kEmptyRoot: crafted::CutCells(file, page, 0); break;
            case Damage::kCutLeaf: crafted::CutCells(file, page, uint16_t(cells - 20)); break;
            case Damage::kRowTwice:
                bytes[RowidByte(bytes, 1)] = bytes[RowidByte(bytes, 2)];
                crafted::WritePages(file, page, {bytes});
                break;
        }

        const Records expected = RunMessages(whole);
        ASSERT_EQ(expected.size() - DeletedIn(expected), size_t(c.messages - c.messages / 10));
        ASSERT_GT(DeletedIn(expected), 0u);
        EngineLogCapture log;
        EXPECT_EQ(RunMessages(damaged), expected) << testing::PrintToString(log.Lines());
        if (c.damage != Damage::kRowTwice) {
            EXPECT_TRUE(log.Has(std::string("index ") + c.index + ": lists ")) << testing::PrintToString(log.Lines());
        }
    }
}

// A link of message bent onto a freed page that holds an older version of its leaf, one that lacks
// the leaf's two lowest rows and holds the others' older texts: the table's walk reads two rows
// fewer than its whole index on guid names. The count says that one of the two is wrong, not
// which: the index still witnesses the table's rows, so the two it names that no reached leaf
// holds are read live from the intact leaf that holds them; the walk's older texts are read as the
// link gives them, and the leaf's current texts come out as deleted rows, none lost. Before, the
// index was silenced by its count and the two messages were shown nowhere.
TEST(OwnTreeRows, AWalkShortOfAWholeIndexKeepsTheRowsTheIndexNames) {
    const std::vector<std::string> purge{"DELETE FROM message WHERE ROWID BETWEEN 300 AND 420"};
    ParserScan whole(10), damaged(10);
    WriteMessages(whole, 900, 3, purge);
    const auto file = WriteMessages(damaged, 900, 3, purge);
    const TablePages pages = ReadTablePages(file, "message");
    ASSERT_TRUE(pages.rootIsInterior);
    const std::vector<uint32_t> listed = FreeListLeaves(file);
    ASSERT_FALSE(listed.empty()) << "a freed page";
    const uint32_t freed = listed.front();
    const auto leaf = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                   [](const TableLeafPage& l) { return l.firstRowid > 600 && l.cells > 6; });
    ASSERT_NE(leaf, pages.leaves.end());
    crafted::WritePages(file, freed, {OlderVersionOf(file, *leaf, 2, "message", "MESSAGE")});
    crafted::PutU32At(file, leaf->linkAt, freed);

    const Records expected = RunMessages(whole);
    EngineLogCapture log;
    const Records got = RunMessages(damaged);
    auto shown = [&](bool deleted, const std::string& text) { return got.count({deleted, text}) > 0; };
    std::vector<std::string> lacked, lost, deletedLive;
    for (const auto& [deleted, text] : expected) {
        const int64_t rowid = std::stoll(text.substr(text.rfind(' ') + 1)) + 1;  // "number: message N" is row N + 1
        if (!deleted && rowid < leaf->firstRowid + 2 && rowid >= leaf->firstRowid && !shown(false, text))
            lacked.push_back(text);
        if (!shown(false, text) && !shown(true, text)) lost.push_back(text);
        if (deleted && shown(false, text)) deletedLive.push_back(text);
    }
    EXPECT_TRUE(lacked.empty()) << "rows the index names, not shown live: " << testing::PrintToString(lacked)
                                << testing::PrintToString(log.Lines());
    EXPECT_TRUE(lost.empty()) << "messages shown nowhere: " << testing::PrintToString(lost);
    EXPECT_TRUE(deletedLive.empty()) << "deleted messages shown live: " << testing::PrintToString(deletedLive);
    EXPECT_TRUE(log.Has("index sqlite_autoindex_message_1: lists ")) << testing::PrintToString(log.Lines());
}
