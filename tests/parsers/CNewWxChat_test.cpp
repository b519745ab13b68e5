// The chat reader of the newer WeChat store: chat tables of MM.sqlite, a message database and
// the official-account store, messages carved from chat record files in every layout, filed by
// time and never twice, and the session files' last messages.
#include "CNewWxAddressBook.h"
#include "CNewWxChat.h"
#include "ChatRecordWriter.h"
#include "CraftedPages.h"
#include "MD5_CTX.h"
#include "ParserRegistration.h"
#include "SanitizerBuild.h"
#include "TextHelpers.h"
#include "WeChatStores.h"
#include "WxContactDatabases.h"
#include "WxContactScan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using chatrec::Layout;

namespace {

const uint32_t kTime2024 = chatrec::Clean(1709251200);
const uint32_t kTime2025 = chatrec::Clean(1748736000);
const uint32_t kTimeThisYear = chatrec::CleanBefore(uint32_t(CurrentUnixTime() - 3600));
constexpr const char* kOwner = "wxid_owner0001";
constexpr const char* kAnna = "wxid_anna2024";
constexpr const char* kGroup = "30001234@chatroom";
constexpr const char* kNews = "gh_0123456789";

ParserRegistry NewStoreRegistry() {
    ParserRegistry all;
    RegisterWeChatParsers(all);
    ParserRegistry registry;
    registry.wxContactsNew = all.wxContactsNew;
    registry.wxSession = all.wxSession;
    registry.wxChatNew = all.wxChatNew;
    return registry;
}

chatrec::Message Record(uint32_t time, std::string key, std::string sender, std::string text, uint32_t kind = 1,
                        uint32_t localId = 0) {
    chatrec::Message m;
    m.key = std::move(key);
    m.sender = std::move(sender);
    m.text = std::move(text);
    m.time = time;
    m.kind = kind;
    m.localId = localId;
    return m;
}

// An account of the newer store: contacts, MM.sqlite with Anna's table, a message database
// with the group's table, an official-account store.
void WriteAccount(WxContactScan& scan) {
    wxdb::FriendRow anna{kAnna, 3, "Anna", "anna_lee", "", "", "", "", "", "", {}, "", false};
    wxdb::FriendRow group{kGroup, 2, "Hiking Club", "", "", "", "", "", "", "", {}, std::string(kAnna) + ";wxid_bob2025x", false};
    wxdb::FriendRow news{kNews, 3, "Daily News", "", "", "", "", "", "", "", {}, "", false};
    scan.WriteDatabase(scan.Account().sContactDb, wxdb::ContactDbStatements({anna, group, news}));
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.PathOf(scan.Account().sMainDb),
                                        {{kAnna,
                                          {{1, 1, kTime2024, 1, 1, "first of 2024"},
                                           {2, 2, kTime2025, 1, 0, "my answer in 2025"},
                                           {3, 3, kTime2025 + 100, 50, 1, "<voipmsg><invitetype>1</invitetype></voipmsg>"}}}}));
    scan.Account().lstMessageDbs = {"d1/message1db"};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.PathOf("d1/message1db"),
                                        {{kGroup, {{7, 7, kTime2025, 1, 1, "wxid_bob2025x:\nhello group"}}}}));
    scan.Account().sBrandDb = "b1/branddb";
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.PathOf("b1/branddb"),
                                        {{kNews, {{9, 9, kTime2024, 1, 1, "<msg><appmsg><title>Weather</title><url>https://n.example/w</url></appmsg></msg>"}}},
                                         {"wxid_notofficial", {{10, 10, kTime2024, 1, 1, "not read"}}}}));
}

}  // namespace

TEST(CNewWxChat, ChatTablesOfEveryStore) {
    WxContactScan scan;
    WriteAccount(scan);
    scan.AddChatRecordFile("");
    scan.ScanContacts(NewStoreRegistry(), 0x3000);

    const auto* anna = scan.Chat(kAnna);
    ASSERT_NE(anna, nullptr);
    ASSERT_EQ(anna->messages.size(), 3u);
    EXPECT_EQ(anna->messages[0], (WxMsg{false, false, 1, kTime2024, "first of 2024", kAnna}));
    EXPECT_EQ(anna->messages[1], (WxMsg{false, true, 1, kTime2025, "my answer in 2025", kOwner}));
    EXPECT_EQ(anna->messages[2].content, "1^0");  // a call without duration reads 0

    const auto* group = scan.Chat(kGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->messages.size(), 1u);
    EXPECT_EQ(group->messages[0], (WxMsg{false, false, 1, kTime2025, "hello group", "wxid_bob2025x"}));

    const auto* news = scan.Chat(kNews);  // the official-account store: deleted, kind guessed
    ASSERT_NE(news, nullptr);
    ASSERT_EQ(news->messages.size(), 1u);
    EXPECT_TRUE(news->messages[0].deleted);
    EXPECT_EQ(news->messages[0].type, 49);
    EXPECT_EQ(scan.Chat("wxid_notofficial"), nullptr);
}

TEST(CNewWxChat, CarvedMessagesAreFiledByTimeOnce) {
    WxContactScan scan;
    WriteAccount(scan);
    const uint32_t between = chatrec::Clean(kTime2024 + 86400);
    std::string file;
    file += chatrec::MessageRecord(Record(between, kAnna, kAnna, "deleted between", 1, 11), Layout::ContentThenTime);
    file += chatrec::MessageRecord(Record(kTime2024, kAnna, kAnna, "first of 2024", 1, 1), Layout::FieldsThenContent);  // duplicate
    file += chatrec::MessageRecord(Record(kTimeThisYear, kAnna, kOwner, "written this year", 1, 12), Layout::SenderFirst);
    file += chatrec::MessageRecord(Record(kTime2025, kAnna, kAnna, "<msg><img length=\"1\"/></msg>", 3, 13), Layout::TimeSenderFields);
    chatrec::Message groupMsg = Record(kTimeThisYear, kGroup, kGroup, "member speaks", 1, 14);
    groupMsg.member = "wxid_carol26x";
    file += chatrec::MessageRecord(groupMsg, Layout::FieldsThenContent);
    file += chatrec::MessageRecord(Record(kTime2025, "wxid_stranger01", "wxid_stranger01", "who is this", 1, 15),
                                   Layout::ContentThenTime);
    file += chatrec::MessageRecord(Record(kTime2025, kAnna, kAnna, "no kind", 0, 16), Layout::FieldsThenContent);
    scan.AddChatRecordFile(file);
    const auto contacts = scan.ScanContacts(NewStoreRegistry(), 0x3000);

    const auto* anna = scan.Chat(kAnna);
    ASSERT_NE(anna, nullptr);
    std::vector<std::string> texts;
    for (const auto& m : anna->messages) texts.push_back(m.content);
    const std::string picture = "Img/" + Md5Hex(kAnna) + "/13";
    EXPECT_EQ(texts, (std::vector<std::string>{"first of 2024", "deleted between", picture, "my answer in 2025", "1^0",
                                               "written this year"}));
    EXPECT_EQ(anna->messages[1], (WxMsg{true, false, 1, between, "deleted between", kAnna}));
    EXPECT_EQ(anna->messages[5], (WxMsg{true, true, 1, kTimeThisYear, "written this year", kOwner}));

    const auto* group = scan.Chat(kGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->messages.size(), 2u);
    EXPECT_EQ(group->messages[1], (WxMsg{true, false, 1, kTimeThisYear, "member speaks", "wxid_carol26x"}));

    // An unknown partner: a placeholder contact and a conversation at the head of the list.
    ASSERT_FALSE(scan.chats.empty());
    EXPECT_EQ(scan.chats.front().partner, "wxid_stranger01");
    const auto* stranger = FindCopy(contacts, "wxid_stranger01");
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(stranger->eType, 4);
}

namespace {

// Scans an account whose chat record file is 640 MiB (sparse: only a record at its start and two
// at its end are written) with at most 512 MiB of address space: 0 when the records at both ends
// were found, 1 when not, 2 when the file or the limit could not be made.
int ScanOversizedChatRecordFile() {
    constexpr rlim_t kMemory = rlim_t(512) << 20;
    constexpr off_t kFileSize = off_t(640) << 20;
    WxContactScan scan;
    WriteAccount(scan);
    const chatrec::Contact late{"wxid_late00001", "late_alias", "Late", "", "", ""};
    scan.AddChatRecordFile(
        chatrec::MessageRecord(Record(kTime2025, kAnna, kAnna, "at the start", 1, 31), Layout::ContentThenTime));
    const std::string last =
        chatrec::ContactRecord(kTime2025, late) +
        chatrec::MessageRecord(Record(kTimeThisYear, late.userName, late.userName, "at the end", 1, 32),
                               Layout::ContentThenTime);
    const int fd = ::open(scan.PathOf(scan.Account().lstLsmFiles.back()).c_str(), O_WRONLY);
    const bool written = fd >= 0 && ::ftruncate(fd, kFileSize) == 0 &&
                         ::pwrite(fd, last.data(), last.size(), kFileSize - off_t(last.size())) == ssize_t(last.size());
    if (fd >= 0) ::close(fd);
    const rlimit limit{kMemory, kMemory};
    if (!written || ::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    const auto contacts = scan.ScanContacts(NewStoreRegistry(), 0x3000);
    const auto* anna = scan.Chat(kAnna);
    const auto* lateChat = scan.Chat(late.userName);
    const auto* lateContact = FindCopy(contacts, late.userName);
    const bool foundBoth = anna && anna->messages.size() == 4 && lateChat && lateChat->messages.size() == 1 &&
                           lateChat->messages[0].content == "at the end" && lateContact &&
                           lateContact->sNickName == "Late";
    return foundBoth ? 0 : 1;
}

}  // namespace

// A chat record file larger than the memory the scan may have is read a window at a time, by
// the contact reader and the chat reader, and the records at both ends are found. Before, each
// reader loaded the file whole; the allocation failed and ended the program. The memory limit is
// set in a child process.
TEST(CNewWxChat, AChatRecordFileLargerThanMemoryIsReadInWindows) {
#ifdef ADDRESS_SANITIZER_BUILD
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit lets it";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(ScanOversizedChatRecordFile()), testing::ExitedWithCode(0), "");
}

TEST(CNewWxChat, RedPacketTurnsADeletedTextOfTheSameTime) {
    WxContactScan scan;
    WriteAccount(scan);
    const uint32_t t = chatrec::Clean(kTime2025 + 5000);
    std::string file = chatrec::MessageRecord(Record(t, kAnna, kAnna, "微信红包 我给你发了一个红包,赶紧去拆!", 1, 21),
                                              Layout::ContentThenTime);
    file += chatrec::MessageRecord(
        Record(t, kAnna, kAnna, "<msg><appmsg><title>微信红包</title></appmsg></msg>", 49, 22), Layout::ContentThenTime);
    scan.AddChatRecordFile(file);
    scan.ScanContacts(NewStoreRegistry(), 0x3000);
    const auto* anna = scan.Chat(kAnna);
    ASSERT_NE(anna, nullptr);
    int redPackets = 0, atTime = 0;
    for (const auto& m : anna->messages) {
        if (m.time != int64_t(t)) continue;
        ++atTime;
        redPackets += m.type == 100001;
    }
    EXPECT_EQ(atTime, 1);
    EXPECT_EQ(redPackets, 1);
}

// A chat table whose last leaf names no cell: SQLite's count of the table fails at that page, as
// its read does. The count decides nothing: the table is read, and read again from the copy of
// the rows its pages store, so every message of its other leaves is live. Before, the failed
// count read as no row and the table was not read: the group had no conversation.
TEST(CNewWxChat, AChatTableWhoseCountFailsIsReadAllTheSame) {
    WxContactScan scan;
    WriteAccount(scan);
    wxdb::ChatTable group{kGroup, {}};
    auto text = [](int i) { return "message " + std::to_string(i) + " " + std::string(300, '.'); };
    for (int i = 0; i < 60; ++i) group.rows.push_back({100 + i, 100 + i, kTime2025 + i, 1, 1, "wxid_bob2025x:\n" + text(i)});
    const std::filesystem::path store = scan.PathOf("d1/message1db");
    ASSERT_TRUE(wxdb::WriteMessageStore(store, {group}));
    const uint16_t lastCells = crafted::EmptyRightmostLeaf(store, wxdb::ChatTableName(kGroup));
    ASSERT_GT(lastCells, 0) << "the table's root is an interior page";
    scan.AddChatRecordFile("");
    scan.ScanContacts(NewStoreRegistry(), 0x3000);

    const auto* chat = scan.Chat(kGroup);
    ASSERT_NE(chat, nullptr);
    std::vector<WxMsg> expected;
    for (int i = 0; i < 60 - lastCells; ++i) expected.push_back({false, false, 1, int64_t(kTime2025) + i, text(i), "wxid_bob2025x"});
    EXPECT_EQ(chat->messages, expected);
}

// A group's system messages name no member: kept without a sender, with the text they say.
TEST(CNewWxChat, GroupSystemMessagesKeepTheirTextWithoutASender) {
    WxContactScan scan;
    WriteAccount(scan);
    const std::string joined = "\"Bob\" joined the group chat via the QR code";
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.PathOf("d1/message1db"),
                                        {{kGroup, {{7, 7, kTime2025, 10000, 1, joined}, {8, 8, kTime2025 + 1, 1, 1, "wxid_bob2025x:\nhi"}}}}));
    scan.AddChatRecordFile("");
    scan.ScanContacts(NewStoreRegistry(), 0x3000);
    const auto* group = scan.Chat(kGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->messages, (std::vector<WxMsg>{{false, false, 10000, kTime2025, joined, ""},
                                                   {false, false, 1, kTime2025 + 1, "hi", "wxid_bob2025x"}}));
}

// Deleted system lines of the chat record files (an invitation, a recall, a notice) come back
// in every record layout as the live ones are read: in a group without a sender, with a
// friend from the friend, each with the text it stored.
TEST(CNewWxChat, DeletedSystemLinesAreCarvedInEveryLayout) {
    using namespace wxsystem;
    const uint32_t t = chatrec::Clean(kTime2025 + 7000);
    const uint32_t t2 = chatrec::Clean(t + 1), t3 = chatrec::Clean(t2 + 1), t4 = chatrec::Clean(t3 + 1);
    const Layout layouts[] = {Layout::ContentThenTime, Layout::FieldsThenContent, Layout::SenderFirst,
                              Layout::TimeSenderFields};
    for (const Layout layout : layouts) {
        SCOPED_TRACE(int(layout));
        WxContactScan scan;
        WriteAccount(scan);
        std::string file;
        for (const auto& m : {Record(t, kGroup, kGroup, kInvited, 10000, 41),
                              Record(t2, kGroup, kGroup, kRecalled, 10002, 42),
                              Record(t3, kGroup, kGroup, kRenamed, 64, 43),
                              Record(t4, kAnna, kAnna, kAdded, 10000, 44)})
            file += chatrec::MessageRecord(m, layout);
        scan.AddChatRecordFile(file);
        scan.ScanContacts(NewStoreRegistry(), 0x3000);
        const auto* group = scan.Chat(kGroup);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->messages,
                  (std::vector<WxMsg>{{false, false, 1, kTime2025, "hello group", "wxid_bob2025x"},
                                      {true, false, 10000, t, kInvited, ""},
                                      {true, false, 10002, t2, kRecalled, ""},
                                      {true, false, 64, t3, kRenamed, ""}}));
        const auto* anna = scan.Chat(kAnna);
        ASSERT_NE(anna, nullptr);
        ASSERT_FALSE(anna->messages.empty());
        EXPECT_EQ(anna->messages.back(), (WxMsg{true, false, 10000, t4, kAdded, kAnna}));
    }
}
