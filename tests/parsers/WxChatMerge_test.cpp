// How messages of a second source join a WeChat account's conversations when a crafted store
// gives many of them one time or one partner: the merge compares each with the messages of its
// time only, places it without walking the list, and keeps the order and the duplicates that the
// list walks give.
#include "CScanManager.h"
#include "CWxSession.h"
#include "EngineLogCapture.h"
#include "HangGuard.h"
#include "ScanLedger.h"
#include "TempDir.h"
#include "WeChatStores.h"
#include "WxChatMerge.h"
#include "WxChatMessageIndex.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<WxMessageNode> Msg(int64_t time, std::string content, int32_t kind = 1) {
    auto m = std::make_unique<WxMessageNode>();
    m->eType = kind;
    m->lTime = time;
    m->sContent = std::move(content);
    return m;
}

std::vector<std::string> Contents(const WxChatNode& chat) {
    std::vector<std::string> out;
    for (const WxMessageNode& m : chat.MessageList) out.push_back(m.sContent);
    return out;
}

// A text whose first 16 bytes differ from every other's (and a third of it is as long), so that
// no two are loosely equal.
std::string Distinct(size_t i, const char* tail) {
    char head[24];
    const size_t mixed = i * 2654435761u % 4294967291u;
    std::snprintf(head, sizeof head, "%08zx%08zx", mixed, mixed);
    return std::string(head) + tail;
}

// An engine with one account whose owner is "wxid_owner"; its lists are the test's.
struct MergeEngine {
    TempDir work{"wxmerge"};
    CScanManager engine{0xFFFFFFFF, "/nonexistent/", work.Path(), 12, nullptr, nullptr};
    WxAccountList accounts;
    WxContactNode partner;

    MergeEngine() {
        auto account = std::make_shared<WxAccountRecord>();
        account->sUserName = account->sWxId = "wxid_owner";
        accounts.push_back(account);
        engine.pWxAccountList = &accounts;
        engine.WxContactLists.resize(1);
        engine.WxChatLists.resize(1);
        partner.sUserName = "wxid_partner";
    }
    ScanNodeList<WxChatNode>& Chats() { return engine.WxChatLists[0]; }
    WxChatNode& AddChat(WxContactNode* contact) {
        auto chat = std::make_unique<WxChatNode>();
        chat->pContact = contact;
        return *Chats().PushBack(std::move(chat));
    }
};

struct PlacementCase {
    const char* name;
    bool ordered;                  // whether the conversation is in time order
    std::vector<int64_t> times;    // the conversation as it stands (not always in time order)
    std::vector<int64_t> inserts;  // messages placed before those of their time, one by one
    std::vector<int64_t> appends;  // then appended at the tail, one by one
};

// The index places every message where the walks from the tail put it, in ordered and unordered
// conversations alike, and finds whether a message repeats one as the list walk does; in a
// conversation in time order the one it finds is the same (the first of the list).
TEST(WxChatMessageIndex, PlacesAndFindsAsTheListWalksDo) {
    const PlacementCase cases[] = {
        {"ordered", true, {100, 200, 200, 300}, {200, 50, 300, 400, 250, 200}, {200, 100, 500}},
        {"empty", true, {}, {7, 7, 3, 9}, {1, 9}},
        {"one time", true, {5, 5, 5}, {5, 4, 6, 5}, {5, 5}},
        {"unordered", false, {300, 100, 200, 100, 400, 250}, {100, 200, 260, 500, 50, 300}, {150, 90, 600}},
        {"falling", false, {9, 8, 7, 6, 5}, {6, 8, 10, 1}, {7, 3}},
    };
    for (const PlacementCase& c : cases) {
        WxChatNode walked, indexed;
        int n = 0;
        for (int64_t t : c.times) {
            walked.MessageList.PushBack(Msg(t, "m" + std::to_string(n)));
            indexed.MessageList.PushBack(Msg(t, "m" + std::to_string(n++)));
        }
        WxChatMessageIndex index(indexed);
        for (int64_t t : c.inserts) {
            const std::string text = "i" + std::to_string(n++);
            // The lookup before each placement finds the first same-time message of the list.
            const WxMessageNode* first = FindDuplicateWxMessage(*Msg(t, "", 1 + 2), walked);
            const WxMessageNode* found = index.FindDuplicate(*Msg(t, "", 1 + 2));
            EXPECT_EQ(first == nullptr, found == nullptr) << c.name << " " << t;
            InsertBeforeSameTime(walked, Msg(t, text, 3));
            index.InsertBeforeSameTime(Msg(t, text, 3));
        }
        for (int64_t t : c.appends) {
            const std::string text = "a" + std::to_string(n++);
            walked.MessageList.PushBack(Msg(t, text));
            index.PushBack(Msg(t, text));
        }
        EXPECT_EQ(Contents(indexed), Contents(walked)) << c.name;
        // Every message of the list is found again; in time order, as the first of its time and kind.
        for (const WxMessageNode& m : walked.MessageList) {
            const WxMessageNode* want = FindDuplicateWxMessage(m, walked);
            const WxMessageNode* got = index.FindDuplicate(m);
            ASSERT_TRUE(want && got) << c.name;
            if (c.ordered) EXPECT_EQ(got->sContent, want->sContent) << c.name << " " << m.sContent;
        }
    }
}

// A lookup compares the messages of its time only, and at most its share of them.
TEST(WxChatMessageIndex, ComparesOnlyMessagesOfItsTimeUpToItsShare) {
    WxChatNode chat;
    for (int64_t t = 0; t < 20000; ++t) chat.MessageList.PushBack(Msg(t, Distinct(t, " spread out")));
    for (size_t i = 0; i < 3000; ++i) chat.MessageList.PushBack(Msg(50000, Distinct(i, " crowded")));
    WxChatMessageIndex index(chat);
    EXPECT_EQ(index.FindDuplicate(*Msg(123, Distinct(123, " spread out"))), chat.MessageList.NodeAt(123));
    EXPECT_EQ(index.Compared(), 1u);
    EXPECT_EQ(index.FindDuplicate(*Msg(777777, "elsewhere")), nullptr);
    EXPECT_EQ(index.Compared(), 1u);
    EXPECT_EQ(index.FindDuplicate(*Msg(50000, Distinct(10, " crowded"))), chat.MessageList.NodeAt(20010));
    EXPECT_EQ(index.CutLookups(), 0u);
    const size_t before = index.Compared();
    EXPECT_EQ(index.FindDuplicate(*Msg(50000, Distinct(2999, " crowded"))), nullptr);
    EXPECT_EQ(index.Compared() - before, WxChatMessageIndex::kMaxSameTimeCompared);
    EXPECT_EQ(index.CutLookups(), 1u);
}

// 100,000 session records of one partner, each of its own second, join the partner's
// conversation of 200,000 messages, and 2,000 more of one second and each of its own text too;
// repeats of a message of the conversation are still dropped. Before, every record was compared
// with every message of the conversation: minutes.
TEST(WxChatMerge, ManySessionRecordsOfOnePartner) {
    constexpr int64_t kLive = 200000, kOwnSeconds = 100000, kOneSecond = 2000, kTime = 1600000000;
    MergeEngine m;
    EngineLogCapture log;
    WxChatNode& chat = m.AddChat(&m.partner);
    for (int64_t i = 0; i < kLive; ++i) chat.MessageList.PushBack(Msg(kTime + i, Distinct(size_t(i), " live")));
    CWxSession session(&m.engine, 0);
    auto add = [&](int64_t time, std::string text) {
        auto r = std::make_unique<WxSessionRecord>();
        r->lTime = time;
        r->sUserName = "wxid_partner";
        r->sMessage = std::move(text);
        r->pSessionContact = &m.partner;
        session.Records().push_back(std::move(r));
    };
    add(kTime + 5, Distinct(5, " live"));
    for (int64_t i = 0; i < kOwnSeconds; ++i) add(kTime + kLive + i, Distinct(size_t(kLive + i), " session"));
    for (int64_t i = 0; i < kOneSecond; ++i) add(kTime - 1, Distinct(size_t(kLive + kOwnSeconds + i), " session"));
    add(kTime + kLive - 1, Distinct(size_t(kLive - 1), " live"));
    add(kTime + kLive, Distinct(size_t(kLive), " session"));
    HangGuard guard("the merge", [&] { m.engine.Stop(); });
    WxChatMerge(m.engine, 0).MergeSessions(session, true);
    guard.Finish();
    ASSERT_EQ(m.Chats().nCount(), 1);
    ASSERT_EQ(chat.MessageList.nCount(), static_cast<int32_t>(kLive + kOwnSeconds + kOneSecond));
    EXPECT_EQ(chat.MessageList.NodeAt(static_cast<int32_t>(kLive))->sContent, Distinct(size_t(kLive), " session"));
    EXPECT_EQ(chat.MessageList.pTail()->sContent, Distinct(size_t(kLive + kOwnSeconds + kOneSecond - 1), " session"));
    EXPECT_TRUE(log.Has("compared with only the first 512 messages of their time"));
}

// A placeholder conversation of 30,000 messages of one second, one of them shared with a
// friend's conversation of as many, moves into it whole, each message before the friend's of its
// time, and each lookup compares at most 512 messages of that time (the log tells those cut so).
// Before, every moved message was compared with the whole conversation and walked it from the
// tail: over a minute.
TEST(WxChatMerge, AnUnknownConversationOfManyMessagesAtOneTime) {
    constexpr size_t kMessages = 30000;
    constexpr int64_t kTime = 1748460000;
    MergeEngine m;
    WxChatNode& known = m.AddChat(&m.partner);
    WxChatNode& unknown = m.AddChat(m.engine.AddUnknownContact(0));
    known.MessageList.PushBack(Msg(kTime - 1, "earlier"));
    known.MessageList.PushBack(Msg(kTime, "shared message"));
    unknown.MessageList.PushBack(Msg(kTime, "shared message"));
    for (size_t i = 1; i < kMessages; ++i) {
        known.MessageList.PushBack(Msg(kTime, Distinct(i, " known side")));
        unknown.MessageList.PushBack(Msg(kTime, Distinct(i + kMessages, " unknown side")));
    }
    known.MessageList.PushBack(Msg(kTime + 1, "later"));
    EngineLogCapture log;
    HangGuard guard("the merge", [&] { m.engine.Stop(); });
    WxChatMerge(m.engine, 0).MergeUnknownChats();
    guard.Finish();
    EXPECT_TRUE(log.Has("compared with only the first 512 messages of their time"))
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(unknown.MessageList.nCount(), 0);
    ASSERT_EQ(known.MessageList.nCount(), static_cast<int32_t>(2 * kMessages + 1));
    // The last moved message stands first among those of its time, the first moved after it.
    EXPECT_EQ(known.MessageList.NodeAt(1)->sContent, Distinct(2 * kMessages - 1, " unknown side"));
    EXPECT_EQ(known.MessageList.NodeAt(static_cast<int32_t>(kMessages) - 1)->sContent, Distinct(1 + kMessages, " unknown side"));
    EXPECT_EQ(known.MessageList.NodeAt(static_cast<int32_t>(kMessages))->sContent, "shared message");
    EXPECT_EQ(known.MessageList.pTail()->sContent, "later");
}

// A full-text index of 60,000 rows of one second, each listed as deleted and of its own text,
// beside 600 session files of the same partner and second, each of 8 KB of text: every row joins
// the partner's conversation before the messages of its second, and every session file after
// them. Before, each row walked back over the rows placed before it and read the text of every
// session file of its second: minutes.
TEST(WxFtsChat, ManyIndexRowsAndSessionFilesOfOneSecond) {
    constexpr int32_t kRows = 60000;
    constexpr int32_t kSessions = 600;
    constexpr int64_t kTime = 1600000000;
    auto sessionText = [](int32_t i) { return Distinct(size_t(kRows + i), " session ") + std::string(8000, 's'); };
    WxScan scan;
    EngineLogCapture log;
    scan.contacts = {{"wxid_anna", 0}};
    ASSERT_TRUE(wxdb::WriteMessageStore(scan.Place("DB/MM.sqlite", &scan.account->sMainDb),
                                        {{"wxid_anna", {{201, 1, kTime - 5, 1, 1, "before them all"}}}}));
    std::vector<wxdb::IndexRow> rows;
    std::vector<std::pair<int32_t, int32_t>> listed;
    for (int32_t i = 0; i < kRows; ++i) {
        rows.push_back({0, 7, 1000 + i, kTime, Distinct(size_t(i), " indexed")});
        listed.emplace_back(7, 1000 + i);
    }
    ASSERT_TRUE(wxdb::WriteIndexStore(scan.Place("fts/fts_message.db", &scan.account->sFtsDb), wxdb::IndexLayout::First,
                                      {{7, "wxid_anna"}}, rows, listed));
    for (int32_t i = 0; i < kSessions; ++i) {
        std::string location;
        const wxdb::SessionMessage last{kTime, "wxid_anna", sessionText(i)};
        std::ofstream(scan.Place("session/data/" + std::to_string(i), &location), std::ios::binary)
            << wxdb::SessionFileA({"wxid_anna", "Anna", "anna", "", "", "", {}, ""}, &last);
        scan.account->lstSessionFiles.push_back(location);
    }
    // The scan's time, which follows a plain build's pace on a quiet machine, as long as the hang
    // guard: its steps and its budget of compared text decide what is read.
    scan.Engine().SetLedger(
        std::make_shared<ScanLedger>(ScanLedger::Amount{ScanLedger::DefaultCommon().steps, TestWaits::kHangGuard}));
    HangGuard guard("the scan", [&] { scan.Engine().Stop(); });
    scan.Run();
    guard.Finish();
    const WxConversation* anna = scan.Find("wxid_anna");
    ASSERT_NE(anna, nullptr);
    ASSERT_EQ(anna->messages.size(), size_t(1 + kRows + kSessions));
    EXPECT_EQ(anna->messages[0].content, "before them all");
    EXPECT_EQ(anna->messages[1].content, Distinct(size_t(kRows - 1), " indexed"));
    EXPECT_EQ(anna->messages[kRows].content, Distinct(0, " indexed"));
    EXPECT_EQ(anna->messages[kRows + 1].content, sessionText(0));
    EXPECT_EQ(anna->messages.back().content, sessionText(kSessions - 1));
    EXPECT_TRUE(log.Has("MiB of text, their budget"));
}

}  // namespace
