// The messages, calls and chats parsers over databases whose pages break the one-owner rule (each
// page serves one b-tree), or count fewer cells than they hold: every live record is read live and
// every deleted one carved as deleted, as from the undamaged file; of two versions of a lost leaf,
// the one not taken as live is carved.
#include "BackupFileGroup.h"
#include "ByteReader.h"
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
#include "TableHistory.h"
#include "TablePages.h"
#include "WeChatStores.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <functional>
#include <random>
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

// Which of the messages written are deleted: by default every 15th (40 of 600).
using Deleted = std::function<bool(int)>;
bool EveryFifteenth(int i) { return i % (kMessages / kDeleted) == 7; }

std::string MessageText(int i) { return "message " + std::to_string(i) + " about the plans for the weekend"; }

// sms.db of `count` messages over one handle, on pages of `pageSize` bytes, in the auto-vacuum mode.
std::filesystem::path WriteMessagesOf(ParserScan& scan, int count, const Deleted& deleted, int pageSize,
                                      const std::string& autoVacuum = "NONE") {
    phonedb::SmsDatabase db;
    db.pageSize = pageSize;
    db.autoVacuum = autoVacuum;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < count; ++i)
        db.messages.push_back({MessageText(i), kApple0 + i * 60, i % 2 == 0, 1, "", deleted(i)});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    return file;
}

std::filesystem::path WriteMessages(ParserScan& scan) { return WriteMessagesOf(scan, kMessages, EveryFifteenth, 4096); }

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

// What a crafted change of sms.db leaves besides the records of the undamaged file: the texts
// the run must give as deleted (an older version's), and those it must give live besides (a
// message the change added).
struct CraftedTexts {
    std::set<std::string> older, added;
};
using Craft = std::function<CraftedTexts(const std::filesystem::path&)>;

CraftedTexts WideEntryFirst(const std::filesystem::path& db) {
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
CraftedTexts TwinLeaves(const std::filesystem::path& db) {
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
    return {before, {}};
}

// The link to message's fourth leaf leads past the end; the leaf and an older copy of it (before
// a message was added in a gap of its rowids, where a deleted one stood) lie where no b-tree
// reaches them, the older one later in the file: no free space tells which is newer, the index
// on guid does (it names the added message).
CraftedTexts TwinLeavesWithAMessageAdded(const std::filesystem::path& db) {
    const TablePages pages = ReadTablePages(db, "message");
    const TableLeafPage leaf = pages.leaves.at(3);
    const std::string older = crafted::PageBytes(db, leaf.page);
    int64_t gap = leaf.firstRowid;  // message i is deleted where i % 15 == 7: rowid i + 1
    while (gap % 15 != 8) ++gap;
    EXPECT_LT(gap, leaf.lastRowid);
    // Longer than a freed cell: the added one takes the page's unused room, the deleted rows' bytes stay.
    const std::string text = "added " + std::to_string(gap) + " " + std::string(120, 'a');
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(
        db,
        {"PRAGMA secure_delete=OFF",
         "INSERT INTO message(ROWID, guid, text, handle_id, date, is_from_me) SELECT " + std::to_string(gap) +
             ", 'added', '" + text + "', handle_id, date + 1, is_from_me FROM message WHERE ROWID = " +
             std::to_string(leaf.firstRowid)}));
    const TableLeafPage now = ReadTablePages(db, "message").leaves.at(3);
    EXPECT_EQ(now.page, leaf.page);
    EXPECT_EQ(now.cells, leaf.cells + 1) << "the leaf took the message without a split";
    const std::string current = crafted::PageBytes(db, leaf.page);
    for (int64_t rowid = gap - 15; rowid > leaf.firstRowid; rowid -= 15)
        EXPECT_NE(current.find(MessageText(int(rowid - 1))), std::string::npos)
            << "a deleted row's bytes stay";
    crafted::WritePages(db, crafted::PageCount(db) + 1, {older});
    SetRootChild(db, pages, 3, 0x00FFFFFF);
    return {{}, {text}};
}

// The first link of message's root leads to handle's first leaf, whose keys lie in its range.
CraftedTexts LinkOntoAnotherTablesLeaf(const std::filesystem::path& db) {
    const TablePages handles = ReadTablePages(db, "handle");
    EXPECT_TRUE(handles.rootIsInterior);
    const TablePages messages = ReadTablePages(db, "message");
    EXPECT_LE(handles.leaves.at(0).lastRowid, messages.leaves.at(0).lastRowid);
    SetRootChild(db, messages, 0, handles.leaves.at(0).page);
    return {};
}

// The key of message's root before its middle link lowered into the keys of the link before it,
// its varint as long: most cells of the leaf under the middle link lie outside the keys that
// link now gives, and the leaf is refused.
CraftedTexts LoweredRootKey(const std::filesystem::path& db) {
    const TablePages pages = ReadTablePages(db, "message");
    EXPECT_TRUE(pages.rootIsInterior);
    const size_t middle = pages.leaves.size() / 2;
    const int64_t before = pages.leaves.at(middle - 1).lastRowid, key = pages.leaves.at(middle).lastRowid;
    const std::string root = crafted::PageBytes(db, pages.root);
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(root.data()), root.size());
    const uint16_t cell = ByteReader(bytes, 12 + 2 * middle).U16().value_or(0);
    EXPECT_EQ(ByteReader(bytes, cell + 4).SqliteVarint().value_or(0), uint64_t(key));
    const std::string lowered = crafted::Varint(uint64_t(before + (key - before) / 4));
    EXPECT_EQ(lowered.size(), crafted::Varint(uint64_t(key)).size());
    OverwriteBytes(db, pages.Offset(pages.root) + cell + 4, std::vector<uint8_t>(lowered.begin(), lowered.end()));
    return {};
}

CraftedTexts HalfPageCount(const std::filesystem::path& db) {
    crafted::PutU32At(db, 28, crafted::PageCount(db) / 2);
    return {};
}

// Header bytes 52-55 claim pointer-map pages; the calls' root (their one leaf) is page 2.
CraftedTexts LyingAutoVacuum(const std::filesystem::path& db) {
    EXPECT_EQ(crafted::RootPage(db, "ZCALLRECORD"), 2u);
    crafted::PutU32At(db, 52, 2);
    return {};
}

// ChatStorage.sqlite of `count` messages of one chat, on pages of `pageSize` bytes, each text
// `longer` than MessageText's.
std::filesystem::path WriteChatsOf(ParserScan& scan, int count, const Deleted& deleted, int pageSize,
                                   size_t longer = 0) {
    phonedb::ChatStorage db;
    db.pageSize = pageSize;
    db.sessions = {{1, "14155550101@s.whatsapp.net", "Emma", 0}};
    for (int i = 0; i < count; ++i)
        db.messages.push_back({1, 0, i % 2 == 0, kApple0 + 0.5 + i * 60, "S" + std::to_string(i),
                               MessageText(i) + std::string(longer, '.'), 0, 0, 0, deleted(i)});
    const auto file = scan.PlaceWhatsAppStore();
    EXPECT_TRUE(phonedb::WriteChatStorage(file, db));
    return file;
}

// ChatStorage.sqlite of 600 messages of one chat, 40 of them deleted.
std::filesystem::path WriteChats(ParserScan& scan) { return WriteChatsOf(scan, kMessages, EveryFifteenth, 4096); }

Records RunChats(ParserScan& scan) {
    CWaChat(&scan.Engine()).Run();
    Records r;
    for (const WaChatNode& c : scan.Engine().WaChatList)
        for (const WaMessageNode& m : c.MessageList) (m.bDelete ? r.deleted : r.live).insert(m.sMsg);
    return r;
}

// A case of the tests that damage one page of a table of the database a case writes, and run
// its parser over it and over the undamaged database.
struct TablePageCase {
    const char* what;
    std::function<std::filesystem::path(ParserScan&)> write;
    std::function<Records(ParserScan&)> run;
    const char* table;
    bool interior;  // the page damaged is an interior page, else a leaf
};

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
// as deleted, and handle lost the leaf's numbers. A key of message's root lowered into the link
// before it leaves the leaf it refused live: its keys meet the keys its link gives. Of twin
// leaves whose newer one holds a message the older lacks, the index on guid tells the newer;
// before, the one later in the file was read (the older) and the added message was lost.
TEST(PageOwner, EveryRecordKeepsItsLiveOrDeletedState) {
    const ParserCase cases[] = {
        {"an entry of 300 columns named first over message's root", WriteMessages, WideEntryFirst,
         RunMessages},
        {"twin lost leaves, the older one first", WriteMessages, TwinLeaves, RunMessages},
        {"twin lost leaves, a message added to the newer, the older one later", WriteMessages,
         TwinLeavesWithAMessageAdded, RunMessages},
        {"a page count of half the file", WriteMessages, HalfPageCount, RunMessages},
        {"message's first link moved onto handle's first leaf", WriteManyHandles, LinkOntoAnotherTablesLeaf,
         RunMessages},
        {"a key of message's root lowered into the link before it", WriteMessages, LoweredRootKey,
         RunMessages},
        {"a header that claims pointer-map pages over the calls' root", WriteCalls, LyingAutoVacuum,
         RunCalls},
    };
    for (const ParserCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan whole(10), crafted(10);
        c.write(whole);
        const auto [older, added] = c.craft(c.write(crafted));
        Records expected = c.run(whole);
        expected.live.insert(added.begin(), added.end());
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
    // The count of the table's root (an interior page) is cut, else of a leaf amid the others.
    const TablePageCase cases[] = {
        {"a message leaf of sms.db counts 2 cells", WriteMessages, RunMessages, "message", false},
        {"message's root in sms.db counts 1 link", WriteMessages, RunMessages, "message", true},
        {"a message leaf of ChatStorage counts 1 cell", WriteChats, RunChats, "ZWAMESSAGE", false},
    };
    for (const TablePageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan whole(14), damaged(14);
        c.write(whole);
        const auto file = c.write(damaged);
        const TablePages pages = ReadTablePages(file, c.table);
        ASSERT_TRUE(pages.rootIsInterior);
        ASSERT_GE(pages.leaves.size(), 8u);
        const uint32_t page = c.interior ? pages.root : pages.leaves[pages.leaves.size() / 2].page;
        const uint16_t cells = crafted::CellCountOf(file, page);
        ASSERT_GE(cells, 5);
        const uint16_t kept = c.interior ? 1 : uint16_t(cells > 30 ? 2 : 1);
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

namespace {

constexpr int kPurgeFrom = 401, kPurgeTo = 600;  // message numbers of the purged run (rowids 401 to 600)

bool Purged(int i) { return i + 1 >= kPurgeFrom && i + 1 <= kPurgeTo; }

// A purge: a run of rowids deleted one after another, as a purge of old messages is (whole leaves
// go to the free list with their rows), and every 20th other message. Of 2,000 messages on
// pages of 1,024 bytes (a few messages a leaf), no leaf the table keeps spans the run.
bool PurgedOrEveryTwentieth(int i) { return Purged(i) || i % 20 == 7; }

std::filesystem::path WritePurgedMessages(ParserScan& scan) {
    return WriteMessagesOf(scan, 2000, PurgedOrEveryTwentieth, 1024);
}

std::filesystem::path WritePurgedChats(ParserScan& scan) {
    return WriteChatsOf(scan, 2000, PurgedOrEveryTwentieth, 1024);
}

// How a damaged run's records depart from those of the undamaged file: deleted ones shown live,
// live ones not shown live once, deleted ones not carved; of those whose records may stand on a
// zeroed page, the live ones that `mayLoseLive` and the deleted ones that `mayLoseDeleted` names
// may be lost.
struct Departures {
    std::vector<std::string> shownLive, liveLost, deletedLost;
};

using TextTest = std::function<bool(const std::string&)>;

Departures DeparturesOf(const Records& expected, const Records& got, const TextTest& mayLoseLive,
                        const TextTest& mayLoseDeleted) {
    Departures d;
    for (const std::string& text : got.live)
        if (expected.live.count(text) == 0) d.shownLive.push_back(text);
    for (const std::string& text : expected.live)
        if (!mayLoseLive(text) && got.live.count(text) != 1) d.liveLost.push_back(text);
    for (const std::string& text : expected.deleted)
        if (!mayLoseDeleted(text) && got.deleted.count(text) == 0) d.deletedLost.push_back(text);
    return d;
}

uint32_t U32At(const std::string& bytes, size_t at) {
    return ByteReader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), at).U32().value_or(0);
}

}  // namespace

// A page that no b-tree reaches is read as live rows of a table only where the file witnesses
// it. With the free list's one trunk page zeroed, nothing names the leaves a purge freed as
// free; beside a table leaf zeroed too, their rows (of the table's very columns, their keys in
// a gap of the table's) are carved as deleted, told (sms.db's whole index names none of them;
// ChatStorage has none, and their keys lie outside every range the table lost), and every live
// row on an intact page is read live; with an interior page zeroed instead, the leaves under it
// are read live, the freed ones deleted. Before, the freed leaves were given to the damaged
// table by their columns alone: sms.db showed 188 of its 200 purged messages live (beside a
// zeroed leaf, and beside a zeroed interior page alike), ChatStorage 170.
TEST(PageOwner, APageNoTreeReachesIsLiveOnlyWhereItsTableLostKeys) {
    // An interior page under the root is zeroed, else a leaf.
    const TablePageCase cases[] = {
        {"sms.db, a message leaf zeroed", WritePurgedMessages, RunMessages, "message", false},
        {"ChatStorage, a ZWAMESSAGE leaf zeroed", WritePurgedChats, RunChats, "ZWAMESSAGE", false},
        {"sms.db, an interior page of message zeroed", WritePurgedMessages, RunMessages, "message", true},
    };
    for (const TablePageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan whole(14), damaged(14);
        c.write(whole);
        const auto file = c.write(damaged);
        const std::string header = crafted::PageBytes(file, 1);
        const uint32_t trunk = U32At(header, 32);
        ASSERT_NE(trunk, 0u);
        ASSERT_EQ(U32At(crafted::PageBytes(file, trunk), 0), 0u) << "the free list's only trunk";
        ASSERT_GE(U32At(crafted::PageBytes(file, trunk), 4), 5u) << "leaves freed by the purge";
        const TablePages pages = ReadTablePages(file, c.table);
        // The zeroed page: the leaf of the message three quarters in, or its parent.
        const auto leaf = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                       [](const TableLeafPage& l) { return l.lastRowid >= 1500; });
        ASSERT_NE(leaf, pages.leaves.end());
        const uint32_t zeroed = c.interior ? uint32_t(leaf->linkAt / pages.pageSize + 1) : leaf->page;
        if (c.interior) {
            const auto purged = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                             [](const TableLeafPage& l) { return l.lastRowid >= kPurgeFrom; });
            ASSERT_NE(zeroed, pages.root);
            ASSERT_NE(zeroed, uint32_t(purged->linkAt / pages.pageSize + 1))
                << "the purge lies under another interior page";
        }
        const std::string lost = ZeroPage(file, zeroed) + ZeroPage(file, trunk);

        const Records expected = c.run(whole);
        ASSERT_GT(expected.deleted.size(), 250u);
        EngineLogCapture log;
        const Records got = c.run(damaged);
        // What the zeroed pages held can be lost (the trunk keeps the rows of the page it was
        // before it was freed past its list of leaves); a zeroed leaf's live rows are.
        auto onZeroed = [&](const std::string& text) { return lost.find(text) != std::string::npos; };
        const auto [shownLive, liveLost, deletedLost] = DeparturesOf(
            expected, got, [&](const std::string& text) { return !c.interior && onZeroed(text); }, onZeroed);
        EXPECT_EQ(shownLive.size(), 0u) << "deleted messages shown live: " << testing::PrintToString(shownLive);
        EXPECT_EQ(liveLost.size(), 0u) << "live messages lost: " << testing::PrintToString(liveLost);
        EXPECT_EQ(deletedLost.size(), 0u) << "deleted messages lost: " << testing::PrintToString(deletedLost);
        // sms.db's message has a whole index (its UNIQUE guid), which names no purged row;
        // ChatStorage's ZWAMESSAGE has none, and its free list is lost.
        const std::string freed =
            std::string(c.table) == "message"
                ? "that its index sqlite_autoindex_message_1, whole, does not name"
                : "keys lie outside every range of keys it lost that such a page may fill: pages it freed, whose "
                  "free list is lost";
        const std::vector<std::string> lines = log.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(std::string("table ") + c.table + ": ") != std::string::npos &&
                   line.find(freed) != std::string::npos;
        })) << testing::PrintToString(lines);
    }
}

namespace {

// A damage of a case; the bytes of the pages it zeroed (their rows may be lost).
using PageDamage = std::function<std::string(const std::filesystem::path&, const char* table)>;

std::string BytesAt(const std::filesystem::path& file, uint64_t at, size_t count) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(std::streamoff(at));
    std::string bytes(count, '\0');
    in.read(bytes.data(), std::streamsize(count));
    return bytes;
}

int64_t VarintIn(const std::string& bytes) {
    return int64_t(ByteReader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
                       .SqliteVarint()
                       .value_or(0));
}

// The interior pages of the table: the root, or (one level lower) the middle page under it.
const TableInteriorPage& InteriorOf(const TablePages& pages, bool lower) {
    if (!lower) return pages.interiors.at(0);
    std::vector<const TableInteriorPage*> under;
    for (const TableInteriorPage& page : pages.interiors)
        if (page.depth == 1) under.push_back(&page);
    EXPECT_FALSE(under.empty()) << "no interior page under the root";
    return under.empty() ? pages.interiors.at(0) : *under[under.size() / 2];
}

// One bit of a key of an interior page flipped, as a disk's bit error leaves it: of the links
// from `link` on, the first whose key has a bit (from its first byte, the high bit first) that
// makes it read as `wanted` asks of it, the key before, the keys of the links around it (the
// ends of the page's range open).
struct KeyFlip {
    bool lower;  // the page one level below the root, else the root
    size_t link;
    std::function<bool(int64_t key, int64_t flipped, int64_t before, int64_t after)> wanted;
};

std::string FlipKeyBit(const std::filesystem::path& db, const char* table, const KeyFlip& flip) {
    const TablePages pages = ReadTablePages(db, table);
    const TableInteriorPage& page = InteriorOf(pages, flip.lower);
    const auto& links = page.links;
    for (size_t l = flip.link; l < links.size(); ++l) {
        const int64_t before = l > 0 ? links[l - 1].key : INT64_MIN,
                      after = l + 1 < links.size() ? links[l + 1].key : INT64_MAX;
        const std::string key = BytesAt(db, links[l].keyAt, 9);
        const size_t length = crafted::Varint(uint64_t(links[l].key)).size();
        for (size_t byte = 0; byte < length; ++byte)
            for (int bit = 7; bit >= 0; --bit) {
                std::string flipped = key;
                flipped[byte] = char(uint8_t(flipped[byte]) ^ (1u << bit));
                if (!flip.wanted(links[l].key, VarintIn(flipped), before, after)) continue;
                FlipByte(db, links[l].keyAt + byte, uint8_t(1u << bit));
                return {};
            }
    }
    std::string keys;
    for (const auto& link : links) keys += " " + std::to_string(link.key);
    ADD_FAILURE() << "no bit of a key of page " << page.page << " reads as asked:" << keys;
    return {};
}

// The first link whose keys hold a leaf the purge freed (of purged rows alone, no stale copy of
// live ones) leads to that leaf: a link of the root
// (one level above the leaves its siblings lead to), or of an interior page over leaves (among
// them).
PageDamage LinkOntoFreedLeaf(bool overLeaves) {
    return [overLeaves](const std::filesystem::path& db, const char* table) {
        const TablePages pages = ReadTablePages(db, table);
        const std::vector<TableLeafPage> freed = FreedLeaves(db);
        const int leafParents =
            std::max_element(pages.interiors.begin(), pages.interiors.end(),
                             [](const auto& a, const auto& b) { return a.depth < b.depth; })
                ->depth;
        for (const TableInteriorPage& page : pages.interiors) {
            if (page.depth != (overLeaves ? leafParents : 0)) continue;
            int64_t before = INT64_MIN;
            for (const TableInteriorPage::Link& link : page.links) {
                for (const TableLeafPage& leaf : freed)
                    if (leaf.firstRowid >= kPurgeFrom && leaf.lastRowid <= kPurgeTo && leaf.firstRowid > before &&
                        leaf.lastRowid <= link.key) {
                        crafted::PutU32At(db, link.childAt, leaf.page);
                        return std::string();
                    }
                before = link.key;
            }
        }
        ADD_FAILURE() << "no freed leaf lies in the keys of a link";
        return std::string();
    };
}

// The interior page over the leaf that follows the purged run zeroed, and the trunk.
std::string ZeroInteriorOverPurge(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    const auto after = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                    [](const TableLeafPage& l) { return l.firstRowid > kPurgeTo; });
    EXPECT_NE(after, pages.leaves.end());
    const uint32_t interior = uint32_t(after->linkAt / pages.pageSize + 1);
    EXPECT_NE(interior, pages.root);
    return ZeroPage(db, interior) + ZeroTrunk(db);
}

bool Above(int64_t key, int64_t flipped, int64_t, int64_t after) { return flipped > key && flipped < after; }
bool PastNext(int64_t key, int64_t flipped, int64_t, int64_t after) {
    return flipped > after && after < INT64_MAX && key < after;
}
bool Below(int64_t key, int64_t flipped, int64_t before, int64_t) {
    return flipped < key && flipped > before;
}
bool OneLess(int64_t key, int64_t flipped, int64_t, int64_t) { return flipped == key - 1; }
bool OneMore(int64_t key, int64_t flipped, int64_t, int64_t) { return flipped == key + 1; }
bool ContinuationCleared(int64_t key, int64_t flipped, int64_t, int64_t) {
    return key >= 128 && flipped == (key >> 7 & 0x7F);
}

PageDamage Flip(KeyFlip flip, bool trunkToo = false) {
    return [flip, trunkToo](const std::filesystem::path& db, const char* table) {
        return FlipKeyBit(db, table, flip) + (trunkToo ? ZeroTrunk(db) : std::string());
    };
}

// A run of a case: its database written twice, `damage` done to the table of one, and how the
// records of the damaged one depart from the undamaged one's (what the zeroed pages held may be
// lost); the damaged run's log.
struct DamagedRun {
    Departures departures;
    std::vector<std::string> lines;
};

DamagedRun RunDamaged(const std::function<std::filesystem::path(ParserScan&)>& write,
                      const std::function<Records(ParserScan&)>& run, const char* table, const PageDamage& damage,
                      size_t deletedAtLeast) {
    ParserScan whole(14), damaged(14);
    write(whole);
    const auto file = write(damaged);
    EXPECT_TRUE(ReadTablePages(file, table).rootIsInterior);
    const std::string lost = damage(file, table);
    const Records expected = run(whole);
    EXPECT_GT(expected.deleted.size(), deletedAtLeast);
    EngineLogCapture log;
    const Records got = run(damaged);
    auto onZeroed = [&](const std::string& text) { return lost.find(text) != std::string::npos; };
    return {DeparturesOf(expected, got, onZeroed, onZeroed), log.Lines()};
}

struct WitnessCase {
    const char* what;
    std::function<std::filesystem::path(ParserScan&)> write;
    std::function<Records(ParserScan&)> run;
    const char* table;
    PageDamage damage;
    bool freeListLost;  // the log says so, and no witness but the keys read decides
};

}  // namespace

// A row that no walk reads as its table's (on a page no b-tree reaches, or a cell its leaf
// holds out of its link's range) is judged by what the file witnesses, never by a key range
// taken from a key that may be the damaged one: sms.db's message by its whole index (its
// UNIQUE guid), ChatStorage's ZWAMESSAGE (no index) by its free list, which is whole unless its
// trunk is zeroed. Every live message not on a zeroed page stays live; where the index or the
// free list decides, no purged message shows live; every deleted one is carved; and the log
// says the free list is lost only when it is. Before, one bit of a key of an interior page
// showed live messages as deleted or lost them (the leaves past the damaged key were judged
// freed: their keys lay outside the range the damaged key gave), a key moved by one lost the
// message its leaf held out of range, a link of the root moved onto a freed leaf took that
// leaf's purged messages for live and carved the subtree it hid as deleted, and a zeroed
// interior page over the purged run read the freed leaves inside its range as live.
TEST(PageOwner, ARowNoWalkReadsIsJudgedByWhatTheFileWitnesses) {
    const WitnessCase cases[] = {
        {"sms.db, the root's first key raised below the next", WritePurgedMessages, RunMessages, "message",
         Flip({false, 0, Above}), false},
        {"sms.db, the root's first key raised past the next", WritePurgedMessages, RunMessages, "message",
         Flip({false, 0, PastNext}), false},
        {"sms.db, the root's second key lowered", WritePurgedMessages, RunMessages, "message",
         Flip({false, 1, Below}), false},
        {"sms.db, the root's first key's continuation bit cleared", WritePurgedMessages, RunMessages,
         "message", Flip({false, 0, ContinuationCleared}), false},
        {"sms.db, a key one level lower raised", WritePurgedMessages, RunMessages, "message",
         Flip({true, 1, Above}), false},
        {"sms.db of 4 KiB pages, a key of the root one less", WriteMessages, RunMessages, "message",
         Flip({false, 0, OneLess}), false},
        {"sms.db, a key of the root one more", WritePurgedMessages, RunMessages, "message",
         Flip({false, 0, OneMore}), false},
        {"sms.db, the root's first key raised past the next, the trunk zeroed", WritePurgedMessages,
         RunMessages, "message", Flip({false, 0, PastNext}, true), false},
        {"sms.db, a link of the root onto a freed leaf", WritePurgedMessages, RunMessages, "message",
         LinkOntoFreedLeaf(false), false},
        {"sms.db, a link over leaves onto a freed leaf", WritePurgedMessages, RunMessages, "message",
         LinkOntoFreedLeaf(true), false},
        {"sms.db, the interior page over the purged run and the trunk zeroed", WritePurgedMessages,
         RunMessages, "message", ZeroInteriorOverPurge, false},
        {"ChatStorage, the root's first key raised", WritePurgedChats, RunChats, "ZWAMESSAGE",
         Flip({false, 0, Above}), false},
        {"ChatStorage, the root's first key's continuation bit cleared", WritePurgedChats, RunChats,
         "ZWAMESSAGE", Flip({false, 0, ContinuationCleared}), false},
        {"ChatStorage, a link of the root onto a freed leaf", WritePurgedChats, RunChats, "ZWAMESSAGE",
         LinkOntoFreedLeaf(false), false},
        {"ChatStorage, a link over leaves onto a freed leaf", WritePurgedChats, RunChats, "ZWAMESSAGE",
         LinkOntoFreedLeaf(true), false},
        {"ChatStorage, a key one level lower raised, the trunk zeroed", WritePurgedChats, RunChats,
         "ZWAMESSAGE", Flip({true, 1, Above}, true), true},
    };
    for (const WitnessCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [departures, lines] = RunDamaged(c.write, c.run, c.table, c.damage, 30);
        const auto& [shownLive, liveLost, deletedLost] = departures;
        EXPECT_EQ(liveLost.size(), 0u)
            << "live messages shown deleted or lost: " << testing::PrintToString(liveLost)
            << testing::PrintToString(lines);
        if (!c.freeListLost) {
            EXPECT_EQ(shownLive.size(), 0u)
                << "deleted messages shown live: " << testing::PrintToString(shownLive);
        }
        EXPECT_EQ(deletedLost.size(), 0u) << "deleted messages lost: " << testing::PrintToString(deletedLost);
        const bool saysLost = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("free list is lost") != std::string::npos;
        });
        EXPECT_EQ(saysLost, c.freeListLost) << testing::PrintToString(lines);
    }
}
namespace {

// The leaf just after the purged run, else the one just before it.
TableLeafPage LeafNextToPurge(const TablePages& pages, bool after) {
    const auto next = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                   [](const TableLeafPage& l) { return l.firstRowid > kPurgeTo; });
    EXPECT_NE(next, pages.leaves.end());
    EXPECT_NE(next, pages.leaves.begin());
    return after || next == pages.leaves.begin() ? *next : *(next - 1);
}


// The leaf next to the purged run zeroed, and the free list's first trunk.
PageDamage ZeroLeafNextToPurge(bool after) {
    return [after](const std::filesystem::path& db, const char* table) {
        return ZeroPage(db, LeafNextToPurge(ReadTablePages(db, table), after).page) + ZeroTrunk(db);
    };
}

// A leaf page of the index (its root's first child where the root is an interior page).
uint32_t IndexLeafOf(const std::filesystem::path& db, const std::string& index) {
    uint32_t page = crafted::RootPage(db, index);
    for (std::string bytes = crafted::PageBytes(db, page); bytes[0] == 0x02; bytes = crafted::PageBytes(db, page))
        page = U32At(bytes, uint16_t(uint8_t(bytes[12])) << 8 | uint8_t(bytes[13]));
    return page;
}

// Pages in a row zeroed, as a failed flash block leaves them: from the leaf just before the purged
// run over the free list's first trunk, and a leaf of message's index on guid (so that no index
// witnesses the rows).
std::string ZeroRunOverLeafAndTrunk(const std::filesystem::path& db, const char* table) {
    const uint32_t leaf = LeafNextToPurge(ReadTablePages(db, table), false).page, trunk = FirstTrunk(db);
    const uint32_t index = IndexLeafOf(db, "sqlite_autoindex_message_1");
    EXPECT_LT(std::max(leaf, trunk) - std::min(leaf, trunk), 8u) << "the leaf and the trunk lie near";
    std::string lost;
    for (uint32_t page = std::min(leaf, trunk); page <= std::max(leaf, trunk); ++page) lost += ZeroPage(db, page);
    if (index < std::min(leaf, trunk) || index > std::max(leaf, trunk)) lost += ZeroPage(db, index);
    return lost;
}

// sms.db at 1 KiB pages grown to 10,000 messages of 4 to 22 words, 10 % of them deleted: a purge of
// a run of 500 (messages 900 to 1,399) and 500 more drawn one by one. The run's leaves go to the
// free list whole, and leaves that lost rows drawn one by one merge with their neighbours.
std::filesystem::path WriteGrownPurgedMessages(ParserScan& scan) {
    constexpr int count = 10000, run = 500, from = 900;
    constexpr const char* words[] = {"the",    "plans",  "for", "weekend", "train",   "home", "after", "dinner", "at",   "office",
                                     "with",   "coffee", "in",  "morning", "call",    "me",   "when",  "you",    "land", "photo"};
    std::mt19937 draws(7);
    std::vector<bool> deleted(count, false);
    for (int i = from; i < from + run; ++i) deleted[size_t(i)] = true;
    for (int n = 0; n < run;) {
        const size_t i = draws() % uint32_t(count);
        if (!deleted[i]) {
            deleted[i] = true;
            ++n;
        }
    }
    phonedb::SmsDatabase db;
    db.pageSize = 1024;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < count; ++i) {
        std::string text = "message " + std::to_string(i);
        for (uint32_t w = 0, n = 4 + draws() % 19; w < n; ++w) text += std::string(" ") + words[draws() % std::size(words)];
        db.messages.push_back({text, kApple0 + i * 60, i % 2 == 0, 1, "", deleted[size_t(i)]});
    }
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    return file;
}

// The pages of an index's b-tree.
std::set<uint32_t> IndexPagesOf(const std::filesystem::path& db, const std::string& index) {
    std::set<uint32_t> pages;
    for (std::vector<uint32_t> next{crafted::RootPage(db, index)}; !next.empty();) {
        const uint32_t page = next.back();
        next.pop_back();
        if (page == 0 || !pages.insert(page).second) continue;
        const std::string bytes = crafted::PageBytes(db, page);
        if (bytes[0] != 0x02) continue;
        const auto span = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        next.push_back(U32At(bytes, 8));
        for (uint16_t c = 0, cells = ByteReader(span, 3).U16().value_or(0); c < cells; ++c)
            next.push_back(U32At(bytes, ByteReader(span, 12 + 2 * c).U16().value_or(0)));
    }
    return pages;
}

// Eight pages in a row zeroed, as a failed flash block leaves them, from the table's last leaf
// (by page number) before the free list's first trunk: they hold that leaf, the trunk, a page of
// message's index on guid (its one index) and leaves the purge freed.
std::string ZeroEightFromTheLeafBeforeTheTrunk(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    const uint32_t trunk = FirstTrunk(db);
    uint32_t from = 0;
    for (const TableLeafPage& leaf : pages.leaves)
        if (leaf.page < trunk) from = std::max(from, leaf.page);
    const uint32_t to = from + 7;
    auto within = [&](uint32_t page) { return page >= from && page <= to; };
    EXPECT_TRUE(from != 0 && within(trunk)) << "the trunk " << trunk << " lies within 8 pages from leaf " << from;
    const std::set<uint32_t> index = IndexPagesOf(db, "sqlite_autoindex_message_1");
    EXPECT_TRUE(std::any_of(index.begin(), index.end(), within)) << "a page of the index lies in the run";
    const std::vector<TableLeafPage> freed = FreedLeaves(db);
    EXPECT_TRUE(std::any_of(freed.begin(), freed.end(), [&](const TableLeafPage& f) { return within(f.page); }))
        << "a freed leaf lies in the run";
    EXPECT_TRUE(std::none_of(pages.interiors.begin(), pages.interiors.end(),
                             [&](const TableInteriorPage& page) { return within(page.page); }))
        << "no interior page of the table lies in the run";
    std::string lost;
    for (uint32_t page = from; page <= to; ++page) lost += ZeroPage(db, page);
    return lost;
}

// Where the free list's first trunk names, one bit away, the leaf next to the purged run (after
// it, else before it): the offset of that entry, the page it names, and the bit.
struct EntryBitAway {
    uint64_t at = 0;
    uint32_t freed = 0, leaf = 0;
    int bit = 0;
};

EntryBitAway EntryOneBitFrom(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    const uint32_t trunk = FirstTrunk(db);
    const std::string bytes = crafted::PageBytes(db, trunk);
    for (const bool after : {true, false}) {
        const uint32_t leaf = LeafNextToPurge(pages, after).page;
        for (uint32_t i = 0; i < U32At(bytes, 4); ++i) {
            const uint32_t freed = U32At(bytes, 8 + 4 * i);
            for (int bit = 0; bit < 32; ++bit)
                if ((freed ^ (1u << bit)) == leaf) return {pages.Offset(trunk) + 8 + 4 * i, freed, leaf, bit};
        }
    }
    ADD_FAILURE() << "no entry of trunk " << trunk << " lies one bit from a leaf next to the purged run";
    return {};
}

// One bit of an entry of the free list's trunk flipped: it names the live leaf next to the purged
// run, and no longer the freed leaf it named.
std::string FreeEntryOntoLeaf(const std::filesystem::path& db, const char* table) {
    const EntryBitAway entry = EntryOneBitFrom(db, table);
    if (entry.leaf != 0) FlipByte(db, entry.at + 3 - size_t(entry.bit / 8), uint8_t(1u << (entry.bit % 8)));
    return {};
}

// Its mirror: the link to that live leaf moved by one bit onto the freed leaf.
std::string LinkOntoFreedTwin(const std::filesystem::path& db, const char* table) {
    const EntryBitAway entry = EntryOneBitFrom(db, table);
    const TablePages pages = ReadTablePages(db, table);
    for (const TableLeafPage& leaf : pages.leaves)
        if (leaf.page == entry.leaf) crafted::PutU32At(db, leaf.linkAt, entry.freed);
    return {};
}

// The trunk's first entry made to name what `named` gives (the page its second entry names, or
// the trunk itself), so that its freed leaf drops from the list, its count still adding up; and
// the leaf just after the purged run zeroed.
PageDamage ListNamesAPageTwice(bool itsTrunk) {
    return [itsTrunk](const std::filesystem::path& db, const char* table) {
        const uint32_t trunk = FirstTrunk(db);
        const std::string bytes = crafted::PageBytes(db, trunk);
        EXPECT_GE(U32At(bytes, 4), 2u);
        crafted::PutU32At(db, uint64_t(trunk - 1) * crafted::PageSize(db) + 8, itsTrunk ? trunk : U32At(bytes, 12));
        return ZeroPage(db, LeafNextToPurge(ReadTablePages(db, table), true).page);
    };
}

std::filesystem::path WritePurgedChatsIncremental(ParserScan& scan) {
    phonedb::ChatStorage db;
    db.pageSize = 1024;
    db.autoVacuum = "INCREMENTAL";
    db.sessions = {{1, "14155550101@s.whatsapp.net", "Emma", 0}};
    for (int i = 0; i < 2000; ++i)
        db.messages.push_back({1, 0, i % 2 == 0, kApple0 + 0.5 + i * 60, "S" + std::to_string(i), MessageText(i), 0, 0,
                               0, PurgedOrEveryTwentieth(i)});
    const auto file = WriteChatsOf(scan, 0, PurgedOrEveryTwentieth, 1024);
    EXPECT_TRUE(phonedb::WriteChatStorage(file, db));
    return file;
}

// sms.db with a second index of message, on its dates: each index lists every row.
std::filesystem::path WritePurgedMessagesTwoIndexes(ParserScan& scan) {
    const auto file = WritePurgedMessages(scan);
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(file, {"CREATE INDEX message_date ON message(date)"}));
    return file;
}

// Where the index's entry for `rowid` holds it: the file offset of the rowid's last byte (the last
// column of the entry's record, which lies whole on its page).
uint64_t IndexEntryRowidEnd(const std::filesystem::path& db, const std::string& index, int64_t rowid) {
    const uint32_t size = crafted::PageSize(db);
    std::vector<uint32_t> pages{crafted::RootPage(db, index)};
    while (!pages.empty()) {
        const uint32_t page = pages.back();
        pages.pop_back();
        const std::string bytes = crafted::PageBytes(db, page);
        const auto span = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const bool interior = bytes[0] == 0x02;
        const uint16_t cells = ByteReader(span, 3).U16().value_or(0);
        if (interior) pages.push_back(U32At(bytes, 8));
        for (uint16_t c = 0; c < cells; ++c) {
            ByteReader r(span, ByteReader(span, (interior ? 12 : 8) + 2 * c).U16().value_or(0));
            if (interior) pages.push_back(r.U32().value_or(0));
            const uint64_t payload = r.SqliteVarint().value_or(0);
            const size_t start = r.Position();
            if (start + payload > size) continue;
            const auto record = span.subspan(start, payload);
            ByteReader header(record);
            const uint64_t headerSize = header.SqliteVarint().value_or(0);
            uint64_t lastType = 0;
            while (header.Position() < headerSize) lastType = header.SqliteVarint().value_or(0);
            const size_t width = lastType == 1 ? 1 : lastType == 2 ? 2 : 0;
            if (width && ByteReader(record, payload - width).IntBE(width) == rowid)
                return uint64_t(page - 1) * size + start + payload - 1;
        }
    }
    ADD_FAILURE() << "no entry of " << index << " names rowid " << rowid;
    return 0;
}

// Two faults, one row: the entry of message's index on dates for a live message under an interior
// page has one bit of its rowid flipped, and that interior page is zeroed.
std::string BentEntryUnderZeroedInterior(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    const auto leaf = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                   [](const TableLeafPage& l) { return l.firstRowid > 1000; });
    EXPECT_NE(leaf, pages.leaves.end());
    const uint32_t interior = uint32_t(leaf->linkAt / pages.pageSize + 1);
    EXPECT_NE(interior, pages.root);
    int64_t rowid = leaf->firstRowid;
    while (rowid % 20 == 8) ++rowid;  // a live message (every 20th is deleted)
    const uint64_t end = IndexEntryRowidEnd(db, "message_date", rowid);
    if (end) FlipByte(db, end - 1, 0x10);  // rowid ^ 4096: a row that is none
    return ZeroPage(db, interior);
}

struct PlaceCase {
    const char* what;
    std::function<std::filesystem::path(ParserScan&)> write;
    std::function<Records(ParserScan&)> run;
    const char* table;
    PageDamage damage;
    const char* says;  // a text the log holds; nullptr: none asked
};

}  // namespace

// A place a walk lost is bounded by every witness the damage left whole, and a link names one
// page: a leaf next to a purged run zeroed with the free list's trunk (alone, or in a run of pages
// over an index page too, also in a grown file whose leaves merged as rows went one by one) takes
// no freed leaf with it, nor any deleted row elsewhere; a free-list entry bent onto a live leaf
// takes no live row from its table, nor does its mirror, a link bent onto the freed leaf, show a
// purged one live; a list naming one page twice, or its own trunk, is no witness; the pointer map
// of an auto-vacuum file gives freed leaves as free; and an index witnesses a row only where every
// whole index of its table names it. Before, the freed leaves of the purge came back live beside
// the zeroed leaf (the rows read around it span the purge), the bent entry broke the live leaf's
// link (its rows shown deleted, the freed leaf's live), the list naming a page twice counted as
// whole and gave its dropped leaf back live, the cheapest index alone carved the row whose
// entry in it was bent, and the grown file's eight zeroed pages showed live a message deleted on
// its own thousands of rows away from them.
TEST(PageOwner, ALostPlaceIsBoundedByEveryWitnessAndALinkNamesOnePage) {
    const PlaceCase cases[] = {
        {"ChatStorage, the leaf after the purged run and the trunk zeroed", WritePurgedChats, RunChats, "ZWAMESSAGE",
         ZeroLeafNextToPurge(true), "free list is lost"},
        {"ChatStorage, the leaf before the purged run and the trunk zeroed", WritePurgedChats, RunChats, "ZWAMESSAGE",
         ZeroLeafNextToPurge(false), "free list is lost"},
        {"sms.db, the pages from the leaf whose link spans the run over the trunk, and an index leaf, zeroed",
         WritePurgedMessages, RunMessages, "message", ZeroRunOverLeafAndTrunk, "free list is lost"},
        {"ChatStorage, a free-list entry moved by one bit onto a live leaf", WritePurgedChats, RunChats, "ZWAMESSAGE",
         FreeEntryOntoLeaf, nullptr},
        {"sms.db, a free-list entry moved by one bit onto a live leaf", WritePurgedMessages, RunMessages, "message",
         FreeEntryOntoLeaf, nullptr},
        {"ChatStorage, a link moved by one bit onto a freed leaf", WritePurgedChats, RunChats, "ZWAMESSAGE",
         LinkOntoFreedTwin, "its free list is whole"},
        {"ChatStorage, the list names one page twice, a leaf zeroed", WritePurgedChats, RunChats, "ZWAMESSAGE",
         ListNamesAPageTwice(false), "twice"},
        {"ChatStorage, the list names its own trunk, a leaf zeroed", WritePurgedChats, RunChats, "ZWAMESSAGE",
         ListNamesAPageTwice(true), "twice"},
        {"ChatStorage of incremental vacuum, the interior page over the purge and the trunk zeroed",
         WritePurgedChatsIncremental, RunChats, "ZWAMESSAGE", ZeroInteriorOverPurge, "its pointer map gives"},
        {"sms.db of two indexes, an entry's rowid bent in one and the interior page over its row zeroed",
         WritePurgedMessagesTwoIndexes, RunMessages, "message", BentEntryUnderZeroedInterior,
         "its indexes message_date and sqlite_autoindex_message_1, whole,"},
        {"sms.db of 1 KiB pages grown to 10,000 messages, eight pages from the leaf before the trunk zeroed",
         WriteGrownPurgedMessages, RunMessages, "message", ZeroEightFromTheLeafBeforeTheTrunk, "free list is lost"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [departures, lines] = RunDamaged(c.write, c.run, c.table, c.damage, 200);
        const auto& [shownLive, liveLost, deletedLost] = departures;
        EXPECT_EQ(liveLost.size(), 0u) << "live messages shown deleted or lost: " << testing::PrintToString(liveLost)
                                       << testing::PrintToString(lines);
        EXPECT_EQ(shownLive.size(), 0u) << "deleted messages shown live: " << testing::PrintToString(shownLive)
                                        << testing::PrintToString(lines);
        EXPECT_EQ(deletedLost.size(), 0u) << "deleted messages lost: " << testing::PrintToString(deletedLost);
        if (c.says)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(c.says) != std::string::npos;
            })) << testing::PrintToString(lines);
    }
}

namespace {

// What a damage of one or two faults did: the bytes of the pages it zeroed (their rows may be lost,
// but where `copies` holds them), of intact copies of them that no b-tree reaches, of the page a
// bent link reaches (its deleted rows may be shown live), of an older version of a page it
// wrote (whose rows must come out), and of a live leaf that a bent entry of the free list names
// while its own link was bent too (its live rows must come out, live or deleted).
struct FaultsDone {
    std::string zeroed, copies, reached, version;
    std::string named = {};
};
using Faults = std::function<FaultsDone(const std::filesystem::path&, const char* table)>;

// The first leaf whose keys reach `rowid` (`from`: that starts there or after), else a failure.
std::optional<TableLeafPage> LeafReaching(const TablePages& pages, int64_t rowid, bool from = false) {
    const auto leaf = std::find_if(pages.leaves.begin(), pages.leaves.end(), [&](const TableLeafPage& l) {
        return (from ? l.firstRowid : l.lastRowid) >= rowid;
    });
    EXPECT_NE(leaf, pages.leaves.end()) << "a leaf of the rows from " << rowid;
    return leaf == pages.leaves.end() ? std::nullopt : std::optional(*leaf);
}

// The file offset of the pointer-map entry of `page` (type u8 | parent u32): a map page maps the
// usable size / 5 pages after it, the first is page 2.
uint64_t PointerMapEntryAt(const std::filesystem::path& db, uint32_t page) {
    const uint32_t size = crafted::PageSize(db), step = size / 5 + 1;
    const uint32_t map = (page - 2) / step * step + 2;
    return uint64_t(map - 1) * size + 5 * (page - map - 1);
}

// A leaf's link and one bit of it: the leaf, the page that bit names and the bit.
struct LinkBend {
    TableLeafPage leaf;
    uint32_t onto = 0;
    int bit = 0;
};

// Where the bent link lies and what it names: the leaf after the purged run, its link's high byte's
// low bit leading it past the end; else the first leaf (in key order, of those across the purged
// run when asked) whose link, one bit flipped, names a freed leaf of rows, or a live leaf.
enum class Bent { kPastTheEnd, kOntoFreed, kAcrossOntoFreed, kAcrossOntoLive };

LinkBend BendOf(const std::filesystem::path& db, const char* table, Bent bent) {
    const TablePages pages = ReadTablePages(db, table);
    if (bent == Bent::kPastTheEnd) return {LeafNextToPurge(pages, true), LeafNextToPurge(pages, true).page ^ (1u << 24), 24};
    std::set<uint32_t> onto;
    if (bent == Bent::kAcrossOntoLive)
        for (const TableLeafPage& leaf : pages.leaves) onto.insert(leaf.page);
    else
        for (const TableLeafPage& leaf : FreedLeaves(db)) onto.insert(leaf.page);
    const bool across = bent != Bent::kOntoFreed;
    for (const TableLeafPage& leaf : pages.leaves) {
        if (across && (leaf.firstRowid >= kPurgeFrom || leaf.lastRowid <= kPurgeTo)) continue;
        for (int bit = 0; bit < 32 && leaf.linkAt; ++bit)
            if (onto.count(leaf.page ^ (1u << bit))) return {leaf, leaf.page ^ (1u << bit), bit};
    }
    ADD_FAILURE() << "no link lies one bit from a page to bend it onto";
    return {};
}

std::string Bend(const std::filesystem::path& db, const LinkBend& bend) {
    FlipByte(db, bend.leaf.linkAt + 3 - size_t(bend.bit / 8), uint8_t(1u << (bend.bit % 8)));
    return bend.onto <= crafted::PageCount(db) ? crafted::PageBytes(db, bend.onto) : std::string();
}

// One bit of a live leaf's pointer-map entry (its type 5 -> 4, a later overflow page; or one bit of
// its parent's number naming another interior page of the table, else any page of the file) and
// one bit of its link (onto a freed leaf, else past the end): two bit errors.
Faults MapEntryAndLinkBent(bool kindBit, bool ontoFreed) {
    return [=](const std::filesystem::path& db, const char* table) {
        const LinkBend bend = BendOf(db, table, ontoFreed ? Bent::kOntoFreed : Bent::kPastTheEnd);
        const uint64_t entry = PointerMapEntryAt(db, bend.leaf.page);
        const std::string bytes = BytesAt(db, entry, 5);
        EXPECT_EQ(bytes[0], 5) << "the entry of leaf " << bend.leaf.page << " gives it as a b-tree page";
        if (kindBit) {
            FlipByte(db, entry, 0x01);
        } else {
            const uint32_t parent = U32At(bytes, 1), count = crafted::PageCount(db);
            const TablePages pages = ReadTablePages(db, table);
            int chosen = -1;
            for (int bit = 0; bit < 32 && chosen < 0; ++bit)
                for (const TableInteriorPage& page : pages.interiors)
                    if ((parent ^ (1u << bit)) == page.page) chosen = bit;
            for (int bit = 0; bit < 32 && chosen < 0; ++bit)
                if ((parent ^ (1u << bit)) >= 1 && (parent ^ (1u << bit)) <= count) chosen = bit;
            FlipByte(db, entry + 4 - size_t(chosen / 8), uint8_t(1u << (chosen % 8)));
        }
        return FaultsDone{{}, {}, Bend(db, bend), {}};
    };
}

// A link bent by one bit onto a freed leaf (or a live one), and the free list's trunk zeroed.
Faults LinkBentTrunkZeroed(Bent bent) {
    return [bent](const std::filesystem::path& db, const char* table) {
        const std::string reached = Bend(db, BendOf(db, table, bent));
        return FaultsDone{ZeroTrunk(db), {}, reached, {}};
    };
}

// ChatStorage.sqlite of messages whose texts are of a length that leaves the leaf before the purged
// run and the one after it one leaf: its keys lie across the run.
std::filesystem::path WritePurgedChatsAcross(ParserScan& scan) {
    const auto file = WriteChatsOf(scan, 2000, PurgedOrEveryTwentieth, 1024, 16);
    const TablePages pages = ReadTablePages(file, "ZWAMESSAGE");
    EXPECT_TRUE(std::any_of(pages.leaves.begin(), pages.leaves.end(), [](const TableLeafPage& leaf) {
        return leaf.firstRowid < kPurgeFrom && leaf.lastRowid > kPurgeTo;
    })) << "a leaf across the purged run";
    return file;
}

// The leaf of the messages three quarters in copied onto a page the free list names (an intact
// copy no b-tree reaches, as a churned file keeps one), then that leaf and the trunk zeroed.
FaultsDone LeafAndTrunkZeroedACopyFreed(const std::filesystem::path& db, const char* table) {
    const auto leaf = LeafReaching(ReadTablePages(db, table), 1500);
    const std::vector<uint32_t> freed = FreeListLeaves(db);
    EXPECT_FALSE(freed.empty());
    if (!leaf || freed.empty()) return {};
    const std::string bytes = crafted::PageBytes(db, leaf->page), overwritten = crafted::PageBytes(db, freed.front());
    crafted::WritePages(db, freed.front(), {bytes});
    return {overwritten + ZeroPage(db, leaf->page) + ZeroTrunk(db), bytes, {}, {}};
}

// The 512-byte sector of the table's root that holds its first cell zeroed, as a torn write leaves
// it (the cell then reads child 0, key 0), and the trunk.
FaultsDone RootSectorTornTrunkZeroed(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    EXPECT_EQ(pages.interiors.at(0).links.size(), 1u) << "a root of one cell";
    const uint64_t cell = pages.interiors.at(0).links.at(0).childAt;
    const uint64_t sector = cell / 512 * 512;
    EXPECT_GT(sector, pages.Offset(pages.root)) << "the root's header stays";
    OverwriteBytes(db, sector, std::vector<uint8_t>(512, 0));
    return {ZeroTrunk(db), {}, {}, {}};
}

// The first 512-byte sector of the table's root zeroed (its header: the root is lost), and the trunk.
FaultsDone RootHeaderTornTrunkZeroed(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    OverwriteBytes(db, pages.Offset(pages.root), std::vector<uint8_t>(512, 0));
    return {ZeroTrunk(db), {}, {}, {}};
}

// An entry of the free list made to name the leaf across the purged run in place of a freed leaf
// of the run (whose keys then lie in a gap of that leaf's), and the 512-byte sector of the page
// over it that holds its link torn: no b-tree reaches the live leaf, the list names it, and the
// freed leaf is named by nothing. `countBent`: one bit of the header's free-page count too.
Faults EntryOntoAcrossLeafItsLinkTorn(bool countBent) {
    return [countBent](const std::filesystem::path& db, const char* table) {
        const TablePages pages = ReadTablePages(db, table);
        const auto across = std::find_if(pages.leaves.begin(), pages.leaves.end(), [](const TableLeafPage& leaf) {
            return leaf.firstRowid < kPurgeFrom && leaf.lastRowid > kPurgeTo;
        });
        EXPECT_NE(across, pages.leaves.end());
        if (across == pages.leaves.end()) return FaultsDone{};
        bool bent = false;
        for (uint32_t trunk = FirstTrunk(db); trunk != 0 && !bent;) {
            const std::string bytes = crafted::PageBytes(db, trunk);
            for (uint32_t i = 0; i < U32At(bytes, 4) && !bent; ++i)
                for (const TableLeafPage& freed : FreedLeaves(db))
                    if (freed.page == U32At(bytes, 8 + 4 * i) && freed.firstRowid >= kPurgeFrom &&
                        freed.lastRowid <= kPurgeTo) {
                        crafted::PutU32At(db, pages.Offset(trunk) + 8 + 4 * i, across->page);
                        bent = true;
                        break;
                    }
            trunk = U32At(bytes, 0);
        }
        EXPECT_TRUE(bent) << "an entry names a freed leaf of the purged run";
        OverwriteBytes(db, across->linkAt / 512 * 512, std::vector<uint8_t>(512, 0));
        if (countBent) FlipByte(db, 36 + 3, 0x40);
        return FaultsDone{};
    };
}

std::filesystem::path WritePurgedChatsOneCellRoot(ParserScan& scan) {
    return WriteChatsOf(scan, 2000, PurgedOrEveryTwentieth, 1024);
}

std::filesystem::path WritePurgedMessagesFull(ParserScan& scan) {
    return WriteMessagesOf(scan, 2000, PurgedOrEveryTwentieth, 1024, "FULL");
}

std::filesystem::path WritePurgedMessagesIncremental(ParserScan& scan) {
    return WriteMessagesOf(scan, 2000, PurgedOrEveryTwentieth, 1024, "INCREMENTAL");
}

// A live leaf and its older version (less its two lowest rows) written over a leaf the purge freed;
// the leaf's link bent by one bit past the end, or (`bits` 1 or 2) onto the older version that many
// bits from the leaf; the trunk zeroed. The leaf is the first from the messages three quarters in,
// or past 1,000 one whose number lies `bits` from a freed leaf's.
Faults OlderVersionOfALiveLeaf(int bits) {
    return [bits](const std::filesystem::path& db, const char* table) {
        const TablePages pages = ReadTablePages(db, table);
        const std::vector<TableLeafPage> freed = FreedLeaves(db);
        std::optional<TableLeafPage> leaf = bits ? std::nullopt : LeafReaching(pages, 1500, true);
        uint32_t onto = freed.empty() ? 0 : freed.front().page;
        for (const TableLeafPage& l : pages.leaves)
            for (const TableLeafPage& f : freed)
                if (bits && !leaf && l.firstRowid > 1000 && l.cells > 4 && std::popcount(l.page ^ f.page) == bits) {
                    leaf = l;
                    onto = f.page;
                }
        EXPECT_TRUE(leaf && onto) << "a live leaf, and a freed leaf " << bits << " bits from it";
        if (!leaf || !onto) return FaultsDone{};
        const std::string overwritten = crafted::PageBytes(db, onto);
        const std::string older = OlderVersionOf(db, *leaf, 2, "plans", "PLANS");
        crafted::WritePages(db, onto, {older});
        crafted::PutU32At(db, leaf->linkAt, bits ? onto : leaf->page ^ (1u << 24));
        return FaultsDone{overwritten + ZeroTrunk(db), {}, bits ? older : std::string(), older};
    };
}

// An entry of the free list's trunk bent from a freed leaf of the purge onto a live leaf whose keys
// lie far above the purge: by one bit, or (`bits` 2) written whole where two bits part the two;
// then the 512-byte sector of the leaf's parent that holds its link torn. `mapBit`: one bit of the
// freed leaf's pointer-map entry flipped too (its type 2 read as 3, a first overflow page).
Faults EntryOntoLiveLeafItsLinkTorn(int bits, bool mapBit = false) {
    return [bits, mapBit](const std::filesystem::path& db, const char* table) {
        const TablePages pages = ReadTablePages(db, table);
        const uint32_t trunk = FirstTrunk(db);
        const std::string bytes = crafted::PageBytes(db, trunk);
        std::set<uint32_t> purged;
        for (const TableLeafPage& f : FreedLeaves(db))
            if (f.firstRowid >= kPurgeFrom && f.lastRowid <= kPurgeTo) purged.insert(f.page);
        for (uint32_t i = 0; i < U32At(bytes, 4); ++i) {
            const uint32_t freed = U32At(bytes, 8 + 4 * i);
            if (!purged.count(freed)) continue;
            for (const TableLeafPage& leaf : pages.leaves)
                if (std::popcount(freed ^ leaf.page) == bits && leaf.firstRowid > 1000 && leaf.linkAt % 512 >= 16 &&
                    leaf.linkAt / pages.pageSize * pages.pageSize + 512 <= leaf.linkAt) {
                    crafted::PutU32At(db, pages.Offset(trunk) + 8 + 4 * i, leaf.page);
                    if (mapBit) FlipByte(db, PointerMapEntryAt(db, freed), 0x01);
                    OverwriteBytes(db, leaf.linkAt / 512 * 512, std::vector<uint8_t>(512, 0));
                    return FaultsDone{};
                }
        }
        ADD_FAILURE() << "no trunk entry of a purged leaf lies " << bits << " bits from a live leaf whose link lies past "
                      << "its parent's first sector";
        return FaultsDone{};
    };
}

// A link bent from its live leaf onto a leaf the purge freed, by one bit (or by two), then that
// freed leaf, the free list's trunk and the leaf after the purged run zeroed (a failed block).
Faults LinkOntoFreedLeafZeroedWithTrunk(int bits) {
    return [bits](const std::filesystem::path& db, const char* table) {
        const TablePages pages = ReadTablePages(db, table);
        std::set<uint32_t> purged;
        for (const TableLeafPage& f : FreedLeaves(db))
            if (f.firstRowid >= kPurgeFrom && f.lastRowid <= kPurgeTo) purged.insert(f.page);
        const TableLeafPage after = LeafNextToPurge(pages, true);
        for (const TableLeafPage& leaf : pages.leaves)
            for (const uint32_t onto : purged)
                if (leaf.page != after.page && leaf.linkAt && std::popcount(leaf.page ^ onto) == bits) {
                    crafted::PutU32At(db, leaf.linkAt, onto);
                    return FaultsDone{ZeroPage(db, onto) + ZeroTrunk(db) + ZeroPage(db, after.page), {}, {}, {}};
                }
        ADD_FAILURE() << "no link lies " << bits << " bits from a freed leaf";
        return FaultsDone{};
    };
}

// sms.db of 1 KiB pages after ordinary use: the texts of the leaf three quarters in made longer, so
// that its rows move onto two leaves, and the page they stood on freed with its bytes as they were
// (kept on a page the free list names).
std::filesystem::path WritePurgedMessagesEdited(ParserScan& scan) {
    const auto db = WritePurgedMessages(scan);
    const auto leaf = LeafReaching(ReadTablePages(db, "message"), 1500, true);
    if (!leaf) return db;
    const std::string older = crafted::PageBytes(db, leaf->page);
    EXPECT_TRUE(PhoneDatabaseBuilder::Apply(
        db, {"UPDATE message SET text = text || ' (edited twice over, and longer now)' WHERE ROWID BETWEEN " +
                 std::to_string(leaf->firstRowid) + " AND " + std::to_string(leaf->lastRowid)}));
    const std::vector<uint32_t> freed = FreeListLeaves(db);
    EXPECT_FALSE(freed.empty());
    if (!freed.empty()) crafted::WritePages(db, freed.back(), {older});
    return db;
}

// The first leaf that holds an edited row zeroed (one fault).
FaultsDone EditedLeafZeroed(const std::filesystem::path& db, const char* table) {
    const auto leaf = LeafReaching(ReadTablePages(db, table), 1501);
    return leaf ? FaultsDone{ZeroPage(db, leaf->page), {}, {}, {}} : FaultsDone{};
}

// ChatStorage.sqlite at 4 KiB pages after a history of ZWAMESSAGE as the app leaves one, each row
// its own message (its own stanza id and time): texts rewritten to other lengths split and merge
// leaves, so older, fuller versions of live leaves lie on freed pages. The seed is one whose file
// holds such a version one bit from its live leaf.
constexpr uint32_t kChatHistorySeed = 5106;

std::filesystem::path WriteChatsAfterHistory(ParserScan& scan) {
    const auto file = WriteChatsOf(scan, 0, EveryFifteenth, 4096);
    const tablehistory::Table messages{
        "ZWAMESSAGE", "Z_PK", "ZTEXT",
        "INSERT INTO ZWAMESSAGE (Z_PK,Z_ENT,Z_OPT,ZFLAGS,ZGROUPEVENTTYPE,ZISFROMME,ZMESSAGESTATUS,ZMESSAGETYPE,ZSORT,"
        "ZSTARRED,ZCHATSESSION,ZMESSAGEDATE,ZSENTDATE,ZSTANZAID,ZTEXT) VALUES (?1,9,1,0,0,?1 % 2,6,0,?1,0,1," +
            std::to_string(kApple0) + " + 0.5 + ?1 * 60," + std::to_string(kApple0) + " + 0.5 + ?1 * 60,'S' || ?1,?2)",
        'W'};
    EXPECT_TRUE(tablehistory::WriteHistory(file, messages, kChatHistorySeed));
    return file;
}

// A WeChat store (MM.sqlite of the older store's account) of one chat table after the same kind of
// history at 4 KiB pages, each row its own message (its own server id and time).
constexpr const char* kWxPartner = "wxid_emma";
const std::string kWxChatTable = wxdb::ChatTableName(kWxPartner);
constexpr uint32_t kWxHistorySeed = 5245;

std::filesystem::path WriteWxChatsAfterHistory(ParserScan& scan) {
    auto account = std::make_shared<WxAccountRecord>();
    account->sUserName = account->sWxId = WxScan::kOwner;
    account->sFolder = "/var/mobile/Containers/Data/Application/x/Documents/" + Md5Hex(WxScan::kOwner);
    const std::string relative = "Documents/" + Md5Hex(WxScan::kOwner) + "/DB/MM.sqlite";
    const auto file = scan.Place(kGroupWeChat, {WxScan::kDomain, relative.c_str()});
    account->sMainDb = std::filesystem::relative(file, scan.Backup()).string();
    scan.Manifest().wxAccounts = {account};
    EXPECT_TRUE(wxdb::WriteMessageStore(file, {{kWxPartner, {}}}));
    const tablehistory::Table chat{
        kWxChatTable, "MesLocalID", "Message",
        "INSERT INTO " + kWxChatTable +
            " (TableVer,MesLocalID,MesSvrID,CreateTime,Message,Status,ImgStatus,Type,Des) VALUES (1,?1," +
            std::to_string(wxdb::kSvrIdBase) + " + ?1,1600000000 + ?1 * 60,?2,2,1,1,?1 % 2)",
        'X'};
    EXPECT_TRUE(tablehistory::WriteHistory(file, chat, kWxHistorySeed));
    return file;
}

// The WeChat pass over the account the store's writer placed (its owner and the partner its known
// contacts): the messages of its conversations, live and deleted.
Records RunWxChats(ParserScan& scan) {
    ParserRegistry registry;
    RegisterWeChatParsers(registry);
    registry.wxContactsOld = [](CScanManager& engine, int32_t account) {
        for (const char* name : {kWxPartner, WxScan::kOwner}) {
            auto node = std::make_unique<WxContactNode>();
            node->sUserName = name;
            node->nAccountIndex = account;
            WxContactNode* added = engine.WxContactLists[account].PushBack(std::move(node));
            if (std::string_view(name) == WxScan::kOwner) engine.pSelfContact = added;
        }
    };
    Records r;
    registry.wxChatOld = [&r, chats = registry.wxChatOld](CScanManager& engine, IWxSession* session, int32_t account) {
        chats(engine, session, account);
        for (const WxChatNode& chat : engine.WxChatLists[account])
            for (const WxMessageNode& m : chat.MessageList) (m.bDelete ? r.deleted : r.live).insert(m.sContent);
    };
    scan.Engine().SetParsers(std::move(registry));
    scan.Engine().ScanDatabases();
    return r;
}

// The keys of the table's live rows, as SQLite reads them from the undamaged file.
std::set<int64_t> LiveKeys(const std::filesystem::path& db, const char* table) {
    std::set<int64_t> keys;
    SqliteDb sql = OpenReadOnlyDatabase(db.string(), WalLog::kIgnore);
    SqliteStmt st = PrepareStatement(sql.get(), ("SELECT rowid FROM \"" + std::string(table) + "\"").c_str());
    while (st && sqlite3_step(st.get()) == SQLITE_ROW) keys.insert(sqlite3_column_int64(st.get(), 0));
    return keys;
}

// A live leaf and a page the free list names that holds an older, fuller version of it (more
// cells, among them keys of the leaf's), their numbers one bit apart: the first such pair.
struct OlderVersionPair {
    uint32_t live = 0, freed = 0;
};

OlderVersionPair OlderVersionOneBitFrom(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    for (const TableLeafPage& leaf : pages.leaves)
        for (const TableLeafPage& freed : FreedLeaves(db)) {
            if (std::popcount(leaf.page ^ freed.page) != 1 || freed.cells <= leaf.cells) continue;
            const std::vector<int64_t> keys = LeafRowids(db, leaf.page), older = LeafRowids(db, freed.page);
            if (std::any_of(keys.begin(), keys.end(), [&](int64_t key) {
                    return std::find(older.begin(), older.end(), key) != older.end();
                }))
                return {leaf.page, freed.page};
        }
    return {};
}

// The free list's one trunk zeroed (one fault), where a live leaf's older, fuller version lies on a
// freed page one bit from it.
FaultsDone TrunkZeroedBesideAnOlderVersion(const std::filesystem::path& db, const char* table) {
    const OlderVersionPair pair = OlderVersionOneBitFrom(db, table);
    EXPECT_NE(pair.live, 0u) << "no freed page one bit from a live leaf holds an older version of it";
    EXPECT_EQ(U32At(crafted::PageBytes(db, FirstTrunk(db)), 0), 0u) << "the free list's only trunk";
    return {ZeroTrunk(db), {}, {}, {}};
}

// The first entry of the free list (in its order) that names a freed leaf of deleted rows alone and
// that one bit (its lowest that does) bends onto a live leaf the list does not name, whose link is a
// cell of its parent (not the right-most child) whose key, bit 9 of its value flipped, no longer
// rises: the entry bent so, and that bit of the key flipped (two bit errors). The live leaf's rows
// must come out.
FaultsDone EntryOntoLiveLeafItsKeyBent(const std::filesystem::path& db, const char* table) {
    const TablePages pages = ReadTablePages(db, table);
    const std::set<int64_t> live = LiveKeys(db, table);
    const std::vector<uint32_t> listed = FreeListLeaves(db);
    const std::set<uint32_t> named(listed.begin(), listed.end());
    std::set<uint32_t> ofDeleted;
    for (const TableLeafPage& freed : FreedLeaves(db)) {
        const std::vector<int64_t> keys = LeafRowids(db, freed.page);
        if (std::none_of(keys.begin(), keys.end(), [&](int64_t key) { return live.count(key) > 0; })) ofDeleted.insert(freed.page);
    }
    for (uint32_t trunk = FirstTrunk(db); trunk != 0;) {
        const std::string bytes = crafted::PageBytes(db, trunk);
        for (uint32_t i = 0; i < U32At(bytes, 4); ++i) {
            const uint32_t freed = U32At(bytes, 8 + 4 * i);
            if (!ofDeleted.count(freed)) continue;
            for (int bit = 0; bit < 32; ++bit) {
                const uint32_t onto = freed ^ (1u << bit);
                const auto leaf = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                               [&](const TableLeafPage& l) { return l.page == onto; });
                if (leaf == pages.leaves.end() || onto == pages.root || named.count(onto)) continue;
                for (const TableInteriorPage& parent : pages.interiors)
                    for (size_t l = 0; l < parent.links.size(); ++l) {
                        const TableInteriorPage::Link& link = parent.links[l];
                        if (link.child != onto) continue;
                        const size_t length = crafted::Varint(uint64_t(link.key)).size();
                        const int64_t flipped = link.key ^ 512;
                        const bool rises = (l == 0 || flipped > parent.links[l - 1].key) &&
                                           (l + 1 == parent.links.size() || flipped < parent.links[l + 1].key);
                        if (length < 2 || rises) continue;
                        crafted::PutU32At(db, pages.Offset(trunk) + 8 + 4 * i, onto);
                        FlipByte(db, link.keyAt + length - 2, 0x04);  // value bit 9: bit 2 of the next-to-last byte
                        EXPECT_EQ(VarintIn(BytesAt(db, link.keyAt, 9)), flipped);
                        FaultsDone done;
                        done.named = crafted::PageBytes(db, onto);
                        return done;
                    }
                break;  // the entry's lowest bit onto a live leaf decides
            }
        }
        trunk = U32At(bytes, 0);
    }
    ADD_FAILURE() << "no entry of a freed leaf lies one bit from a live leaf whose key's bit 9 breaks its order";
    return {};
}

struct FaultCase {
    const char* what;
    std::function<std::filesystem::path(ParserScan&)> write;
    std::function<Records(ParserScan&)> run;
    const char* table;
    Faults faults;
};

// A case's database written twice, its faults done to one, and the records of each; the log of
// the damaged one's run.
struct FaultRun {
    FaultsDone done;
    Records expected, got;
    std::vector<std::string> lines;
};

FaultRun RunFaultCase(const FaultCase& c) {
    // The WeChat pass runs for the kinds the scan is asked for; the other parsers are run directly.
    constexpr uint32_t kinds = 0x7 | ToMask(ScanCategory::WxAddressBook) | ToMask(ScanCategory::WxSms);
    ParserScan whole(14, kinds), damaged(14, kinds);
    c.write(whole);
    const auto file = c.write(damaged);
    EXPECT_TRUE(ReadTablePages(file, c.table).rootIsInterior);
    FaultRun run;
    run.done = c.faults(file, c.table);
    run.expected = c.run(whole);
    EngineLogCapture log;
    run.got = c.run(damaged);
    run.lines = log.Lines();
    return run;
}

// The records of a case of the tables below against the undamaged file's: every live row not lost
// with a zeroed page shown live once (one of a live leaf that a bent entry names while its link
// was bent too may come out deleted instead), no deleted row shown live but of the page a bent
// link reaches, every deleted row shown deleted but those of a zeroed page.
void ExpectNoWitnessOutweighs(const FaultCase& c) {
    SCOPED_TRACE(c.what);
    const FaultRun run = RunFaultCase(c);
    ASSERT_GT(run.expected.deleted.size(), 50u);
    auto in = [](const std::string& bytes) {
        return [&bytes](const std::string& text) { return bytes.find(text) != std::string::npos; };
    };
    const auto [shownLive, liveLost, deletedLost] = DeparturesOf(
        run.expected, run.got,
        [&](const std::string& text) {
            return (in(run.done.zeroed)(text) && !in(run.done.copies)(text)) ||
                   (in(run.done.named)(text) && run.got.deleted.count(text) > 0);
        },
        in(run.done.zeroed));
    std::vector<std::string> wronglyLive;
    std::copy_if(shownLive.begin(), shownLive.end(), std::back_inserter(wronglyLive),
                 [&](const std::string& text) { return !in(run.done.reached)(text); });
    EXPECT_EQ(liveLost.size(), 0u) << "live messages shown deleted or lost: " << testing::PrintToString(liveLost)
                                   << testing::PrintToString(run.lines);
    EXPECT_EQ(wronglyLive.size(), 0u) << "deleted messages shown live: " << testing::PrintToString(wronglyLive)
                                      << testing::PrintToString(run.lines);
    EXPECT_EQ(deletedLost.size(), 0u) << "deleted messages lost: " << testing::PrintToString(deletedLost);
}

}  // namespace

// No witness that one fault can bend outweighs the table's whole indexes or what the intact pages
// hold: the indexes decide every row they name, read from an intact copy that holds it whatever
// the pointer map says of that page; a pointer-map entry that the file contradicts (a later
// overflow page holding a table leaf's rows, a parent that links to it nowhere) decides nothing; a
// key whose cell is torn (its link names page 0) bounds no place; a page fills a place only where
// its keys fit it; and a free list that names a leaf in a gap of whose keys lie those of a page
// it does not name (an entry bent from a freed leaf onto a live one whose link was torn too) is
// no witness: the named leaf is judged as a lost one; nor is a list that lacks a lost leaf whose keys
// lie outside every place its table lost (the listed leaf one bit from it is judged as a lost one),
// nor one the pointer map contradicts; rows a version lacks outside its own keys tell nothing of
// which is newer; and a whole index names keys, not versions. Before, the intact leaf under a bent
// link was carved or lost when its pointer-map entry was bent too, the index's rows whose one intact
// copy is a freed page were lost, the torn root's key 0 carved every leaf of the subtree it lost, the
// purged rows of the freed leaf a bent link reached were read beside the leaf it lost, the live leaf
// the bent entry named was carved while the freed leaf it no longer named was read live (also where
// the pointer map gave it as free, and where it lay outside every place the table lost), the older
// version of a leaf that took in its neighbour's rows was read in its place, and the index read a
// stale version of its rows live. The same after a history of rows added at the top, deleted in runs
// and one by one, and rewritten with texts of other lengths, where older, fuller versions of live
// leaves lie on freed pages: with ChatStorage's trunk zeroed, the live leaf whose older version lies
// one bit from it is still read by its link; with a WeChat chat table's trunk entry bent onto a live
// leaf and one bit of the key of that leaf's link flipped (its keys no longer rise), the leaf's rows
// come out and the freed leaf the entry named stays freed. Before, ChatStorage showed the live leaf's
// current texts deleted and its older versions and deleted rows live, and WeChat showed the freed
// leaf's deleted rows live and lost a live row of the leaf the entry named.
TEST(PageOwner, NoWitnessOneFaultCanBendOutweighsTheIndexesOrTheIntactPages) {
    const FaultCase cases[] = {
        {"ChatStorage of incremental vacuum, a leaf's pointer-map type 5 -> 4 and its link onto a freed leaf",
         WritePurgedChatsIncremental, RunChats, "ZWAMESSAGE", MapEntryAndLinkBent(true, true)},
        {"sms.db of full vacuum, a leaf's pointer-map parent bit and its link past the end", WritePurgedMessagesFull,
         RunMessages, "message", MapEntryAndLinkBent(false, false)},
        {"sms.db of incremental vacuum, a leaf and the trunk zeroed, an intact copy of the leaf freed",
         WritePurgedMessagesIncremental, RunMessages, "message", LeafAndTrunkZeroedACopyFreed},
        {"ChatStorage, the sector of its one-cell root's cell torn, the trunk zeroed", WritePurgedChatsOneCellRoot,
         RunChats, "ZWAMESSAGE", RootSectorTornTrunkZeroed},
        {"ChatStorage, a link bent by one bit onto a freed leaf, the trunk zeroed", WritePurgedChats, RunChats,
         "ZWAMESSAGE", LinkBentTrunkZeroed(Bent::kOntoFreed)},
        {"ChatStorage, the link of the leaf across the purged run bent onto a live leaf, the trunk zeroed",
         WritePurgedChatsAcross, RunChats, "ZWAMESSAGE", LinkBentTrunkZeroed(Bent::kAcrossOntoLive)},
        {"ChatStorage with a leaf across the purged run, its root's header torn, the trunk zeroed",
         WritePurgedChatsAcross, RunChats, "ZWAMESSAGE", RootHeaderTornTrunkZeroed},
        {"ChatStorage, a free-list entry bent onto the leaf across the purged run, the sector of its link torn",
         WritePurgedChatsAcross, RunChats, "ZWAMESSAGE", EntryOntoAcrossLeafItsLinkTorn(false)},
        {"ChatStorage, as before and the header's free-page count bent", WritePurgedChatsAcross, RunChats,
         "ZWAMESSAGE", EntryOntoAcrossLeafItsLinkTorn(true)},
        {"ChatStorage, an older version of a live leaf (less its lowest rows) freed, the leaf's link past the end, "
         "the trunk zeroed",
         WritePurgedChats, RunChats, "ZWAMESSAGE", OlderVersionOfALiveLeaf(0)},
        {"ChatStorage of incremental vacuum, a trunk entry bent by a bit onto a live leaf, the sector of its link torn",
         WritePurgedChatsIncremental, RunChats, "ZWAMESSAGE", EntryOntoLiveLeafItsLinkTorn(1)},
        {"ChatStorage of incremental vacuum, as before and the freed leaf's pointer-map entry bent",
         WritePurgedChatsIncremental, RunChats, "ZWAMESSAGE", EntryOntoLiveLeafItsLinkTorn(1, true)},
        {"ChatStorage, a trunk entry bent by a bit onto a live leaf, the sector of its link torn", WritePurgedChats,
         RunChats, "ZWAMESSAGE", EntryOntoLiveLeafItsLinkTorn(1)},
        {"sms.db after its rows moved (the old leaf freed as it was), a leaf they moved to zeroed",
         WritePurgedMessagesEdited, RunMessages, "message", EditedLeafZeroed},
        {"ChatStorage after a history of rows rewritten, an older version of a live leaf freed one bit from it, "
         "the trunk zeroed",
         WriteChatsAfterHistory, RunChats, "ZWAMESSAGE", TrunkZeroedBesideAnOlderVersion},
        {"a WeChat chat table after a history, a trunk entry bent by a bit onto a live leaf, a bit of its link's key",
         WriteWxChatsAfterHistory, RunWxChats, kWxChatTable.c_str(), EntryOntoLiveLeafItsKeyBent},
    };
    for (const FaultCase& c : cases) ExpectNoWitnessOutweighs(c);
}

// A page that a verdict resting on no witness set aside (a version no witness chose, an older
// version that a bent link's page outweighs, a lost leaf no witness ties to a link or to the free
// list) keeps its rows: every live row of the file comes out, live or as a deleted row, also where a
// row of the same key is read live, and so does every row of an older version. A link that reaches
// an intact leaf whose keys fit its bounds is a witness no likelihood outweighs (one bit's distance,
// keys that fill the link's bounds and span more, a gap in another page's keys): where two faults
// bent it, the leaf it reaches is read and the leaf a likelihood points at gives its rows as deleted
// rows, none lost. Before, the rows of the set-aside version that shared their keys (and their stanza
// ids) with rows read live were not shown at all.
TEST(PageOwner, ARowOfAPageSetAsideOnNoWitnessComesOut) {
    const FaultCase cases[] = {
        {"ChatStorage, the link of the leaf across the purged run bent onto a freed leaf, the trunk zeroed",
         WritePurgedChatsAcross, RunChats, "ZWAMESSAGE", LinkBentTrunkZeroed(Bent::kAcrossOntoFreed)},
        {"ChatStorage, an older version of a live leaf freed, the leaf's link bent by a bit onto it, the trunk "
         "zeroed",
         WritePurgedChats, RunChats, "ZWAMESSAGE", OlderVersionOfALiveLeaf(1)},
        {"ChatStorage, a link bent by a bit onto a freed leaf zeroed with the trunk and the leaf after the purge",
         WritePurgedChats, RunChats, "ZWAMESSAGE", LinkOntoFreedLeafZeroedWithTrunk(1)},
        {"ChatStorage, an older version of a live leaf freed, the leaf's link past the end, the trunk zeroed",
         WritePurgedChats, RunChats, "ZWAMESSAGE", OlderVersionOfALiveLeaf(0)},
        {"ChatStorage, as before, the leaf's link bent by two bits onto its older version", WritePurgedChats, RunChats,
         "ZWAMESSAGE", OlderVersionOfALiveLeaf(2)},
        {"ChatStorage, a link bent by two bits onto a freed leaf zeroed with the trunk and the leaf after the purge",
         WritePurgedChats, RunChats, "ZWAMESSAGE", LinkOntoFreedLeafZeroedWithTrunk(2)},
        {"ChatStorage, a trunk entry written two bits onto a live leaf, the sector of its link torn", WritePurgedChats,
         RunChats, "ZWAMESSAGE", EntryOntoLiveLeafItsLinkTorn(2)},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FaultRun run = RunFaultCase(c);
        auto in = [](const std::string& bytes, const std::string& text) { return bytes.find(text) != std::string::npos; };
        auto shown = [&](const std::string& text) { return run.got.live.count(text) + run.got.deleted.count(text) > 0; };
        std::vector<std::string> vanished, deletedLost, wronglyLive, versionLost;
        for (const std::string& text : run.expected.live)
            if (!shown(text) && !in(run.done.zeroed, text)) vanished.push_back(text);
        // A deleted row of the page a bent link reaches may be read live.
        for (const std::string& text : run.expected.deleted)
            if (run.got.deleted.count(text) == 0 && !in(run.done.zeroed, text) &&
                !(run.got.live.count(text) && in(run.done.reached, text)))
                deletedLost.push_back(text);
        for (const std::string& text : run.got.live)
            if (run.expected.live.count(text) == 0 && !in(run.done.reached, text)) wronglyLive.push_back(text);
        for (const auto* texts : {&run.expected.live, &run.expected.deleted})
            for (std::string text : *texts)
                if (const size_t at = text.find("plans"); at != std::string::npos) {
                    text.replace(at, 5, "PLANS");
                    if (in(run.done.version, text) && !shown(text)) versionLost.push_back(text);
                }
        EXPECT_EQ(vanished.size(), 0u) << "live messages not shown at all: " << testing::PrintToString(vanished)
                                       << testing::PrintToString(run.lines);
        EXPECT_EQ(versionLost.size(), 0u) << "rows of an older version not shown: " << testing::PrintToString(versionLost);
        EXPECT_EQ(deletedLost.size(), 0u) << "deleted messages lost: " << testing::PrintToString(deletedLost);
        EXPECT_EQ(wronglyLive.size(), 0u) << "deleted messages shown live: " << testing::PrintToString(wronglyLive);
    }
}
