/*
 * Feeds handmade session files to the WeChat session reader and checks the contacts, group members
 * and last-message records it leaves. Each test fills the known contacts and the session files
 * first and calls Run once, since the scan reads both from there. The frame copies the results as
 * text lines right after the session step, before the chat reader runs, so comparisons see the
 * reader's own effect on the contact list.
 */
#include "WeChatStores.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr int64_t kT = 1600000000;

class WxSessionTest : public ::testing::Test {
protected:
    // The counter gives each file its own name. The stream is a temporary that closes at the end
    // of its statement, so the bytes are on disk before Run; Place has filled the location by then
    // too.
    void AddFile(const std::string& bytes) {
        std::string location;
        std::ofstream(scan.Place("session/data/" + std::to_string(m_files++), &location), std::ios::binary) << bytes;
        scan.account->lstSessionFiles.push_back(location);
    }
    // Compares the whole line, so one differing field, such as the deleted flag or the member
    // count, makes it fail.
    bool HasContact(const std::string& line) const {
        return std::find(scan.contactsAfterSessions.begin(), scan.contactsAfterSessions.end(), line) !=
               scan.contactsAfterSessions.end();
    }
    WxScan scan;

private:
    int m_files = 0;
};

// The layouts join address parts differently: A skips empty ones, giving "A/C" from "A", "", "C",
// while B keeps their slashes, giving "/B/C" from "", "B", "C". Contacts found only here are
// marked deleted. Just the first file carries a message, hence the single record.
TEST_F(WxSessionTest, BothLayoutsGiveContactAndLastMessage) {
    const wxdb::SessionMessage m{kT, "wxid_a", "hello"};
    AddFile(wxdb::SessionFileA({"wxid_a", "Ann", "ann", "R", "http://h", "sig", {"A", "", "C"}, ""}, &m));
    AddFile(wxdb::SessionFileB({"wxid_b", "Bea", "bea", "", "http://b", "sigB", {"", "B", "C"}, ""}, nullptr));
    AddFile(wxdb::SessionFileA({"wxid_c", "Cid", "cid", "", "", "", {"A", "", ""}, ""}, nullptr));
    scan.Run();
    EXPECT_TRUE(HasContact("wxid_a|0|1|Ann|ann|A/C|0"));
    EXPECT_TRUE(HasContact("wxid_b|0|1|Bea|bea|/B/C|0"));
    EXPECT_TRUE(HasContact("wxid_c|0|1|Cid|cid|A|0"));
    EXPECT_EQ(scan.sessionRecords, (std::vector<std::string>{std::to_string(kT) + "|wxid_a|hello|wxid_a|wxid_a"}));
}

TEST_F(WxSessionTest, KnownContactsAreKeptOrCompletedOrPromoted) {
    scan.contacts = {{"wxid_live", 0, false, "Live Nick"}, {"wxid_old", 0, true, ""}, {"wxid_member", 3, false, ""}};
    const wxdb::SessionMessage m{kT, "wxid_live", "still read"};
    AddFile(wxdb::SessionFileA({"wxid_live", "Other", "other", "", "", "", {}, ""}, &m));
    AddFile(wxdb::SessionFileA({"wxid_old", "Found", "found", "", "", "", {}, ""}, nullptr));
    AddFile(wxdb::SessionFileB({"wxid_member", "Mem", "mem", "", "", "", {}, ""}, nullptr));
    scan.Run();
    EXPECT_TRUE(HasContact("wxid_live|0|0|Live Nick|||0"));  // a live contact is taken as it is
    EXPECT_TRUE(HasContact("wxid_old|0|1|Found|found||0"));
    // Known only as a group member: now a deleted person, at the head of the list.
    ASSERT_FALSE(scan.contactsAfterSessions.empty());
    // The copied lines follow the list's order, so the front line shows that the contact moved
    // there from behind the other two.
    EXPECT_EQ(scan.contactsAfterSessions.front(), "wxid_member|0|1|Mem|mem||0");
    EXPECT_EQ(scan.sessionRecords.size(), 1u);
}

TEST_F(WxSessionTest, GroupMembersUnknownFirstAndGroupAuthorField) {
    scan.contacts = {{"u1", 0}};
    wxdb::SessionMessage m{kT, "wxid_x", "hi all", "u2"};
    AddFile(wxdb::SessionFileA({"g1@chatroom", "Group", "", "", "", "", {}, "u1;u2"}, &m));
    wxdb::SessionMessage kept{kT + 1, "u1", "again", "<msgLocalID>5</msgLocalID>"};
    AddFile(wxdb::SessionFileB({"g2@chatroom", "Group2", "g2", "", "", "", {}, ""}, &kept));
    scan.Run();
    // The file names u1 before u2, but u1 is already a known contact, so the newly created u2
    // comes first.
    EXPECT_EQ(scan.memberOrder, (std::vector<std::string>{"g1@chatroom>u2", "g1@chatroom>u1"}));
    EXPECT_TRUE(HasContact("u2|3|1||||0"));
    // In the first group the message's fourth field, u2, overrides wxid_x as author. In the second
    // that field holds markup instead of a name, so the author stays u1.
    EXPECT_EQ(scan.sessionRecords, (std::vector<std::string>{std::to_string(kT) + "|u2|hi all|g1@chatroom|u2",
                                                              std::to_string(kT + 1) + "|u1|again|g2@chatroom|u1"}));
}

TEST_F(WxSessionTest, BadMessageBlocksGiveNoRecordButKeepTheContact) {
    // Built without a message, so that the broken blocks below can be appended by hand. Their
    // explicit lengths fix how many bytes of each literal count.
    const std::string contact = wxdb::SessionFileA({"wxid_s", "S", "s", "", "", "", {}, ""}, nullptr);
    AddFile(contact + std::string("\x12\x05\x38\x01\x42\x01x", 7));                         // shorter than 12
    // 0x0c announces 12 bytes, just long enough to pass the length check, so it is the missing
    // time that rejects this block.
    AddFile(contact + std::string("\x12\x0c") + std::string(12, 'z'));                     // no time field
    // Announces 127 bytes where 3 follow.
    AddFile(contact + std::string("\x12\x7f") + std::string(3, '\x38'));                   // longer than the file
    AddFile(std::string("\x0b\x01", 2));                                                   // not a session file
    scan.Run();
    EXPECT_TRUE(scan.sessionRecords.empty());
    EXPECT_TRUE(HasContact("wxid_s|0|1|S|s||0"));
}

// Builds its own frame because the fixture's scan uses the default mask, which includes chats. The
// message is well formed, so only the mask can keep its record out.
TEST(WxSessionNoChats, OnlyContactsWhenChatsAreNotScanned) {
    WxScan scan(ToMask(ScanCategory::WxAddressBook));
    std::string location;
    const wxdb::SessionMessage m{kT, "wxid_a", "hello"};
    std::ofstream(scan.Place("session/data/1", &location), std::ios::binary)
        << wxdb::SessionFileA({"wxid_a", "Ann", "ann", "", "", "", {}, ""}, &m);
    scan.account->lstSessionFiles = {location};
    scan.Run();
    EXPECT_TRUE(scan.sessionRecords.empty());
    EXPECT_FALSE(scan.contactsAfterSessions.empty());
}

}  // namespace
