#include "CWxChatTableReader.h"
#include "WeChatStores.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include "CHandles.h"
#include "CraftedPages.h"
#include "HangGuard.h"
#include "PhoneDatabaseBuilder.h"
#include "ProcessCost.h"
#include "TablePages.h"
#include "TempDir.h"
#include "TextHelpers.h"

#include <fstream>
#include <set>

namespace {

constexpr int64_t kT = 1600000000;

void WriteText(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Long enough that its freed cell keeps every serial type.
std::string Long(const std::string& text) { return text + " " + std::string(140, '.'); }

// The conversation with the partner holds exactly these messages.
void ExpectMessages(const WxScan& scan, const std::string& partner, const std::vector<WxMsg>& expected) {
    const WxConversation* chat = scan.Find(partner);
    ASSERT_NE(chat, nullptr) << partner;
    EXPECT_EQ(chat->messages, expected) << partner;
}

// Also in a store of 512-byte pages whose file is 1 TiB long (a hole after its pages): the scan
// reads what the file holds, in a few times the bytes it takes. Before, the search for dropped
// tables and the carver read each of the 2^31 pages of the file's length, and did not end.
TEST(WxChat, ReadsLiveRowsCarvesDeletedOnesAndFindsDroppedTables) {
    struct Case {
        const char* name;
        int pageSize;
        uint64_t length;  // the store's file made this long (sparse); 0: as written
    };
    const Case cases[] = {
        {"as written", 4096, 0},
        {"512-byte pages in a file made 1 TiB long", 512, uint64_t{1} << 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WxScan scan;
        scan.contacts = {{"wxid_anna", 0}, {"room1@chatroom", 2}};
        std::vector<wxdb::ChatTable> tables = {
            {"wxid_anna",
             {{201, 9001, kT + 10, 1, 0, "hi anna"},
              {202, 9002, kT + 20, 3, 1, "<msg><img aeskey=\"k\" /></msg>"},
              {203, 9003, kT + 30, 1, 1, Long("deleted words"), true},
              {204, 9004, kT + 40, 1, 1, "last one"}}},
            {"room1@chatroom", {{205, 9005, kT + 50, 1, 1, "wxid_member:\nhello group"}}},
            {"wxid_dropped", {{206, 9006, kT + 60, 1, 1, Long("from a dropped table")}}, true},
        };
        const std::filesystem::path store = scan.Place("DB/MM.sqlite", &scan.account->sMainDb);
        ASSERT_TRUE(wxdb::WriteMessageStore(store, tables, c.pageSize));
        if (c.length) crafted::GrowSparse(store, c.length);
        const uint64_t holds = processcost::Allocated(store);
        const processcost::CostWatch cost;
        CScanManager& engine = scan.Engine();
        HangGuard guard("the scan", [&] { engine.Stop(); });
        scan.Run();
        ASSERT_FALSE(guard.Finish());
        EXPECT_LT(cost.ReadBytes(), 16 * holds + 16 * processcost::kMiB) << "the store takes " << holds << " bytes";

        const std::string md5 = Md5Hex("wxid_anna");
        const WxConversation* anna = scan.Find("wxid_anna");
        ASSERT_NE(anna, nullptr);
        EXPECT_EQ(anna->messages, (std::vector<WxMsg>{
                                      {false, true, 1, kT + 10, "hi anna", "wxid_owner"},
                                      {false, false, 3, kT + 20, "Img/" + md5 + "/202", "wxid_anna"},
                                      {true, false, 1, kT + 30, Long("deleted words"), "wxid_anna"},
                                      {false, false, 1, kT + 40, "last one", "wxid_anna"},
                                  }));
        const WxConversation* room = scan.Find("room1@chatroom");
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->messages, (std::vector<WxMsg>{{false, false, 1, kT + 50, "hello group", "wxid_member"}}));
        // The dropped table has no contact: a placeholder partner, its conversation at the head.
        ASSERT_FALSE(scan.conversations.empty());
        EXPECT_EQ(scan.conversations.front().partner.rfind("未知", 0), 0u);
        EXPECT_EQ(scan.conversations.front().messages,
                  (std::vector<WxMsg>{{true, false, 1, kT + 60, Long("from a dropped table"), scan.conversations.front().partner}}));
    }
}

TEST(WxChat, OnlyDroppedTablesAreStillCarvedAndTakeTheirSessionContact) {
    WxScan scan;
    std::vector<wxdb::ChatTable> tables = {
        {"wxid_gone", {{301, 7001, kT + 5, 1, 1, Long("gone but kept")}}, true},
    };
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), tables));
    wxdb::SessionContact gone{"wxid_gone", "Gone", "gone_alias", "", "", "", {"P", "C", "D"}, ""};
    std::string location;
    WriteText(scan.Place("session/data/aa/1", &location), wxdb::SessionFileB(gone, nullptr));
    scan.account->lstSessionFiles = {location};
    scan.Run();
    const WxConversation* c = scan.Find("wxid_gone");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->messages, (std::vector<WxMsg>{{true, false, 1, kT + 5, Long("gone but kept"), "wxid_gone"}}));
}

// A chat table whose last leaf names no cell: SQLite's count of the table fails at that page, as
// its read does. The count decides nothing: the table is read, and read again from the copy of
// the rows its pages store, so the messages of its other leaves are live and those of the last
// leaf (carved from its bytes) deleted. Before, the failed count read as no row and the table was
// not read at all: not one message of it was live.
TEST(WxChat, AChatTableWhoseCountFailsIsReadAllTheSame) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    wxdb::ChatTable anna{"wxid_anna", {}};
    for (int i = 0; i < 60; ++i) anna.rows.push_back({500 + i, 8000 + i, kT + i, 1, 1, Long("message " + std::to_string(i))});
    const std::filesystem::path store = scan.Place("DB/MM.sqlite", &scan.account->sMainDb);
    ASSERT_TRUE(wxdb::WriteMessageStore(store, {anna}));
    const uint16_t lastCells = crafted::EmptyRightmostLeaf(store, wxdb::ChatTableName("wxid_anna"));
    ASSERT_GT(lastCells, 0) << "the table's root is an interior page";
    scan.Run();

    const WxConversation* chat = scan.Find("wxid_anna");
    ASSERT_NE(chat, nullptr);
    std::vector<WxMsg> expected;
    for (int i = 0; i < 60; ++i)
        expected.push_back({i >= 60 - lastCells, false, 1, kT + i, Long("message " + std::to_string(i)), "wxid_anna"});
    EXPECT_EQ(chat->messages, expected);
}

TEST(WxChat, DroppedTableNamesMustBeChatAndHexDigits) {
    EXPECT_TRUE(CWxChatTableReader::IsChatTableName("Chat_" + Md5Hex("x")));
    EXPECT_FALSE(CWxChatTableReader::IsChatTableName("Chat_" + std::string(31, 'a') + "'"));
    EXPECT_FALSE(CWxChatTableReader::IsChatTableName("Chat_" + std::string(31, 'a') + "g"));
    EXPECT_FALSE(CWxChatTableReader::IsChatTableName("Chat_abc"));
}

TEST(WxChat, SessionMessagesMergeWithoutDuplicates) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    std::vector<wxdb::ChatTable> tables = {
        {"wxid_anna", {{201, 9001, kT + 10, 1, 1, "same text"}}},
    };
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), tables));
    wxdb::SessionContact anna{"wxid_anna", "Anna", "anna", "", "", "", {}, ""};
    wxdb::SessionContact carl{"wxid_carl", "Carl", "carl", "R", "http://h", "sig", {"A", "", "C"}, ""};
    const wxdb::SessionMessage repeat{kT + 10, "wxid_anna", "same text"};
    const wxdb::SessionMessage fresh{kT + 99, "wxid_owner", "only in the session"};
    std::string a, b;
    WriteText(scan.Place("session/data/aa/1", &a), wxdb::SessionFileA(anna, &repeat));
    WriteText(scan.Place("session/data/bb/2", &b), wxdb::SessionFileA(carl, &fresh));
    scan.account->lstSessionFiles = {a, b};
    scan.Run();
    const WxConversation* annaChat = scan.Find("wxid_anna");
    ASSERT_NE(annaChat, nullptr);
    EXPECT_EQ(annaChat->messages.size(), 1u);
    // A conversation made for a side source goes to the head of the list.
    ASSERT_FALSE(scan.conversations.empty());
    EXPECT_EQ(scan.conversations.front().partner, "wxid_carl");
    EXPECT_EQ(scan.conversations.front().messages,
              (std::vector<WxMsg>{{true, true, 1, kT + 99, "only in the session", "wxid_owner"}}));
    // Carl was added from its session file: deleted, with its fields and address A/C.
    EXPECT_NE(std::find(scan.contactsAfterSessions.begin(), scan.contactsAfterSessions.end(), "wxid_carl|0|1|Carl|carl|A/C|0"),
              scan.contactsAfterSessions.end());
}

}  // namespace

namespace {

bool Ok(const FixtureResult& r) {
    EXPECT_TRUE(r) << r.error;
    return bool(r);
}

TEST(WxChat, CarvedRowsFailingAColumnTestOrRepeatingALiveRowAreNotReported) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    const int64_t future = CurrentUnixTime() + 86400 * 30;
    std::vector<wxdb::ChatRow> rows = {
        {201, 1, kT + 1, 1, 1, "kept live"},
        {202, 2, 978278399, 1, 1, Long("too early"), true},
        {203, 3, future, 1, 1, Long("in the future"), true},
        {204, 4, kT + 4, 1, 2, Long("Des two"), true},
        {205, 5, kT + 5, 9999, 1, Long("a kind outside the list"), true},
        {206, 6, kT + 6, 1, 1, "", true},
        {207, 7, kT + 7, 1, 1, Long("a true deleted one"), true},
        {0, 8, kT + 8, 1, 1, "local id zero"},
    };
    wxdb::MessageStoreWriter w;
    ASSERT_TRUE(Ok(w.Open(scan.Place("DB/MM.sqlite", &scan.account->sMainDb))));
    ASSERT_TRUE(Ok(w.CreateTable("wxid_anna")));
    for (const auto& r : rows) ASSERT_TRUE(Ok(w.Insert("wxid_anna", r)));
    // A row whose deleted copy stays in free space while the row lives on (same server id and time).
    ASSERT_TRUE(Ok(w.Insert("wxid_anna", {208, 9, kT + 9, 1, 1, Long("moved row")})));
    for (const auto& r : rows) {
        if (r.deleted) {
            ASSERT_TRUE(Ok(w.Delete("wxid_anna", r.localId)));
        }
    }
    ASSERT_TRUE(Ok(w.Delete("wxid_anna", 208)));
    ASSERT_TRUE(Ok(w.Close()));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(std::filesystem::path(scan.Place("DB/MM.sqlite")).c_str(), &raw), SQLITE_OK);
        SqliteDb db(raw);
        const std::string sql = "INSERT INTO " + wxdb::ChatTableName("wxid_anna") +
                                "(TableVer,MesLocalID,MesSvrID,CreateTime,Message,Status,ImgStatus,Type,Des) VALUES(1,209," +
                                std::to_string(wxdb::kSvrIdBase + 9) + "," + std::to_string(kT + 9) + ",'" +
                                Long("moved row") + std::string(200, '!') + "',2,1,1,1)";
        ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    std::vector<std::string> got;
    for (const auto& m : anna->messages) got.push_back(std::to_string(m.deleted) + std::to_string(m.time - kT));
    EXPECT_EQ(got, (std::vector<std::string>{"01", "17", "09"}));
}

TEST(WxChat, UnknownPartnerConversationJoinsTheOneItShares) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    std::vector<wxdb::ChatTable> tables = {
        {"wxid_anna", {{201, 1, kT + 1, 1, 1, "hello there"}, {202, 2, kT + 2, 1, 1, "something else"}}},
        {"wxid_ghost",
         {{301, 3, kT + 1, 1, 1, "hello there"},       // a true duplicate: dropped, lends its sender
          {302, 4, kT + 2, 1, 1, "a different text"},  // the same second only: kept
          {303, 5, kT + 3, 1, 1, "wxid_stranger:\nhey"}}},
    };
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), tables));
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    // Moved received messages are Anna's: the placeholder is neither lent to the live message it
    // repeats nor kept by the messages that move. An unknown member of a conversation with an
    // unknown partner: the prefix stays in the content.
    EXPECT_EQ(anna->messages, (std::vector<WxMsg>{{false, false, 1, kT + 1, "hello there", "wxid_anna"},
                                                  {false, false, 1, kT + 2, "a different text", "wxid_anna"},
                                                  {false, false, 1, kT + 2, "something else", "wxid_anna"},
                                                  {false, false, 1, kT + 3, "wxid_stranger:\nhey", "wxid_anna"}}));
}

// A placeholder conversation moved into a group: its received messages keep the member they
// named, and one that named none has no sender (not the placeholder); a live group message the
// moved one repeats keeps its own member.
TEST(WxChat, UnknownConversationJoiningAGroupKeepsItsMembers) {
    WxScan scan;
    scan.contacts = {{"room@chatroom", 2, false, ""}, {"wxid_bea", 3, false, ""}};
    std::vector<wxdb::ChatTable> tables = {
        {"room@chatroom", {{201, 1, kT + 1, 1, 1, "wxid_bea:\nsame words"}}},
        {"wxid_gone_room",
         {{301, 2, kT + 1, 1, 1, "same words"},
          {302, 3, kT + 2, 1, 1, "wxid_bea:\nnamed"},
          {303, 4, kT + 3, 1, 1, "<msg><fromusername>x</fromusername></msg> names no one"},
          {304, 5, kT + 4, 1, 0, "mine"}}},
    };
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), tables));
    scan.Run();
    const WxConversation* room = scan.Find("room@chatroom");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->messages, (std::vector<WxMsg>{{false, false, 1, kT + 1, "same words", "wxid_bea"},
                                                  {false, false, 1, kT + 2, "named", "wxid_bea"},
                                                  {false, false, 1, kT + 3, "<msg><fromusername>x</fromusername></msg> names no one", ""},
                                                  {false, true, 1, kT + 4, "mine", "wxid_owner"}}));
}

// The media of a conversation whose partner is unknown lie in folders named after its chat
// table: a live picture's path holds the table's hex digits, also once it moved into the
// conversation it shares a message with; a deleted one has none.
TEST(WxChat, MediaPathsOfAnUnknownConversationUseItsTablesName) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0, false, ""}};
    const std::string ghost = Md5Hex("wxid_ghost");
    std::vector<wxdb::ChatTable> tables = {
        {"wxid_anna", {{201, 1, kT + 1, 1, 1, "hello there"}}},
        {"wxid_ghost", {{301, 3, kT + 1, 1, 1, "hello there"}, {302, 4, kT + 2, 3, 1, "<msg><img aeskey=\"k\" /></msg>"}}},
        {"wxid_lonely", {{401, 5, kT + 5, 34, 1, "<msg><voicemsg bufid=\"1\" /></msg>"}}},
    };
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), tables));
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    ASSERT_EQ(anna->messages.size(), 2u);
    EXPECT_EQ(anna->messages[1].type, 3);
    EXPECT_EQ(anna->messages[1].content, "Img/" + ghost + "/302");
    const WxConversation* lonely = nullptr;
    for (const auto& c : scan.conversations)
        if (c.partner.rfind("未知", 0) == 0 && !c.messages.empty()) lonely = &c;
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(lonely->messages.front().content, "Audio/" + Md5Hex("wxid_lonely") + "/401");
}

// System messages (kinds 10000, 10002, 64) keep their stored text; in a group they name no
// member (no prefix, no "fromusername") and are kept without a sender; elsewhere the partner.
TEST(WxChat, SystemMessagesKeepTheirTextAndNameNoGroupMember) {
    WxScan scan;
    scan.contacts = {{"room@chatroom", 2, false, ""}, {"wxid_carol", 0, false, ""}};
    using namespace wxsystem;
    std::vector<wxdb::ChatTable> tables = {
        {"room@chatroom",
         {{201, 1, kT + 1, 10000, 1, kInvited},
          {202, 2, kT + 2, 10002, 1, kRecalled},
          {203, 3, kT + 3, 64, 1, kRenamed},
          {204, 4, kT + 4, 1, 1, "wxid_bea:\nhello"}}},
        {"wxid_carol", {{301, 5, kT + 5, 10000, 1, kAdded}}},
    };
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), tables));
    scan.Run();
    const WxConversation* room = scan.Find("room@chatroom");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->messages, (std::vector<WxMsg>{{false, false, 10000, kT + 1, kInvited, ""},
                                                  {false, false, 10002, kT + 2, kRecalled, ""},
                                                  {false, false, 64, kT + 3, kRenamed, ""},
                                                  {false, false, 1, kT + 4, "hello", "wxid_bea"}}));
    const WxConversation* carol = scan.Find("wxid_carol");
    ASSERT_NE(carol, nullptr);
    EXPECT_EQ(carol->messages, (std::vector<WxMsg>{{false, false, 10000, kT + 5, kAdded, "wxid_carol"}}));
}

// Deleted system lines (kinds 10000, 10002, 64) are carved as the live ones are read, from the
// main store and from a migrated one: kept with the text they stored, in a group without a
// sender, with a friend from the friend.
TEST(WxChat, DeletedSystemLinesAreCarvedAsLiveOnesAreRead) {
    using namespace wxsystem;
    const std::vector<wxdb::ChatTable> tables = {
        {"room@chatroom",
         {{201, 1, kT + 1, 10000, 1, kInvited, true},
          {202, 2, kT + 2, 10002, 1, kRecalled, true},
          {203, 3, kT + 3, 64, 1, kRenamed, true},
          {204, 4, kT + 4, 1, 1, "wxid_bea:\nhello"}}},
        {"wxid_carol", {{301, 5, kT + 5, 10000, 1, kAdded, true}, {302, 6, kT + 6, 1, 1, "hi"}}},
    };
    for (const bool migrated : {false, true}) {
        SCOPED_TRACE(migrated ? "a migrated store" : "the main store");
        WxScan scan;
        scan.contacts = {{"room@chatroom", 2, false, ""}, {"wxid_carol", 0, false, ""}};
        const std::filesystem::path main = scan.Place("DB/MM.sqlite", &scan.account->sMainDb);
        if (migrated) {
            ASSERT_TRUE(wxdb::WriteMessageStore(main, {}));
            std::string location;
            ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/message_1.sqlite", &location), tables));
            scan.account->lstMessageDbs = {location};
        } else {
            ASSERT_TRUE(wxdb::WriteMessageStore(main, tables));
        }
        scan.Run();
        ExpectMessages(scan, "room@chatroom",
                       {{true, false, 10000, kT + 1, kInvited, ""},
                        {true, false, 10002, kT + 2, kRecalled, ""},
                        {true, false, 64, kT + 3, kRenamed, ""},
                        {false, false, 1, kT + 4, "hello", "wxid_bea"}});
        ExpectMessages(scan, "wxid_carol",
                       {{true, false, 10000, kT + 5, kAdded, "wxid_carol"},
                        {false, false, 1, kT + 6, "hi", "wxid_carol"}});
    }
}

TEST(WxChat, DroppedTableAtAHighRootPageTakesItsPartnersContact) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    wxdb::MessageStoreWriter w;
    ASSERT_TRUE(Ok(w.Open(scan.Place("DB/MM.sqlite", &scan.account->sMainDb))));
    // Filler pushes the next table's root page past 255: a two-byte root page in its schema row.
    ASSERT_TRUE(Ok(w.CreateTable("wxid_filler")));
    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(Ok(w.Insert("wxid_filler", {1000 + i, 100 + i, kT, 1, 1, std::string(900, 'f')})));
    ASSERT_TRUE(Ok(w.CreateTable("wxid_anna")));
    ASSERT_TRUE(Ok(w.Insert("wxid_anna", {201, 1, kT + 1, 1, 1, Long("the dropped table's row")})));
    ASSERT_TRUE(Ok(w.Drop("wxid_anna")));
    ASSERT_TRUE(Ok(w.Close()));
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->messages, (std::vector<WxMsg>{{true, false, 1, kT + 1, Long("the dropped table's row"), "wxid_anna"}}));
}

TEST(WxChat, ARecreatedTableKeepsItsContactAndTheDroppedOneGetsAPlaceholder) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    wxdb::MessageStoreWriter w;
    ASSERT_TRUE(Ok(w.Open(scan.Place("DB/MM.sqlite", &scan.account->sMainDb))));
    ASSERT_TRUE(Ok(w.CreateTable("wxid_anna")));
    ASSERT_TRUE(Ok(w.Insert("wxid_anna", {201, 1, kT + 1, 1, 1, Long("the first table's row")})));
    ASSERT_TRUE(Ok(w.Drop("wxid_anna")));
    ASSERT_TRUE(Ok(w.CreateTable("wxid_other")));  // takes the freed root page
    ASSERT_TRUE(Ok(w.CreateTable("wxid_anna")));
    ASSERT_TRUE(Ok(w.Insert("wxid_anna", {202, 2, kT + 2, 1, 1, "the new table's row"})));
    ASSERT_TRUE(Ok(w.Close()));
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->messages, (std::vector<WxMsg>{{false, false, 1, kT + 2, "the new table's row", "wxid_anna"}}));
    int placeholders = 0;
    for (const auto& c : scan.conversations) placeholders += c.partner.rfind("未知", 0) == 0;
    EXPECT_GE(placeholders, 1);
}

TEST(WxChat, RedPacketSessionMessageRetypesTheCarvedText) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb),
                                        {{"wxid_anna", {{201, 1, kT + 1, 1, 1, Long("微信红包 恭喜发财"), true}}}}));
    std::string location;
    const wxdb::SessionMessage m{kT + 1, "wxid_anna", "<msg><appmsg><title>微信红包</title></appmsg></msg>"};
    std::ofstream(scan.Place("session/data/1", &location), std::ios::binary)
        << wxdb::SessionFileA({"wxid_anna", "Ann", "ann", "", "", "", {}, ""}, &m);
    scan.account->lstSessionFiles = {location};
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    ASSERT_EQ(anna->messages.size(), 1u);
    EXPECT_EQ(anna->messages[0].type, 100001);
}

}  // namespace

namespace {

TEST(WxChat, ShortDeletedRowsAreCarvedToo) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb),
                                        {{"wxid_anna",
                                          {{1, 1, kT + 1, 1, 0, "kept"},
                                           {2, 2, kT + 2, 1, 1, "ok", true},
                                           {3, 3, kT + 3, 1, 0, "see you", true},
                                           {4, 4, kT + 4, 1, 1, "bye"}}}}));
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->messages, (std::vector<WxMsg>{{false, true, 1, kT + 1, "kept", "wxid_owner"},
                                                  {true, false, 1, kT + 2, "ok", "wxid_anna"},
                                                  {true, true, 1, kT + 3, "see you", "wxid_owner"},
                                                  {false, false, 1, kT + 4, "bye", "wxid_anna"}}));
}

}  // namespace

namespace {

// Short messages freed outside the free-block chain: the newest message of a conversation (its
// cell borders the cell content area) and a whole conversation deleted row by row (its page's
// header is reset when the last cell goes, and the chain with it).
TEST(WxChat, NewestMessageAndWholeConversationDeletedAreRecovered) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0, false, ""}, {"wxid_bob", 0, false, ""}};
    std::vector<wxdb::ChatRow> anna, bob;
    std::vector<WxMsg> annaExpected, bobExpected;
    for (int32_t i = 1; i <= 6; ++i) {
        const bool deleted = i == 6;
        anna.push_back({i, 100 + i, kT + i, 1, i % 2, "anna " + std::to_string(i), deleted});
        annaExpected.push_back({deleted, i % 2 == 0, 1, kT + i, "anna " + std::to_string(i), i % 2 ? "wxid_anna" : "wxid_owner"});
    }
    for (int32_t i = 1; i <= 14; ++i) {
        bob.push_back({i, 200 + i, kT + 100 + i, 1, i % 2, "bob " + std::to_string(i), true});
        bobExpected.push_back({true, i % 2 == 0, 1, kT + 100 + i, "bob " + std::to_string(i), i % 2 ? "wxid_bob" : "wxid_owner"});
    }
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), {{"wxid_anna", anna}, {"wxid_bob", bob}}));
    scan.Run();
    ExpectMessages(scan, "wxid_anna", annaExpected);
    ExpectMessages(scan, "wxid_bob", bobExpected);
}

}  // namespace

namespace {

TEST(WxChat, RowsCommittedOnlyToTheLogAreRead) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    TempDir work("wx-wal");
    const auto store = work.Path() / "MM.sqlite";
    ASSERT_TRUE(wxdb::WriteMessageStore(store, {{"wxid_anna", {{201, 1, kT + 1, 1, 1, "in the file"}}}}));
    ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(
        store, {"INSERT INTO " + wxdb::ChatTableName("wxid_anna") +
                "(TableVer,MesLocalID,MesSvrID,CreateTime,Message,Status,ImgStatus,Type,Des) VALUES(1,202," +
                std::to_string(wxdb::kSvrIdBase + 2) + "," + std::to_string(kT + 2) + ",'only in the log',2,1,1,1)"}));
    std::filesystem::copy_file(store, scan.Place("DB/MM.sqlite", &scan.account->sMainDb));
    std::filesystem::copy_file(store.string() + "-wal", scan.Place("DB/MM.sqlite-wal"));
    const std::string backupBefore = ReadFileText(scan.Place("DB/MM.sqlite"));
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    ASSERT_EQ(anna->messages.size(), 2u);
    EXPECT_EQ(anna->messages[1].content, "only in the log");
    EXPECT_EQ(ReadFileText(scan.Place("DB/MM.sqlite")), backupBefore);  // the backup is only read
}

// Messages deleted in the log with secure delete on are only in the page versions the log
// superseded: they come back as deleted messages of their conversation, although another
// conversation's table holds live rows with the same local ids; a whole conversation of
// several pages too, whose pages are free now (the table that held them then names the partner).
TEST(WxChat, MessagesDeletedOnlyInTheLogAreRecoveredFromThePagesItSupersedes) {
    struct Case {
        const char* name;
        int32_t count;         // anna's messages
        size_t padding;        // dots after each text
        std::string where;     // the rows of anna's table deleted in the log
        std::set<int32_t> deleted;
    };
    std::set<int32_t> all;
    for (int32_t i = 1; i <= 40; ++i) all.insert(i);
    const Case cases[] = {{"two of six messages", 6, 0, "MesLocalID IN (2, 5)", {2, 5}},
                          {"a conversation of several pages", 40, 200, "CreateTime > 0", all}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WxScan scan;
        scan.contacts = {{"wxid_anna", 0, false, ""}, {"wxid_bob", 0, false, ""}};
        TempDir work("wx-wal-deleted");
        const auto store = work.Path() / "MM.sqlite";
        std::vector<wxdb::ChatRow> anna, bob;
        std::vector<WxMsg> annaExpected, bobExpected;
        for (int32_t i = 1; i <= c.count; ++i) {
            const std::string text = "anna " + std::to_string(i) + (c.padding ? " " + std::string(c.padding, '.') : "");
            anna.push_back({i, 100 + i, kT + i, 1, 1, text});
            annaExpected.push_back({c.deleted.count(i) > 0, false, 1, kT + i, text, "wxid_anna"});
        }
        for (int32_t i = 1; i <= 6; ++i) {
            bob.push_back({i, 200 + i, kT + 100 + i, 1, 1, "bob " + std::to_string(i)});
            bobExpected.push_back({false, false, 1, kT + 100 + i, "bob " + std::to_string(i), "wxid_bob"});
        }
        ASSERT_TRUE(wxdb::WriteMessageStore(store, {{"wxid_bob", bob}, {"wxid_anna", anna}}));
        ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(
            store, {"DELETE FROM " + wxdb::ChatTableName("wxid_anna") + " WHERE " + c.where}, true));
        std::filesystem::copy_file(store, scan.Place("DB/MM.sqlite", &scan.account->sMainDb));
        std::filesystem::copy_file(store.string() + "-wal", scan.Place("DB/MM.sqlite-wal"));
        scan.Run();
        ExpectMessages(scan, "wxid_anna", annaExpected);
        ExpectMessages(scan, "wxid_bob", bobExpected);
    }
}

}  // namespace

// A page that the page check set aside on no witness keeps its rows. A chat table's leaf and an
// older version of it (less its two lowest rows, each text as it was) lie where no b-tree reaches
// them (the leaf's link bent past the end, the free list's trunk zeroed); nothing but the rows they
// hold tells which is newer, so the fuller is read live, and the older one's rows come out as
// deleted messages though each has the server id and time of a live one. Before, the older
// version's rows were dropped as repeats of the live rows.
TEST(WxChat, RowsOfAVersionSetAsideOnNoWitnessComeOutBesideTheLiveOnes) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    auto text = [](int i) { return "message " + std::to_string(i) + " about the plans for the weekend"; };
    std::vector<wxdb::ChatRow> rows;
    for (int i = 1; i <= 1200; ++i) rows.push_back({i, i, kT + i, 1, 1, text(i), i > 200 && i <= 400});
    const std::filesystem::path store = scan.Place("DB/MM.sqlite", &scan.account->sMainDb);
    ASSERT_TRUE(wxdb::WriteMessageStore(store, {{"wxid_anna", rows}}, 1024));
    const TablePages pages = ReadTablePages(store, wxdb::ChatTableName("wxid_anna"));
    const auto leaf = std::find_if(pages.leaves.begin(), pages.leaves.end(),
                                   [](const TableLeafPage& l) { return l.firstRowid >= 900; });
    const std::vector<TableLeafPage> freed = FreedLeaves(store);
    ASSERT_NE(leaf, pages.leaves.end());
    ASSERT_FALSE(freed.empty());
    crafted::WritePages(store, freed.front().page, {OlderVersionOf(store, *leaf, 2, "plans", "PLANS")});
    crafted::PutU32At(store, leaf->linkAt, leaf->page ^ (1u << 24));
    ASSERT_FALSE(ZeroTrunk(store).empty());
    scan.Run();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    std::multiset<std::string> live, deleted;
    for (const WxMsg& m : anna->messages) (m.deleted ? deleted : live).insert(m.content);
    for (int64_t i = leaf->firstRowid; i <= leaf->lastRowid; ++i) {
        EXPECT_EQ(live.count(text(int(i))), 1u) << text(int(i));
        std::string older = text(int(i));
        older.replace(older.find("plans"), 5, "PLANS");
        EXPECT_EQ(deleted.count(older), i < leaf->firstRowid + 2 ? 0u : 1u) << older;
    }
}
