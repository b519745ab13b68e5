#include "CWxChatTableReader.h"
#include "WeChatStores.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr int64_t kT = 1600000000;

void WriteText(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Long enough that its freed cell keeps every serial type.
std::string Long(const std::string& text) { return text + " " + std::string(140, '.'); }

TEST(WxChat, ReadsLiveRowsCarvesDeletedOnesAndFindsDroppedTables) {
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
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), tables));
    scan.Run();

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
