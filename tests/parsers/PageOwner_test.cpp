// The messages, calls and chats parsers over databases whose pages break the one-owner rule (each
// page serves one b-tree), or count fewer cells than they hold: every live record is read live and
// every deleted one carved as deleted, as from the undamaged file; of two versions of a lost leaf,
// the one not taken as live is carved.
#include "BackupFileGroup.h"
#include "CCallHistory.h"
#include "CSMS.h"
#include "CWaChat.h"
#include "ChatStorageDatabase.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "ParserScan.h"
#include "PhoneDatabaseBuilder.h"
#include "SqlHelpers.h"
#include "TablePages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace {

constexpr int kMessages = 600, kDeleted = 40;

// The records a run gave (a message's text, a call's number and time), live and deleted.
struct Records {
    std::multiset<std::string> live, deleted;
};

Records RunMessages(ParserScan& scan) {
    CSMS(&scan.Engine()).Run();
    Records r;
    for (const SmsThreadNode& t : scan.Engine().SmsList)
        for (const SmsMessageNode& n : t.MessageList) (n.bDelete ? r.deleted : r.live).insert(n.sText);
    return r;
}

Records RunCalls(ParserScan& scan) {
    CCallHistory(&scan.Engine()).Run();
    Records r;
    for (const CallRecordNode& n : scan.Engine().CallHistoryList)
        (n.bDelete ? r.deleted : r.live).insert(n.sPhone + " at " + std::to_string(n.lDataTime));
    return r;
}

std::filesystem::path WriteMessages(ParserScan& scan) {
    phonedb::SmsDatabase db;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < kMessages; ++i)
        db.messages.push_back({"message " + std::to_string(i) + " about the plans for the weekend", kApple0 + i * 60,
                               i % 2 == 0, 1, "", i % (kMessages / kDeleted) == 7});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    return file;
}

// The same messages over 400 long addresses, each message naming one: handle's b-tree has leaves
// of a few rows each below its root.
std::filesystem::path WriteManyHandles(ParserScan& scan) {
    phonedb::SmsDatabase db;
    for (int h = 1; h <= 400; ++h) db.handles.push_back({h, "friend" + std::to_string(h) + "@" + std::string(900, 'x') + ".example"});
    for (int i = 0; i < kMessages; ++i)
        db.messages.push_back({"message " + std::to_string(i) + " about the plans for the weekend", kApple0 + i * 60,
                               i % 2 == 0, 1 + i % 400, "", i % (kMessages / kDeleted) == 7});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    return file;
}

// CallHistory.storedata of 11 calls and 3 deleted ones: one leaf, page 2.
std::filesystem::path WriteCalls(ParserScan& scan) {
    phonedb::CallDatabase db;
    for (int i = 0; i < 14; ++i)
        db.calls.push_back({"+1 415 555 01" + std::to_string(10 + i), double(kApple0 + 100 * i), 30, i % 2 == 0, i % 5 == 1});
    const auto file = scan.Place(kGroupCallHistory, phonedb::kCallHistoryStoreDb);
    EXPECT_TRUE(phonedb::WriteCallDatabase(file, db));
    return file;
}


// A crafted change of sms.db; it returns the texts that the run must give as deleted besides
// those of the undamaged file (an older version's texts).
using Craft = std::function<std::set<std::string>(const std::filesystem::path&)>;

std::set<std::string> WideEntryFirst(const std::filesystem::path& db) {
    std::string wide = "CREATE TABLE wide(";
    for (int c = 0; c < 300; ++c) wide += (c ? ", c" : "c") + std::to_string(c);
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(
        db, {"PRAGMA writable_schema=ON", "UPDATE sqlite_master SET rowid = rowid + 1000",
             "INSERT INTO sqlite_master(rowid, type, name, tbl_name, rootpage, sql) VALUES(1, 'table', 'wide', 'wide', " +
                 std::to_string(crafted::RootPage(db, "message")) + ", '" + wide + ")')"}));
    return {};
}

// The link to message's fourth leaf leads past the end; the leaf and an older copy of it (before
// ten of its texts changed) lie where no b-tree reaches them, the older one first.
std::set<std::string> TwinLeaves(const std::filesystem::path& db) {
    const TablePages pages = ReadTablePages(db, "message");
    const TableLeafPage leaf = pages.leaves.at(3);
    const std::string older = crafted::PageBytes(db, leaf.page);
    std::set<std::string> before;
    {
        SqliteDb sql = OpenReadOnlyDatabase(db.string(), WalLog::kIgnore);
        SqliteStmt st = PrepareStatement(sql.get(), ("SELECT text FROM message WHERE ROWID BETWEEN " +
                                                     std::to_string(leaf.firstRowid) + " AND " +
                                                     std::to_string(leaf.firstRowid + 9))
                                                        .c_str());
        while (st && sqlite3_step(st.get()) == SQLITE_ROW) before.insert(std::string(ColumnBytesView(st.get(), 0).value_or("")));
    }
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(db, {"PRAGMA secure_delete=OFF",
                                                 "UPDATE message SET text = 'changed ' || ROWID WHERE ROWID BETWEEN " +
                                                     std::to_string(leaf.firstRowid) + " AND " +
                                                     std::to_string(leaf.firstRowid + 9)}));
    const std::string current = crafted::PageBytes(db, leaf.page);
    const uint32_t end = crafted::PageCount(db) + 1;
    crafted::WritePages(db, leaf.page, {older});
    crafted::WritePages(db, end, {current});
    SetRootChild(db, pages, 3, 0x00FFFFFF);
    return before;
}

// The first link of message's root leads to handle's first leaf, whose keys lie in its range.
std::set<std::string> LinkOntoAnotherTablesLeaf(const std::filesystem::path& db) {
    const TablePages handles = ReadTablePages(db, "handle");
    EXPECT_TRUE(handles.rootIsInterior);
    const TablePages messages = ReadTablePages(db, "message");
    EXPECT_LE(handles.leaves.at(0).lastRowid, messages.leaves.at(0).lastRowid);
    SetRootChild(db, messages, 0, handles.leaves.at(0).page);
    return {};
}

std::set<std::string> HalfPageCount(const std::filesystem::path& db) {
    crafted::PutU32At(db, 28, crafted::PageCount(db) / 2);
    return {};
}

// Header bytes 52-55 claim pointer-map pages; the calls' root (their one leaf) is page 2.
std::set<std::string> LyingAutoVacuum(const std::filesystem::path& db) {
    EXPECT_EQ(crafted::RootPage(db, "ZCALLRECORD"), 2u);
    crafted::PutU32At(db, 52, 2);
    return {};
}

// ChatStorage.sqlite of 600 messages of one chat, 40 of them deleted.
std::filesystem::path WriteChats(ParserScan& scan) {
    phonedb::ChatStorage db;
    db.sessions = {{1, "14155550101@s.whatsapp.net", "Emma", 0}};
    for (int i = 0; i < kMessages; ++i)
        db.messages.push_back({1, 0, i % 2 == 0, kApple0 + 0.5 + i * 60, "S" + std::to_string(i),
                               "message " + std::to_string(i) + " about the plans for the weekend", 0, 0, 0,
                               i % (kMessages / kDeleted) == 7});
    const auto file = scan.Place(kGroupWhatsApp, phonedb::kChatStorageDb);
    EXPECT_TRUE(phonedb::WriteChatStorage(file, db));
    auto store = std::make_shared<WaStoreRecord>();
    store->sFolder = phonedb::kChatStorageFolder;
    scan.Manifest().waStores.push_back(store);
    scan.Engine().pWaStoreList = &scan.Manifest().waStores;
    return file;
}

Records RunChats(ParserScan& scan) {
    CWaChat(&scan.Engine()).Run();
    Records r;
    for (const WaChatNode& c : scan.Engine().WaChatList)
        for (const WaMessageNode& m : c.MessageList) (m.bDelete ? r.deleted : r.live).insert(m.sMsg);
    return r;
}

struct ParserCase {
    const char* what;
    std::function<std::filesystem::path(ParserScan&)> write;
    Craft craft;
    std::function<Records(ParserScan&)> run;
};

}  // namespace

// Each crafted shape gives the live and deleted records of the file as it was, and the older
// version of twin leaves as deleted messages beside them. Before: with a 300-column entry named
// first over message's root, no message was read live; with twin leaves, the older texts were
// read live and the current ones were lost; with a short page count, the messages past it were
// lost; with a header claiming pointer-map pages, no call was read live; with message's first
// link on handle's first leaf, message took that leaf and the messages its link hid were carved
// as deleted, and handle lost the leaf's numbers.
TEST(PageOwner, EveryRecordKeepsItsLiveOrDeletedState) {
    const ParserCase cases[] = {
        {"an entry of 300 columns named first over message's root", WriteMessages, WideEntryFirst, RunMessages},
        {"twin lost leaves, the older one first", WriteMessages, TwinLeaves, RunMessages},
        {"a page count of half the file", WriteMessages, HalfPageCount, RunMessages},
        {"message's first link moved onto handle's first leaf", WriteManyHandles, LinkOntoAnotherTablesLeaf, RunMessages},
        {"a header that claims pointer-map pages over the calls' root", WriteCalls, LyingAutoVacuum, RunCalls},
    };
    for (const ParserCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan whole(10), crafted(10);
        c.write(whole);
        const std::set<std::string> older = c.craft(c.write(crafted));
        const Records expected = c.run(whole);
        ASSERT_GT(expected.live.size(), 10u);
        ASSERT_GT(expected.deleted.size(), 2u);
        EngineLogCapture log;
        const Records got = c.run(crafted);
        if (older.empty()) {
            EXPECT_EQ(got.live, expected.live) << testing::PrintToString(log.Lines());
            EXPECT_EQ(got.deleted, expected.deleted);
            continue;
        }
        // The changed texts live, the ones before the change deleted, every other as before.
        EXPECT_EQ(got.live.size(), expected.live.size()) << testing::PrintToString(log.Lines());
        for (const std::string& text : older) {
            EXPECT_EQ(got.live.count(text), 0u) << text;
            EXPECT_EQ(got.deleted.count(text), 1u) << text;
        }
        for (const std::string& text : got.live) EXPECT_TRUE(expected.live.count(text) || text.rfind("changed ", 0) == 0) << text;
        for (const std::string& text : expected.deleted) EXPECT_EQ(got.deleted.count(text), 1u) << text;
    }
}

// A page that counts fewer cells than it holds (its count cut short, the cells and their pointers
// standing whole) hides no record: every live one is read live and every deleted one carved as
// deleted, as from the undamaged file, and the log names the page. Before: with a message leaf of
// sms.db counting 2 of its cells, its other live messages were read nowhere; with a message leaf
// of ChatStorage counting 1, its other live messages were read as deleted; with the root of a
// table counting 1 of its links, the leaves the others named were lost to the table.
TEST(PageOwner, ACountCutShortHidesNoLiveRecord) {
    struct Case {
        const char* what;
        std::function<std::filesystem::path(ParserScan&)> write;
        std::function<Records(ParserScan&)> run;
        const char* table;
        bool root;  // the count of the table's root (an interior page) is cut, else of a leaf amid the others
    };
    const Case cases[] = {
        {"a message leaf of sms.db counts 2 cells", WriteMessages, RunMessages, "message", false},
        {"message's root in sms.db counts 1 link", WriteMessages, RunMessages, "message", true},
        {"a message leaf of ChatStorage counts 1 cell", WriteChats, RunChats, "ZWAMESSAGE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan whole(14), damaged(14);
        c.write(whole);
        const auto file = c.write(damaged);
        const TablePages pages = ReadTablePages(file, c.table);
        ASSERT_TRUE(pages.rootIsInterior);
        ASSERT_GE(pages.leaves.size(), 8u);
        const uint32_t page = c.root ? pages.root : pages.leaves[pages.leaves.size() / 2].page;
        const uint16_t cells = crafted::CellCountOf(file, page);
        ASSERT_GE(cells, 5);
        const uint16_t kept = c.root ? 1 : uint16_t(cells > 30 ? 2 : 1);
        crafted::SetCellCount(file, page, kept);

        const Records expected = c.run(whole);
        ASSERT_GT(expected.live.size(), size_t(kMessages / 2));
        ASSERT_GT(expected.deleted.size(), 10u);
        EngineLogCapture log;
        const Records got = c.run(damaged);
        EXPECT_EQ(got.live, expected.live) << testing::PrintToString(log.Lines());
        EXPECT_EQ(got.deleted, expected.deleted);
        EXPECT_TRUE(log.Has("page " + std::to_string(page) + " counts " + std::to_string(kept) + (kept == 1 ? " cell" : " cells") + ", but " +
                            std::to_string(cells - kept) + " more stand whole past its count"))
            << testing::PrintToString(log.Lines());
    }
}
