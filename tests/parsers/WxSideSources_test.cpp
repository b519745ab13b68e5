#include "CraftedPages.h"
#include "WeChatStores.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr int64_t kT = 1600000000;
std::string Long(const std::string& text) { return text + " " + std::string(140, '.'); }

TEST(WxMigrationChat, SecondStoreRowsJoinTheListAndRepeatsAreNotReportedTwice) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb),
                                        {{"wxid_anna", {{201, 1, kT + 1, 1, 1, "main store"}}}}));
    std::string second;
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/message_1.sqlite", &second),
                                        {{"wxid_anna", {{301, 2, kT + 2, 1, 1, "moved store"}, {302, 3, kT + 3, 1, 1, Long("gone"), true}}}}));
    scan.account->lstMessageDbs = {second, "missing/location"};
    scan.Run();
    // Each store's table gives its own conversation of the partner.
    std::vector<std::string> texts;
    for (const auto& c : scan.conversations)
        for (const auto& m : c.messages) texts.push_back(std::to_string(m.deleted) + m.content);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"0main store", "0moved store", "1" + Long("gone")}));
}

TEST(WxBrandMsgChat, LiveRowsAreTakenAsDeletedIntoTheExistingConversation) {
    WxScan scan;
    scan.contacts = {{"gh_news", 1}};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb),
                                        {{"gh_news", {{201, 1, kT + 1, 1, 1, "from the main store"}}}}));
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("Brand/BrandMsg.db", &scan.account->sBrandDb),
                                        {{"gh_news",
                                          {{401, 4, kT + 4, 1, 1, "<title>Headline</title><url>http://n</url>"},
                                           {402, 5, kT + 5, 3, 1, "<msg><img aeskey=\"k\" /></msg>"}}}}));
    scan.Run();
    ASSERT_EQ(scan.conversations.size(), 1u);
    EXPECT_EQ(scan.conversations[0].messages,
              (std::vector<WxMsg>{{false, false, 1, kT + 1, "from the main store", "gh_news"},
                                  {true, false, 49, kT + 4, "http://n^^Headline^", "gh_news"},
                                  {true, false, 3, kT + 5, "", "gh_news"}}));
}

TEST(WxBrandMsgChat, ARowTheSessionRepeatsComesInThroughTheSessionMerge) {
    WxScan scan;
    scan.contacts = {{"gh_news", 1}};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), {}));
    const std::string text = "<msg><appmsg><title>Morning brief</title><url>http://m</url></appmsg></msg>";
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("Brand/BrandMsg.db", &scan.account->sBrandDb),
                                        {{"gh_news", {{401, 4, kT + 4, 49, 1, text}}}}));
    std::string location;
    const wxdb::SessionMessage last{kT + 4, "gh_news", text};
    std::ofstream(scan.Place("session/data/1", &location), std::ios::binary)
        << wxdb::SessionFileA({"gh_news", "News", "news", "", "", "", {}, ""}, &last);
    scan.account->lstSessionFiles = {location};
    scan.Run();
    // One message, not two: the table's row was left to the session merge.
    ASSERT_EQ(scan.conversations.size(), 1u);
    EXPECT_EQ(scan.conversations[0].messages,
              (std::vector<WxMsg>{{true, false, 49, kT + 4, "http://m^^Morning brief^", "gh_news"}}));
}

TEST(WxFtsChat, AUserWithoutARowTakesTheSessionsPartnerOrAPlaceholder) {
    WxScan scan;
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), {}));
    ASSERT_TRUE(wxdb::WriteIndexStore(scan.Place("fts/fts_message.db", &scan.account->sFtsDb), wxdb::IndexLayout::First,
                                      {}, {{0, 5, 1, kT + 1, "see you at noon"}, {1, 6, 2, kT + 2, "nobody knows me"}}, {}));
    std::string location;
    const wxdb::SessionMessage last{kT + 1, "wxid_sam", "see you at noon"};
    std::ofstream(scan.Place("session/data/1", &location), std::ios::binary)
        << wxdb::SessionFileA({"wxid_sam", "Sam", "sam", "", "", "", {}, ""}, &last);
    scan.account->lstSessionFiles = {location};
    scan.Run();
    const WxConversation* sam = scan.Find("wxid_sam");
    ASSERT_NE(sam, nullptr);
    // The index row and the session's last message are the same message: one of them is kept.
    ASSERT_EQ(sam->messages.size(), 1u);
    EXPECT_EQ(sam->messages[0].content, "see you at noon");
    EXPECT_EQ(sam->messages[0].sender, "wxid_sam");
    bool placeholder = false;
    for (const auto& c : scan.conversations)
        placeholder |= c.partner.rfind("未知", 0) == 0 && c.messages.size() == 1 && c.messages[0].content == "nobody knows me";
    EXPECT_TRUE(placeholder);
}

// An index table whose last leaf names no cell: SQLite's count of it fails at that page, as its
// read does. The count decides nothing: the table is read, and read again from the copy of the
// rows its pages store, so every row of it comes back (those of the last leaf carved from its
// bytes). Before, the failed count read as no row and the table was not read: only the last
// leaf's rows came back.
TEST(WxFtsChat, AnIndexTableWhoseCountFailsIsReadAllTheSame) {
    WxScan scan;
    scan.contacts = {{"wxid_sam", 0}};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), {}));
    auto text = [](int i) { return "index row " + std::to_string(i) + " " + std::string(300, '.'); };
    std::vector<wxdb::IndexRow> rows;
    for (int i = 0; i < 60; ++i) rows.push_back({0, 5, 100 + i, kT + i, text(i)});
    const std::filesystem::path store = scan.Place("fts/fts_message.db", &scan.account->sFtsDb);
    ASSERT_TRUE(wxdb::WriteIndexStore(store, wxdb::IndexLayout::First, {{5, "wxid_sam"}}, rows, {}));
    const uint16_t lastCells = crafted::EmptyRightmostLeaf(store, "fts_message_table_0_content");
    ASSERT_GT(lastCells, 0) << "the table's root is an interior page";
    scan.Run();

    const WxConversation* sam = scan.Find("wxid_sam");
    ASSERT_NE(sam, nullptr);
    std::vector<WxMsg> expected;
    for (int i = 0; i < 60; ++i) expected.push_back({true, false, 1, kT + i, text(i), ""});  // an index row names no sender
    EXPECT_EQ(sam->messages, expected);
}

TEST(WxFtsUser, CarvedUsersMustLookLikeIds) {
    WxScan scan;
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb), {}));
    const std::string tooLong(21, 'u');
    ASSERT_TRUE(wxdb::WriteIndexStore(scan.Place("fts/fts_message.db", &scan.account->sFtsDb), wxdb::IndexLayout::First,
                                      {{7, "wxid_gone", true}, {8, "wxid.dot", true}, {9, tooLong, true}},
                                      {{0, 7, 1, kT + 1, "from a carved user"},
                                       {0, 8, 2, kT + 2, "dot user"},
                                       {0, 9, 3, kT + 3, "long user"}},
                                      {}));
    scan.Run();
    // A freed user row keeps its name but not its id (the free-block header took it): the name
    // becomes a contact, the rows of its id have a placeholder partner.
    auto has = [&](const std::string& name) {
        return std::find(scan.contactsAfterChats.begin(), scan.contactsAfterChats.end(), name) != scan.contactsAfterChats.end();
    };
    EXPECT_TRUE(has("wxid_gone"));
    EXPECT_FALSE(has("wxid.dot"));
    EXPECT_FALSE(has(tooLong));
    EXPECT_EQ(scan.conversations.size(), 3u);
}

struct FtsCase {
    const char* name;
    wxdb::IndexLayout layout;
    std::vector<wxdb::IndexLayout> perTable;
};

TEST(WxFtsChat, IndexRowsNotInTheConversationsAreAddedInEitherLayout) {
    const FtsCase cases[] = {
        {"first", wxdb::IndexLayout::First, {}},
        {"second", wxdb::IndexLayout::Second, {}},
        // A first-layout table after a second-layout one is still read.
        {"mixed", wxdb::IndexLayout::Second, {wxdb::IndexLayout::Second, wxdb::IndexLayout::First}},
    };
    for (const FtsCase& c : cases) {
        SCOPED_TRACE(c.name);
        WxScan scan;
        scan.contacts = {{"wxid_anna", 0}};
        ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb),
                                            {{"wxid_anna", {{201, 1, kT + 1, 1, 1, "live"}, {202, 2, kT + 2, 1, 1, "also live"}}}}));
        const std::string packet = "微信红包 我给你发了一个红包,赶紧去拆!";
        ASSERT_TRUE(wxdb::WriteIndexStore(scan.Place("fts/fts_message.db", &scan.account->sFtsDb), c.layout,
                                          {{7, "wxid_anna"}, {8, "wxid_zed"}},
                                          {{0, 7, 1, kT + 1, "live"},               // held already
                                           {0, 7, 2, kT + 2, "listed as deleted"},  // same second, but listed
                                           {1, 7, 3, kT + 3, "only indexed"},
                                           {1, 8, 9, kT + 9, packet}},
                                          {{7, 2}}, c.perTable));
        scan.Run();
        const WxConversation* anna = scan.Find("wxid_anna");
        ASSERT_NE(anna, nullptr);
        std::vector<std::string> got;
        for (const auto& m : anna->messages) got.push_back(std::to_string(m.deleted) + m.content);
        EXPECT_EQ(got, (std::vector<std::string>{"0live", "1listed as deleted", "0also live", "1only indexed"}));
        const WxConversation* zed = scan.Find("wxid_zed");
        ASSERT_NE(zed, nullptr);
        EXPECT_EQ(zed->messages, (std::vector<WxMsg>{{true, false, 100001, kT + 9, "", ""}}));
        EXPECT_EQ(scan.conversations.front().partner, "wxid_zed");  // made for a side source: at the head
    }
}

}  // namespace
