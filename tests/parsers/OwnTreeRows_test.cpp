// The messages parser over sms.db files whose indexes lack rows of their tables (a root that names
// no cell, a leaf cut short): every live message is read live, with its number, and every
// deleted one carved as deleted, as from the undamaged file; the log names the index.
#include "BackupFileGroup.h"
#include "CSMS.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "ParserScan.h"
#include "PhoneDatabaseBuilder.h"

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

// `messages` messages over `handles` numbers, every 10th deleted; `sql` runs after the rows.
std::filesystem::path WriteMessages(ParserScan& scan, int messages, int handles, const std::vector<std::string>& sql) {
    phonedb::SmsDatabase db;
    for (int h = 1; h <= handles; ++h) db.handles.push_back({h, "+1415555" + std::to_string(1000 + h)});
    for (int i = 0; i < messages; ++i)
        db.messages.push_back({"message " + std::to_string(i), kApple0 + i * 60, i % 2 == 0, 1 + i % handles, "", i % 10 == 3});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    if (!sql.empty()) EXPECT_TRUE(PhoneDatabaseBuilder::Apply(file, sql));
    return file;
}

uint32_t U32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 | uint32_t(uint8_t(bytes[at + 2])) << 8 |
           uint8_t(bytes[at + 3]);
}

// The right-most leaf of an index (its root's right-most child, and so on down).
uint32_t RightmostLeaf(const std::filesystem::path& db, uint32_t page) {
    for (std::string bytes = crafted::PageBytes(db, page); bytes[0] == 0x02; bytes = crafted::PageBytes(db, page))
        page = U32(bytes, 8);
    return page;
}

uint16_t CellCountOf(const std::filesystem::path& db, uint32_t page) {
    const std::string bytes = crafted::PageBytes(db, page);
    return uint16_t(uint8_t(bytes[3]) << 8 | uint8_t(bytes[4]));
}

// Sets the page's cell count (bytes 3-4 of its header; no index page is page 1).
void SetCellCount(const std::filesystem::path& db, uint32_t page, uint16_t cells) {
    std::string bytes = crafted::PageBytes(db, page);
    bytes[3] = char(cells >> 8);
    bytes[4] = char(cells & 0xFF);
    crafted::WritePages(db, page, {bytes});
}

struct Case {
    const char* what;
    int messages, handles;
    std::vector<std::string> sql;  // run on both files after the rows
    const char* index;
    bool cut;  // the index's right-most leaf loses 20 cells; else its root, a leaf, names none
};

}  // namespace

// Before: with message's guid index naming no cell, its count of 0 skipped the table (no live
// message, the live ones carved as deleted); with handle's (id, service) index naming none, the
// numbers were read from it and every message lost its number; with an index of message's
// handle and date cut short, the messages it lacked were read as deleted or not at all. No line
// of the log named the index.
TEST(OwnTreeRows, AnIndexThatLacksRowsOfItsTableDecidesNone) {
    const Case cases[] = {
        {"message's guid index names no row", 40, 4, {}, "sqlite_autoindex_message_1", false},
        {"handle's index of number and service names no row", 40, 12, {}, "sqlite_autoindex_handle_2", false},
        {"an index of message's handle and date lacks 20 rows",
         900, 3, {"CREATE INDEX message_idx_handle ON message(handle_id, date)"}, "message_idx_handle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan whole(10), damaged(10);
        WriteMessages(whole, c.messages, c.handles, c.sql);
        const auto file = WriteMessages(damaged, c.messages, c.handles, c.sql);
        const uint32_t root = crafted::RootPage(file, c.index);
        const uint32_t page = c.cut ? RightmostLeaf(file, root) : root;
        ASSERT_EQ(crafted::PageBytes(file, page)[0], 0x0A) << "an index leaf";
        const uint16_t cells = CellCountOf(file, page);
        ASSERT_GT(cells, c.cut ? 40 : 0);
        SetCellCount(file, page, c.cut ? uint16_t(cells - 20) : 0);

        const Records expected = RunMessages(whole);
        ASSERT_EQ(expected.size() - DeletedIn(expected), size_t(c.messages - c.messages / 10));
        ASSERT_GT(DeletedIn(expected), 0u);
        EngineLogCapture log;
        EXPECT_EQ(RunMessages(damaged), expected) << testing::PrintToString(log.Lines());
        EXPECT_TRUE(log.Has(std::string("index ") + c.index + ": lists ")) << testing::PrintToString(log.Lines());
    }
}
