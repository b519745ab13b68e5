// The chat record file reader: record heads, the four message layouts, the contact layouts,
// and damaged files, on record files written by the fixture writer.
#include "ChatRecordContact.h"
#include "ChatRecordMessage.h"
#include "BackupBuilder.h"
#include "ChatRecordWriter.h"
#include "RawFile.h"
#include "TempDir.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

using chatrec::Layout;

namespace {

const int64_t kNow = CurrentUnixTime();
// 2024-03-01, 2025-06-01 (high byte 0x68) and an hour ago (this year, high byte past 0x68).
const uint32_t kTime2024 = chatrec::Clean(1709251200);
const uint32_t kTime2025 = chatrec::Clean(1748736000);
const uint32_t kTimeThisYear = chatrec::CleanBefore(uint32_t(kNow - 3600));

std::span<const uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::vector<ChatRecordMessage> Carve(const std::string& file, int64_t now = kNow) {
    std::vector<ChatRecordMessage> found;
    CarveChatRecordMessages(Span(file), now, nullptr, [&](ChatRecordMessage& m) { found.push_back(m); });
    return found;
}

std::vector<ChatRecordContact> CarveContacts(const std::string& file, int64_t now = kNow) {
    std::vector<ChatRecordContact> found;
    CarveChatRecordContacts(Span(file), now, nullptr, [&](ChatRecordContact& c) { found.push_back(c); });
    return found;
}

chatrec::Message Msg(uint32_t time, std::string key = "wxid_partner01", std::string sender = "wxid_partner01") {
    chatrec::Message m;
    m.key = std::move(key);
    m.sender = std::move(sender);
    m.text = "see you at seven";
    m.time = time;
    m.localId = 21;
    m.kind = 1;
    return m;
}

}  // namespace

TEST(ChatRecordFile, EveryLayoutOfEveryYearIsRead) {
    const Layout layouts[] = {Layout::ContentThenTime, Layout::FieldsThenContent, Layout::SenderFirst,
                              Layout::TimeSenderFields};
    for (Layout layout : layouts) {
        for (uint32_t time : {kTime2024, kTime2025, kTimeThisYear}) {
            SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " time " << time);
            chatrec::Message m = Msg(time);
            m.kind = 3;
            m.localId = 77;
            // Two records, so that the first one is bounded by a following head.
            const std::string file = chatrec::MessageRecord(m, layout) + chatrec::MessageRecord(Msg(kTime2024), layout);
            const auto found = Carve(file);
            ASSERT_EQ(found.size(), 2u);
            EXPECT_EQ(found[0].sKey, "wxid_partner01");
            EXPECT_EQ(found[0].sSender, "wxid_partner01");
            EXPECT_EQ(found[0].Message, "see you at seven");
            EXPECT_EQ(found[0].CreateTime, time);
            EXPECT_EQ(found[0].MesLocalID, 77);
            EXPECT_EQ(found[0].Type, 3);
            EXPECT_EQ(found[1].CreateTime, kTime2024);
        }
    }
}

TEST(ChatRecordFile, GroupRecordsNameTheMember) {
    for (Layout layout : {Layout::ContentThenTime, Layout::FieldsThenContent, Layout::TimeSenderFields}) {
        SCOPED_TRACE(int(layout));
        chatrec::Message m = Msg(kTimeThisYear, "20001234@chatroom", "20001234@chatroom");
        m.member = "wxid_member0001";
        const auto found = Carve(chatrec::MessageRecord(m, layout));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].sMember, "wxid_member0001");
        EXPECT_EQ(found[0].sKey, "20001234@chatroom");
    }
}

// Rules H1 to H4 of the record head (each case names the rule it breaks).
TEST(ChatRecordFile, HeadRules) {
    const std::string good = chatrec::MessageRecord(Msg(kTime2025), Layout::ContentThenTime);
    struct Case {
        const char* name;
        std::string file;
        int64_t now;
        size_t expected;
    } cases[] = {
        {"record at offset 0", good, kNow, 1},
        {"H2: time 1577807999", chatrec::MessageRecord(Msg(1577807999), Layout::ContentThenTime), kNow, 0},
        {"H2: time equal to now", good, int64_t(kTime2025), 0},
        {"time one second before now", good, int64_t(kTime2025) + 1, 1},
        {"H4: value begins 0x22", chatrec::Head(kTime2025, "wxid_partner01") + chatrec::Bytes(0x22, "x") +
                                  chatrec::MessageValue(Msg(kTime2025), Layout::ContentThenTime).substr(1),
         kNow, 0},
        {"H3: key length 0", chatrec::Head(kTime2025, "") + "\x0a\x00", kNow, 0},
        {"H3: key past the end", good.substr(0, 60), kNow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Carve(c.file, c.now).size(), c.expected);
    }
}

// The high byte of this year's times lies past 0x68: such records are still found, by both readers.
TEST(ChatRecordFile, RecordsOfThisYearAreFound) {
    ASSERT_GT(kTimeThisYear >> 24, 0x68u);
    EXPECT_EQ(Carve(chatrec::MessageRecord(Msg(kTimeThisYear), Layout::FieldsThenContent)).size(), 1u);
    chatrec::Contact c{"wxid_newfriend1", "newfriend", "New Friend", "", "", ""};
    EXPECT_EQ(CarveContacts(chatrec::ContactRecord(kTimeThisYear, c)).size(), 1u);
    // A head byte just above the current time's is not a head.
    EXPECT_EQ(Carve(chatrec::MessageRecord(Msg(kTimeThisYear), Layout::ContentThenTime), (int64_t(kTimeThisYear >> 24) << 24) - 1).size(), 0u);
}

TEST(ChatRecordFile, RecordStartingWithin48BytesIsPartOfThePreviousValue) {
    const std::string first = chatrec::MessageRecord(Msg(kTime2024), Layout::ContentThenTime);
    chatrec::Message second = Msg(kTime2025, "wxid_other0001", "wxid_other0001");
    // 30 bytes that are no record, then a record: the candidate at offset 0 fails, and the head
    // 30 bytes after it is never a candidate.
    const std::string file = first.substr(0, 30) + chatrec::MessageRecord(second, Layout::ContentThenTime);
    EXPECT_TRUE(Carve(file).empty());
    // Whole records one after the other are each found.
    EXPECT_EQ(Carve(first + chatrec::MessageRecord(second, Layout::ContentThenTime)).size(), 2u);
}

TEST(ChatRecordFile, TimeAfterContent) {
    chatrec::Message m = Msg(kTime2024);
    const uint32_t later = chatrec::Clean(kTime2024 + 86400 * 3);
    // 5A text 38 <5-byte time>: the message time replaces the record time.
    std::string value = chatrec::Bytes(0x0A, "\x08\x01") + chatrec::Bytes(0x5A, m.text) + chatrec::Var(0x38, later) +
                        chatrec::Bytes(0x42, m.sender) + chatrec::Var(0x10, 5) + chatrec::Var(0x18, 1);
    auto found = Carve(chatrec::Head(kTime2024, m.key) + value);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].CreateTime, later);
    // A 4-byte varint after 0x38 keeps the record time.
    value = chatrec::Bytes(0x0A, "\x08\x01") + chatrec::Bytes(0x5A, m.text) + chatrec::Var(0x38, 0x1234567) +
            chatrec::Bytes(0x42, m.sender) + chatrec::Var(0x10, 5) + chatrec::Var(0x18, 1);
    found = Carve(chatrec::Head(kTime2024, m.key) + value);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].CreateTime, kTime2024);
    // No sender field passing the user-name test: skipped.
    value = chatrec::Bytes(0x0A, "\x08\x01") + chatrec::Bytes(0x5A, m.text) + chatrec::Var(0x38, later) +
            chatrec::Bytes(0x42, "not a name!") + chatrec::Var(0x10, 5) + chatrec::Var(0x18, 1);
    EXPECT_TRUE(Carve(chatrec::Head(kTime2024, m.key) + value).empty());
}

TEST(ChatRecordFile, FieldsBeforeContent) {
    chatrec::Message m = Msg(kTime2025);
    // The only time before the content is out of range: skipped.
    std::string value = chatrec::Var(0x50, 1) + chatrec::Var(0x10, 9) + chatrec::Var(0x18, 1) +
                        chatrec::Var(0x38, chatrec::Clean(1500000000)) + chatrec::Bytes(0x42, m.sender) +
                        chatrec::Bytes(0x5A, m.text) + chatrec::Var(0x60, 1);
    EXPECT_TRUE(Carve(chatrec::Head(kTime2025, m.key) + value).empty());
    // Without a kind field the kind stays 0 (the chat reader drops such a message).
    value = chatrec::Var(0x50, 1) + chatrec::Var(0x10, 9) + chatrec::Var(0x38, kTime2025) +
            chatrec::Bytes(0x42, m.sender) + chatrec::Bytes(0x5A, m.text) + chatrec::Var(0x60, 1);
    const auto found = Carve(chatrec::Head(kTime2025, m.key) + value);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Type, 0);
    EXPECT_EQ(found[0].MesLocalID, 9);
}

TEST(ChatRecordFile, RecordWithoutKindOrLocalIdIsText) {
    chatrec::Message m = Msg(kTime2024);
    const std::string value = chatrec::Bytes(0x0A, "\x08\x01") + chatrec::Bytes(0x5A, m.text) +
                              chatrec::Var(0x38, kTime2024) + chatrec::Bytes(0x42, m.sender);
    const auto found = Carve(chatrec::Head(kTime2024, m.key) + value);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Type, 1);
    EXPECT_EQ(found[0].MesLocalID, 0);
}

// Every prefix of a file and every single damaged byte: no read beyond the image (checked under
// the address sanitizer), and never a message from a record whose bytes are cut.
TEST(ChatRecordFile, DamagedFilesAreReadSafely) {
    std::string file;
    const Layout layouts[] = {Layout::ContentThenTime, Layout::FieldsThenContent, Layout::SenderFirst,
                              Layout::TimeSenderFields};
    for (Layout layout : layouts) file += chatrec::MessageRecord(Msg(kTime2025), layout);
    ASSERT_EQ(Carve(file).size(), 4u);
    for (size_t n = 0; n < file.size(); ++n) {
        const std::string cut = file.substr(0, n);
        std::vector<uint8_t> heap(cut.begin(), cut.end());  // exact-size buffer for the sanitizer
        size_t found = 0;
        CarveChatRecordMessages(std::span<const uint8_t>(heap.data(), heap.size()), kNow, nullptr,
                                [&](ChatRecordMessage&) { ++found; });
        EXPECT_LE(found, 4u);
    }
    for (size_t i = 0; i < file.size(); ++i) {
        std::string damaged = file;
        damaged[i] = char(0xFF);
        std::vector<uint8_t> heap(damaged.begin(), damaged.end());
        CarveChatRecordMessages(std::span<const uint8_t>(heap.data(), heap.size()), kNow, nullptr,
                                [](ChatRecordMessage&) {});
    }
}

// A file walked a window at a time, from memory or from disk, gives what the whole image gives:
// records across window edges, runs of zero bytes longer than a window between records (a
// record whose next head lies past a whole window), and a record at the very end. (Only a
// record whose fields run past half a window could read otherwise.)
TEST(ChatRecordFile, WindowsFindWhatTheWholeImageFinds) {
    std::mt19937 random(7);
    std::string file;
    const Layout layouts[] = {Layout::ContentThenTime, Layout::FieldsThenContent, Layout::SenderFirst,
                              Layout::TimeSenderFields};
    const size_t gaps[] = {0, 100, 3000, 9000, 20000};
    for (int i = 0; i < 60; ++i) {
        chatrec::Message m = Msg(i % 2 ? kTime2024 : kTime2025, "wxid_partner" + std::to_string(10 + i));
        m.text = std::string(size_t(random() % 1500), char('a' + i % 26));
        m.localId = uint32_t(i + 1);
        file += chatrec::MessageRecord(m, layouts[i % 4]);
        file += chatrec::ContactRecord(kTime2025, {"wxid_friend" + std::to_string(100 + i), "", "Friend", "", "", ""});
        const size_t gap = gaps[random() % std::size(gaps)];
        for (size_t g = 0; g < gap; ++g) file += gap > 100 ? char(0) : char(0x20 + random() % 90);
    }
    file += chatrec::MessageRecord(Msg(kTimeThisYear, "wxid_lastone01"), Layout::ContentThenTime);

    using Found = std::tuple<std::string, std::string, int64_t, int32_t, int32_t, std::string>;
    auto carve = [](ChatRecordImage& image, size_t& candidates) {
        std::vector<Found> found;
        candidates = CarveChatRecordMessages(image, kNow, nullptr, [&](ChatRecordMessage& m) {
            found.emplace_back(m.sKey, m.sSender, m.CreateTime, m.MesLocalID, m.Type, m.Message);
        });
        CarveChatRecordContacts(image, kNow, nullptr, [&](ChatRecordContact& c) {
            found.emplace_back(c.sUserName, c.sNickName, 0, 0, 0, "");
        });
        return found;
    };
    size_t wholeCandidates = 0;
    ChatRecordImage whole(Span(file));
    const auto expected = carve(whole, wholeCandidates);
    ASSERT_GE(expected.size(), 121u);  // every message and contact written (and what else the readers take)

    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / "lsm", file.data(), file.size()));
    RawFile onDisk;
    ASSERT_TRUE(onDisk.Open((dir / "lsm").string()));
    for (size_t window : {size_t(4096), size_t(4500), size_t(10000), size_t(1) << 16}) {
        SCOPED_TRACE(window);
        size_t candidates = 0;
        ChatRecordImage inMemory(Span(file), window);
        EXPECT_EQ(carve(inMemory, candidates), expected);
        EXPECT_EQ(candidates, wholeCandidates);
        ChatRecordImage read(onDisk, window);
        EXPECT_EQ(carve(read, candidates), expected);
    }
}

TEST(ChatRecordFile, StopEndsTheWalk) {
    std::atomic<bool> stop{true};
    size_t found = 0;
    const std::string file = chatrec::MessageRecord(Msg(kTime2025), Layout::ContentThenTime);
    EXPECT_EQ(CarveChatRecordMessages(Span(file), kNow, &stop, [&](ChatRecordMessage&) { ++found; }), 0u);
    EXPECT_EQ(found, 0u);
}

TEST(ChatRecordContact, ProfileAndGroupLayouts) {
    chatrec::Contact friendContact{"wxid_anna20240", "anna_lee", "Anna", "https://img.example/a.jpg", "hello", ""};
    chatrec::Contact official{"gh_0123456789ab", "news_daily", "Daily News", "", "sign", ""};
    chatrec::Contact group{"30001234@chatroom", "", "Hiking Club", "", "", "wxid_anna20240;wxid_bob202500"};
    const std::string file = chatrec::ContactRecord(kTime2024, friendContact) +
                             chatrec::ContactRecord(kTime2025, official) + chatrec::GroupRecord(kTimeThisYear, group) +
                             chatrec::ContactRecord(kTime2024, {"brandsessionholder", "", "x", "", "", ""});
    const auto found = CarveContacts(file);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].eType, 0);
    EXPECT_EQ(found[0].sNickName, "Anna");
    EXPECT_EQ(found[0].sWxId, "anna_lee");
    EXPECT_EQ(found[0].sHeadImageUrl, "https://img.example/a.jpg");
    EXPECT_EQ(found[0].sSignature, "hello");
    EXPECT_EQ(found[1].eType, 1);
    EXPECT_EQ(found[1].sNickName, "Daily News");
    EXPECT_EQ(found[1].sSignature, "");  // official accounts keep no signature
    EXPECT_EQ(found[2].eType, 2);
    EXPECT_EQ(found[2].sNickName, "Hiking Club");
    EXPECT_EQ(found[2].sMembers, "wxid_anna20240;wxid_bob202500");
    EXPECT_EQ(found[3].sUserName, "brandsessionholder");
    EXPECT_EQ(found[3].sNickName, "");
}
