/*
 * Drives the scan engine with a fake manifest, a recording sink and lambdas in place of the real
 * parsers, so the checks fall on the engine's own control flow. A mask of kind bits decides which
 * steps run; the steps fill the engine's lists, and the sink records what is reported from them.
 * SetParsers comes before Run, and the parser lambdas work on the engine that Run passes to them.
 * Later tests cover failing steps, stopping from inside and outside the scan, contact lookup while
 * lists grow, and progress counters.
 */
#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "EngineLog.h"
#include "FakeManifest.h"
#include "RecordingSink.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// The low 17 bits, 0x1 to 0x10000. The case that asks for everything expects one report for each
// of these bits, so the mask and that case's rows have to change together.
constexpr uint32_t kAllKinds = 0x1FFFF;

// One entry in lstLsmFiles is enough to send an account to the New contact and chat readers; with
// the list left empty the Old ones run.
std::shared_ptr<WxAccountRecord> Account(int32_t index, bool newerStore) {
    auto account = std::make_shared<WxAccountRecord>();
    account->nIndex = index;
    account->sWxId = "wxid_" + std::to_string(index);
    if (newerStore) account->lstLsmFiles.push_back("ab/lsm");
    return account;
}

// Carries the account it was opened for, so that the chat step can tell whether it was handed the
// session of its own account. The static_cast there is valid because the wxSession step below
// creates no other type.
struct FakeSession : IWxSession {
    int32_t account;
    explicit FakeSession(int32_t a) : account(a) {}
};

// Parser steps that log what ran and leave one node in their list, so the reports show
// which list was handed over.
ParserRegistry LoggingParsers(std::vector<std::string>& log) {
    // The steps hold a reference to log, so the caller's vector must outlive every run that uses
    // this registry.
    ParserRegistry p;
    // The list arrives as a pointer to member and its type is deduced, so one lambda serves lists
    // of different node types. It is captured by value because the returned step runs long after
    // this call ends.
    auto step = [&log](const char* name, auto list) {
        return [&log, name, list](CScanManager& e) {
            log.push_back(name);
            (e.*list).EmplaceBack();
        };
    };
    p.bookmarks = step("bookmarks", &CScanManager::BookMarkList);
    p.calendar = step("calendar", &CScanManager::CalendarList);
    p.reminders = step("reminders", &CScanManager::ReminderList);
    // Shares ReminderList with the step above. Both add a node before the list is reported, hence
    // the count of 2 for kind 0x10 when everything is asked for.
    p.reminderStores = step("reminderStores", &CScanManager::ReminderList);
    p.notes = step("notes", &CScanManager::MemoList);
    p.contacts = step("contacts", &CScanManager::ContactList);
    p.callHistory = step("callHistory", &CScanManager::CallHistoryList);
    p.messages = step("messages", &CScanManager::SmsList);
    p.whatsApp = step("whatsApp", &CScanManager::WaChatList);
    auto contacts = [&log](const char* name) {
        return [&log, name](CScanManager& e, int32_t account) {
            // The owner of the previous account is never seen by the next one.
            EXPECT_EQ(e.pSelfContact, nullptr);
            log.push_back(std::string(name) + ":" + std::to_string(account));
            // The owner is a node inside the account's own list, so it counts in the report: owner
            // plus one friend gives the 2 expected for 0x1000. The pointer must be reset before
            // the next account, which the check above enforces.
            e.pSelfContact = e.WxContactLists[account].EmplaceBack();
            e.AddWxContact(0, "friend_" + std::to_string(account), account);
        };
    };
    p.wxContactsOld = contacts("wxContactsOld");
    p.wxContactsNew = contacts("wxContactsNew");
    // Ownership passes to the engine through the unique_ptr; the chat step receives a raw pointer
    // and merely borrows the session.
    p.wxSession = [&log](CScanManager&, int32_t account) -> std::unique_ptr<IWxSession> {
        log.push_back("wxSession:" + std::to_string(account));
        return std::make_unique<FakeSession>(account);
    };
    auto chats = [&log](const char* name) {
        return [&log, name](CScanManager& e, IWxSession* session, int32_t account) {
            // A failed ASSERT returns from this lambda alone, which is enough to keep the cast
            // below from reading through a null session. The scan itself goes on.
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(static_cast<FakeSession*>(session)->account, account);
            log.push_back(std::string(name) + ":" + std::to_string(account));
            WxChatNode* chat = e.WxChatLists[account].EmplaceBack();
            chat->pContact = e.pSelfContact;
        };
    };
    p.wxChatOld = chats("wxChatOld");
    p.wxChatNew = chats("wxChatNew");
    return p;
}

}  // namespace

// Runs one scan per mask and compares both what the sink received and which steps ran. The two can
// differ: a step may run because another needs its data, without its own kind being reported.
TEST(CScanManager, ReportsKindsInTheirOrderForEachMask) {
    struct Case {
        const char* name;
        uint32_t mask;
        int accounts;
        std::vector<RecordedResult> results;
        std::vector<std::string> steps;
    };
    // Each result is a kind and its node count, with -1 where no list was handed over; {0, -1}
    // marks the end of the scan. Mask 0x2, for example, runs contacts and then callHistory, but
    // reports {0x2, 1} and the end, because 0x4 was not asked for.
    const Case cases[] = {
        {"nothing asked", 0, 0, {{0, -1}}, {}},
        {"call history alone reads contacts but reports only calls",
         0x2, 0, {{0x2, 1}, {0, -1}}, {"contacts", "callHistory"}},
        {"WeChat chats of two accounts: one report per account",
         0x2000, 2, {{0x2000, 1}, {0x2000, 1}, {0, -1}},
         {"wxContactsOld:0", "wxSession:0", "wxChatOld:0", "wxContactsNew:1", "wxSession:1", "wxChatNew:1"}},
        {"WeChat contacts only: no chat reader",
         0x1000, 2, {{0x1000, 2}, {0x1000, 2}, {0, -1}},
         {"wxContactsOld:0", "wxSession:0", "wxContactsNew:1", "wxSession:1"}},
        {"WeChat without accounts reports both kinds without a list",
         0x3000, 0, {{0x1000, -1}, {0x2000, -1}, {0, -1}}, {}},
        {"everything, one account",
         kAllKinds, 1,
         {{0x80, 0}, {0x100, 0}, {0x800, 0}, {0x200, 0}, {0x400, 0}, {0x4000, 0}, {0x10000, 0},
          {0x8, 1}, {0x40, 1}, {0x10, 2}, {0x20, 1}, {0x4, 1}, {0x2, 1}, {0x1, 1},
          {0x1000, 2}, {0x2000, 1}, {0x8000, 1}, {0, -1}},
         {"bookmarks", "calendar", "reminders", "reminderStores", "notes", "contacts", "callHistory", "messages",
          "wxContactsOld:0", "wxSession:0", "wxChatOld:0", "whatsApp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeManifest manifest;
        // Account 1 alone gets the newer store, so a scan of two accounts passes through both the
        // Old and the New readers.
        for (int i = 0; i < c.accounts; ++i) manifest.wxAccounts.push_back(Account(i, i == 1));
        RecordingSink sink;
        // Declared before the engine, like the sink and the manifest, because the engine's parsers
        // refer to it and locals are destroyed in reverse order.
        std::vector<std::string> log;
        CScanManager engine(c.mask, "/nonexistent/backup", {}, 10, &sink, &manifest);
        engine.SetParsers(LoggingParsers(log));
        engine.Run();
        // Vector equality makes order and repeats count: two accounts must give two separate
        // 0x2000 reports, not one with a sum.
        EXPECT_EQ(sink.results, c.results);
        EXPECT_EQ(log, c.steps);
    }
}

// A step that runs out of memory ends with a log line naming it; every kind is still reported
// (with what the failed step had found) and the steps after it run. Before, the exception left
// the scan worker and ended the program.
TEST(CScanManager, AStepOutOfMemoryEndsThatStepOnly) {
    FakeManifest manifest;
    manifest.wxAccounts.push_back(Account(0, true));
    std::vector<std::string> steps;
    ParserRegistry parsers = LoggingParsers(steps);
    // Adds a node before throwing, so the report of {0x1, 1} shows that work done before the
    // failure is kept.
    parsers.messages = [](CScanManager& e) {
        e.SmsList.EmplaceBack();
        throw std::bad_alloc();
    };
    // Asking for more than max_size makes reserve throw std::length_error rather than
    // std::bad_alloc, so this takes the second kind of failure and expects a different log line.
    // No chat was added before it, hence {0x2000, 0}.
    parsers.wxChatNew = [](CScanManager&, IWxSession*, int32_t) { std::vector<int>().reserve(size_t(-1)); };
    std::vector<std::string> log;
    // The sink captures the local log by reference, so the previous one has to be put back before
    // this test returns. Each line is copied, since a string_view does not own its text.
    const auto previous = SetEngineLogSink([&](std::string_view line) { log.emplace_back(line); });
    RecordingSink sink;
    CScanManager engine(0x1 | 0x2 | 0x2000 | 0x8000, "/nonexistent/backup", {}, 10, &sink, &manifest);
    engine.SetParsers(parsers);
    engine.Run();
    SetEngineLogSink(previous);
    const std::vector<RecordedResult> reported = {{0x2, 1}, {0x1, 1}, {0x2000, 0}, {0x8000, 1}, {0, -1}};
    EXPECT_EQ(sink.results, reported);
    // The two replaced steps write no name, so neither appears here. The entry for whatsApp shows
    // that the scan went on after both failures.
    EXPECT_EQ(steps, (std::vector<std::string>{"contacts", "callHistory", "wxContactsNew:0", "wxSession:0", "whatsApp"}));
    // Compares whole lines, prefix included, so a change to the wording or the prefix in the
    // engine's log breaks these checks.
    auto logged = [&](const std::string& line) { return std::find(log.begin(), log.end(), "【日志】" + line) != log.end(); };
    EXPECT_TRUE(logged("messages ended early: out of memory"));
    EXPECT_TRUE(logged("WeChat chats ended early: it asked for more memory than there is"));
}

// With a null manifest even the closing {0, -1} is absent, unlike a scan with an empty mask, which
// still reports its end.
TEST(CScanManager, WithoutManifestReaderNothingIsReported) {
    RecordingSink sink;
    CScanManager engine(kAllKinds, "/nonexistent/backup", {}, 10, &sink, nullptr);
    engine.Run();
    EXPECT_TRUE(sink.results.empty());
    EXPECT_TRUE(sink.progress.empty());
}

// Stops the scan at three points and checks which kinds are still reported. Lists keep what they
// held at the stop, while steps that had not begun do not run. Kinds 0x100 and 0x800 are reported
// although the mask does not name them, because 0x80 is asked for.
TEST(CScanManager, StopReportsWhatTheRunRulesSay) {
    const uint32_t mask = 0x80 | 0x200 | 0x4000 | 0x1 | 0x4 | 0x1000 | 0x8000;
    struct Case {
        const char* name;
        const char* stopIn;  // the step that stops the scan ("media": after the second media file)
        std::vector<RecordedResult> results;
        std::vector<std::string> steps;
    };
    // The point of the stop decides what follows. Stopped in media or contacts, both WeChat kinds
    // come with -1 and 0x8000 is left out. Stopped in the first WeChat account, that account still
    // finishes its session and chats, the second is skipped, and 0x8000 is reported with 0 without
    // its step running.
    const Case cases[] = {
        {"during the media group step", "media",
         {{0x80, 2}, {0x100, 0}, {0x800, 0}, {0x4, 0}, {0x1, 0}, {0x1000, -1}, {0x2000, -1}, {0, -1}}, {}},
        {"in the contacts reader", "contacts",
         {{0x80, 3}, {0x100, 0}, {0x800, 0}, {0x200, 1}, {0x4000, 0}, {0x4, 1}, {0x1, 0}, {0x1000, -1}, {0x2000, -1},
          {0, -1}},
         {"contacts"}},
        {"in the first WeChat account: WhatsApp is still reported", "wxContactsOld:0",
         {{0x80, 3}, {0x100, 0}, {0x800, 0}, {0x200, 1}, {0x4000, 0}, {0x4, 1}, {0x1, 1},
          {0x1000, 2}, {0x2000, 1}, {0x8000, 0}, {0, -1}},
         {"contacts", "messages", "wxContactsOld:0", "wxSession:0", "wxChatOld:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeManifest manifest;
        for (int i = 0; i < 3; ++i)
            manifest.Add(kGroupMedia, "CameraRollDomain", "Media/DCIM/IMG_000" + std::to_string(i) + ".jpg");
        // Belongs to another group than the three pictures, so it counts under 0x200: the cases
        // that get past the media step expect 3 for 0x80 and 1 for 0x200.
        manifest.Add(kGroupMessages, "MediaDomain", "Library/SMS/Attachments/a.jpg");
        manifest.wxAccounts = {Account(0, false), Account(1, false)};
        RecordingSink sink;
        std::vector<std::string> log;
        CScanManager engine(mask | 0x2000, "/nonexistent/backup", {}, 10, &sink, &manifest);
        engine.SetSuffixLists("*.jpg;", "", "", "");
        ParserRegistry parsers = LoggingParsers(log);
        const std::string stopIn = c.stopIn;
        if (stopIn == "contacts") {
            parsers.contacts = [&log](CScanManager& e) {
                log.push_back("contacts");
                // The node goes in before the stop, so 0x4 must report 1 while 0x1, whose step
                // comes later, reports 0.
                e.ContactList.EmplaceBack();
                e.Stop();
            };
        } else if (stopIn == "wxContactsOld:0") {
            // Copied before the member is overwritten, so the wrapper can still run the logging
            // step and stop only after it has added its two contacts.
            auto inner = parsers.wxContactsOld;
            parsers.wxContactsOld = [inner](CScanManager& e, int32_t account) {
                inner(e, account);
                e.Stop();
            };
        } else {
            // Called from within Run as files are counted. Stopping at the second of three
            // pictures leaves 0x80 at 2, so the third must not be added.
            sink.onProgress = [&engine](const RecordedProgress& p) {
                if (p.phase == 1 && p.current == 2) engine.Stop();
            };
        }
        engine.SetParsers(parsers);
        engine.Run();
        EXPECT_EQ(sink.results, c.results);
        EXPECT_EQ(log, c.steps);
    }
}

// The checks sit inside a contact reader because the engine clears an account's lists after
// reporting them. The other parsers stay unset, and the run is expected to finish without them.
TEST(CScanManager, WeChatContactRegistryKeepsFirstMatchAndPlaceholderNumbers) {
    FakeManifest manifest;
    manifest.wxAccounts = {Account(0, false), Account(1, false)};
    RecordingSink sink;
    CScanManager engine(0x1000, "/nonexistent/backup", {}, 10, &sink, &manifest);
    // Shows that the reader was entered; without it, checks inside a lambda that was never called
    // could go unnoticed.
    bool ran = false;
    ParserRegistry parsers;
    parsers.wxContactsOld = [&](CScanManager& e, int32_t account) {
        if (account != 0) return;
        ran = true;
        auto& list = e.WxContactLists[0];
        // Head for ordinary names, tail for "@openim" names.
        WxContactNode* a = e.AddWxContact(3, "alice", 0);
        WxContactNode* im = e.AddWxContact(3, "bob@openim", 0);
        WxContactNode* b = e.AddWxContact(0, "bob", 0);
        ASSERT_TRUE(a && im && b);
        // Order by now is bob, alice, bob@openim: each ordinary name goes in front of the earlier
        // ones, while the "@openim" name stays last.
        EXPECT_EQ(list.pHead(), b);
        EXPECT_EQ(list.pTail(), im);
        EXPECT_EQ(a->bDelete, 1);
        EXPECT_EQ(b->eType, 0);
        EXPECT_EQ(im->nAccountIndex, 0);
        EXPECT_EQ(e.FindWxContact("alice", 0), a);
        EXPECT_EQ(e.FindWxContact("bob@openim", 0), im);
        // A second "alice" put at the head by the engine becomes the first match; one appended by
        // a reader at the tail does not; a node of another account never matches.
        WxContactNode* a2 = e.AddWxContact(3, "alice", 0);
        EXPECT_EQ(e.FindWxContact("alice", 0), a2);
        WxContactNode* tailAlice = list.EmplaceBack();
        tailAlice->sUserName = "alice";
        auto stranger = std::make_unique<WxContactNode>();
        stranger->sUserName = "carol";
        stranger->nAccountIndex = 1;
        list.PushFront(std::move(stranger));
        EXPECT_EQ(e.FindWxContact("alice", 0), a2);
        EXPECT_EQ(e.FindWxContact("carol", 0), nullptr);
        auto dave = std::make_unique<WxContactNode>();
        dave->sUserName = "dave";
        // The account index is left at its default and the node is still found for account 0, so a
        // reader may push nodes without setting it when it works on that account.
        WxContactNode* d = list.PushFront(std::move(dave));
        EXPECT_EQ(e.FindWxContact("dave", 0), d);
        // Refused: empty names, accounts without a list.
        EXPECT_EQ(e.AddWxContact(0, "", 0), nullptr);
        EXPECT_EQ(e.AddWxContact(0, "x", 7), nullptr);
        EXPECT_EQ(e.AddWxContact(0, "x", -1), nullptr);
        EXPECT_EQ(e.FindWxContact("", 0), nullptr);
        EXPECT_EQ(e.FindWxContact("alice", 9), nullptr);
        // Placeholders count over the whole scan, from 0.
        for (int i = 0; i < 3; ++i) {
            // Accounts alternate 0, 1, 0 while the names run 0, 1, 2, which shows one counter
            // shared by all accounts. These nodes go to UnknownWxContactList and do not add to an
            // account's contact count.
            WxContactNode* u = e.AddUnknownContact(i % 2);
            EXPECT_EQ(u->sRemarkName, "未知" + std::to_string(i));
            EXPECT_EQ(u->eType, 4);
            EXPECT_EQ(u->bDelete, 1);
            EXPECT_EQ(u->nAccountIndex, i % 2);
        }
        EXPECT_EQ(e.UnknownWxContactList.nCount(), 3);
        EXPECT_EQ(e.FindWxAccount(1), manifest.wxAccounts[1].get());
        EXPECT_EQ(e.FindWxAccount(2), nullptr);
    };
    engine.SetParsers(parsers);
    engine.Run();
    EXPECT_TRUE(ran);
    // Each account's lists are reported, then cleared before the next account.
    EXPECT_EQ(sink.results, (std::vector<RecordedResult>{{0x1000, 7}, {0x1000, 0}, {0, -1}}));
    EXPECT_EQ(engine.WxContactLists[0].nCount(), 0);
}

// Lookups alternate with insertions at the tail, the head and the middle, so an answer given
// earlier, whether a hit or a miss, must not outlive a change to the list.
TEST(CScanManager, FindContactNameKeepsFirstMatchWhileTheListGrows) {
    FakeManifest manifest;
    RecordingSink sink;
    CScanManager engine(0x2, "/nonexistent/backup", {}, 10, &sink, &manifest);
    auto contact = [](const char* phone, const char* name) {
        auto c = std::make_unique<ContactNode>();
        c->sPhone = phone;
        c->sName = name;
        return c;
    };
    ParserRegistry parsers;
    parsers.contacts = [&](CScanManager& e) {
        e.ContactList.PushBack(contact("123", "First"));
        e.ContactList.PushBack(contact("123", "Second"));
        e.ContactList.PushBack(contact("", "Nameless"));
    };
    parsers.callHistory = [&](CScanManager& e) {
        struct Ask {
            const char* address;
            std::optional<std::string> name;
        };
        // An empty address finds nothing even though a contact with an empty phone exists, and
        // "+123" does not match "123". The miss for "456" matters later: once that contact is
        // appended, the same question must find it.
        const Ask before[] = {{"123", "First"}, {"", std::nullopt}, {"+123", std::nullopt}, {"456", std::nullopt}};
        for (const Ask& a : before) EXPECT_EQ(e.FindContactName(a.address), a.name) << a.address;
        e.ContactList.PushBack(contact("456", "Tail"));
        EXPECT_EQ(e.FindContactName("456"), "Tail");
        // A new head with the same number takes over as first match, so "123" changes from First
        // to Head.
        e.ContactList.PushFront(contact("123", "Head"));
        EXPECT_EQ(e.FindContactName("123"), "Head");
        std::unique_ptr<ContactNode> middle = contact("789", "Middle");
        ASSERT_TRUE(e.ContactList.InsertNodeAt(middle, 2));
        EXPECT_EQ(e.FindContactName("789"), "Middle");
        EXPECT_EQ(e.FindContactName("456"), "Tail");
    };
    engine.SetParsers(parsers);
    engine.Run();
    // The lookups add no calls, hence 0, and the contacts go unreported because the mask holds 0x2
    // alone.
    EXPECT_EQ(sink.results, (std::vector<RecordedResult>{{0x2, 0}, {0, -1}}));
}

TEST(CScanManager, ProgressRelayCarriesTheStepCounters) {
    FakeManifest manifest;
    RecordingSink sink;
    CScanManager engine(0x8, "/nonexistent/backup", {}, 10, &sink, &manifest);
    ParserRegistry parsers;
    parsers.bookmarks = [](CScanManager& e) {
        // Goes through the base interface, as a parser that knows only its owner would, to check
        // that the counters set there travel with the next progress report.
        IParserOwner& owner = e;
        owner.SetStepCount(4);
        owner.AddFinishedSteps(1);
        owner.ReportProgress(0x8, 2, 250, 1000);
        // With the last argument true, the 5 of 9 passed in is replaced: the sink must see 1000 of
        // 1000.
        e.ReportProgress(0x8, 3, 5, 9, true);
    };
    engine.SetParsers(parsers);
    engine.Run();
    // Has to be an ASSERT, since the lines below index the vector and would read past its end if a
    // report were missing.
    ASSERT_EQ(sink.progress.size(), 2u);
    EXPECT_EQ(sink.progress[0].current, 250);
    EXPECT_EQ(sink.progress[0].finishedSteps, 1);
    EXPECT_EQ(sink.progress[0].stepCount, 4);
    EXPECT_EQ(sink.progress[1].current, 1000);
    EXPECT_EQ(sink.progress[1].total, 1000);
}

// Stop comes from another thread while a parser runs; the scan ends its steps and still reports
// the end once.
TEST(CScanManager, StopFromAnotherThreadEndsTheRun) {
    FakeManifest manifest;
    RecordingSink sink;
    CScanManager engine(0x8 | 0x40, "/nonexistent/backup", {}, 10, &sink, &manifest);
    // Makes the test wait until the parser is running. Without it Stop could arrive before the
    // step had begun, which is a different case.
    std::promise<void> started;
    std::vector<std::string> log;
    ParserRegistry parsers;
    parsers.bookmarks = [&](CScanManager& e) {
        started.set_value();
        while (!e.StopFlag()->load()) std::this_thread::yield();
        log.push_back("bookmarks stopped");
    };
    parsers.calendar = [&](CScanManager&) { log.push_back("calendar"); };
    engine.SetParsers(parsers);
    std::thread worker([&] { engine.Run(); });
    started.get_future().wait();
    engine.Stop();
    worker.join();
    // Reading log without a lock is sound here because join has already ended the thread that
    // wrote it. The missing calendar entry shows that its step was skipped, yet 0x40 is still
    // reported below with 0.
    EXPECT_EQ(log, std::vector<std::string>{"bookmarks stopped"});
    EXPECT_EQ(sink.results, (std::vector<RecordedResult>{{0x8, 0}, {0x40, 0}, {0, -1}}));
}
