// The contact reader of the older WeChat store: MM.sqlite's Friend and Friend_Ext, the contact
// database's Friend table read live and carved, groups and their members.
#include "CWxAddressBook.h"
#include "WxContactDatabases.h"
#include "WxContactScan.h"

#include <gtest/gtest.h>

namespace {

// Tests the contact reader of the older store end to end: two small databases are written into a
// scan, the reader runs through a registry hook, and the contacts that come back are looked up by
// user name. One set of rows serves both the live and the carving test, so a changed row can move
// expectations in each. The remaining tests cover a scan with only the main database written and
// the address parsing, which is called directly without a scan.
ParserRegistry OldStoreRegistry() {
    ParserRegistry registry;
    registry.wxContactsOld = [](CScanManager& engine, int32_t account) { CWxAddressBook(&engine, account).Run(); };
    return registry;
}

// Has no province element, so the address built from it shows how a missing middle part is
// treated. The two phone elements check that every number is kept, not just the first.
const char* kExtXml =
    "<msg><alias>ext_alias</alias><sign>ext sign</sign><country>CN</country><city>Beijing</city>"
    "<HeadImgUrl>https://img.example/e.jpg</HeadImgUrl>"
    "<phone><n><![CDATA[13500000000]]></n></phone><phone><n><![CDATA[13600000000]]></n></phone></msg>";

void WriteStores(WxContactScan& scan) {
    // In each row the fifth value is the extension XML and the last one the group's members,
    // separated by semicolons.
    scan.WriteDatabase(scan.Account().sMainDb,
                       wxdb::MmFriendStatements({
                           {"wxid_mmfriend3", 3, "Three", "", "", ""},
                           {"wxid_mmformer2", 2, "Former", "", "", ""},
                           {"wxid_mmother04", 4, "Other", "", "", ""},
                           {"wxid_extonly01", 0, "", "Remarked", kExtXml, ""},
                           {"wxid_noregion1", 0, "", "", "<country></country><province></province><city></city>", ""},
                           {"50005000@chatroom", 6, "Old Group", "", "", "wxid_mmfriend3;wxid_unknown01"},
                       }));
    wxdb::FriendRow friendRow{"wxid_cfriend01", 1, "C Friend", "c_alias", "Cee", "https://img.example/c.jpg",
                              "CN", "Hubei", "Wuhan", "c sign", {"18600000000"}, "", false};
    // Shares its user name with a row of the main database but differs in type and nickname, so
    // the nickname in the result tells which database won.
    wxdb::FriendRow mmAgain{"wxid_mmfriend3", 2, "Other Name", "", "", "", "", "", "", "", {}, "", false};
    // The three members take different paths: one has a record of its own, one is known from
    // nowhere else, and one is the account's owner.
    wxdb::FriendRow group{"60006000@chatroom", 2, "New Group", "", "", "", "", "", "", "", {},
                          "wxid_cfriend01;wxid_stranger9;wxid_owner0001", false};
    // Type 3 is also the type of the deleted friend below, yet this row must come out as kind 1,
    // so the type alone cannot decide the kind.
    wxdb::FriendRow news{"gh_abcdef0123", 3, "Brand", "", "", "", "", "", "", "", {}, "", false};
    // Deleted rows carry every blob the carver asks for.
    wxdb::FriendRow deleted{"wxid_deleted01", 3, "Deleted One", "d_alias", "", "https://img.example/d.jpg",
                            "CN", "Hunan", "", "d sign", {}, "", true};
    wxdb::FriendRow deletedGroup{"70007000@chatroom", 2, "Gone Group", "", "", "https://img.example/g.jpg",
                                 "CN", "", "", "", {}, "wxid_goneone01;wxid_cfriend01", true};
    // Filled in like the deleted group above, which is found, so that its overlong name is what
    // sets it apart.
    wxdb::FriendRow tooLong{"wxid_abcdefghijklmnop", 3, "Too Long", "", "", "https://img.example/t.jpg",
                            "CN", "", "", "", {}, "", true};
    scan.WriteDatabase(scan.Account().sContactDb,
                       wxdb::ContactDbStatements({friendRow, mmAgain, group, news, deleted, deletedGroup, tooLong}));
}

}  // namespace

TEST(CWxAddressBook, LiveTablesOfBothDatabases) {
    WxContactScan scan;
    WriteStores(scan);
    const auto contacts = scan.ScanContacts(OldStoreRegistry());

    // Neither database has a row for the owner; the name occurs only as a member of the new group.
    const auto* owner = FindCopy(contacts, "wxid_owner0001");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->eType, 3);
    EXPECT_EQ(owner->node, scan.selfContact);
    // Catches doubles from each source: a name in both databases, a member of several groups, and
    // the owner listed as a member.
    for (const auto& c : contacts) EXPECT_EQ(CountCopies(contacts, c.sUserName), 1) << c.sUserName;

    struct Expect {
        const char* name;
        // As the rows below show: 0 is a friend, 1 a gh_ account, 2 a group, 3 another person.
        int32_t kind;
        uint8_t deleted;
        const char* nick;
    } expected[] = {
        {"wxid_mmfriend3", 0, 0, "Three"},   // MM type 3; the contact database's non-friend row loses
        {"wxid_mmformer2", 0, 1, "Former"},  // MM type 2: a deleted friend
        {"wxid_mmother04", 3, 0, "Other"},   // MM type 4: another person
        {"wxid_extonly01", 0, 0, ""},        // Friend_Ext alone
        {"wxid_cfriend01", 0, 0, "C Friend"},
        {"gh_abcdef0123", 1, 0, "Brand"},
        {"60006000@chatroom", 2, 0, "New Group"},
    };
    for (const Expect& e : expected) {
        const auto* c = FindCopy(contacts, e.name);
        // Ends the whole test on a missing contact. The lookups of wxid_extonly01, wxid_cfriend01
        // and the new group further down are dereferenced without a check of their own and rely on
        // this.
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->eType, e.kind) << e.name;
        EXPECT_EQ(c->bDelete, e.deleted) << e.name;
        EXPECT_EQ(c->sNickName, e.nick) << e.name;
    }

    const auto* ext = FindCopy(contacts, "wxid_extonly01");
    EXPECT_EQ(ext->sRemarkName, "Remarked");
    EXPECT_EQ(ext->sWxId, "ext_alias");
    EXPECT_EQ(ext->sSignature, "ext sign");
    // The missing province leaves no empty place: the result is CN/Beijing, not CN//Beijing.
    EXPECT_EQ(ext->sAddress, "CN/Beijing");
    EXPECT_EQ(ext->sHeadImageUrl, "https://img.example/e.jpg");
    EXPECT_EQ(ext->sPhone, "13500000000 13600000000");
    // Three empty elements must give an empty string, not bare slashes.
    EXPECT_EQ(FindCopy(contacts, "wxid_noregion1")->sAddress, "");

    const auto* c = FindCopy(contacts, "wxid_cfriend01");
    EXPECT_EQ(c->sWxId, "c_alias");
    EXPECT_EQ(c->sRemarkName, "Cee");
    EXPECT_EQ(c->sHeadImageUrl, "https://img.example/c.jpg");
    EXPECT_EQ(c->sAddress, "CN/Hubei/Wuhan");
    EXPECT_EQ(c->sPhone, "18600000000");

    // Groups: members known as records are their own copies; unknown ones join the contact list
    // with the group's deleted flag.
    const auto* group = FindCopy(contacts, "60006000@chatroom");
    // The list keeps the stored order, and memberNodes runs parallel to it: index 0 is the friend,
    // index 1 the stranger.
    EXPECT_EQ(group->members, (std::vector<std::string>{"wxid_cfriend01", "wxid_stranger9", "wxid_owner0001"}));
    EXPECT_NE(group->memberNodes[0], c->node);
    const auto* stranger = FindCopy(contacts, "wxid_stranger9");
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(stranger->eType, 3);
    EXPECT_EQ(stranger->bDelete, 0);
    // Unlike the friend's, the stranger's node in the group is the very one in the contact list.
    EXPECT_EQ(group->memberNodes[1], stranger->node);
    const auto* oldGroup = FindCopy(contacts, "50005000@chatroom");  // MM type 6, a group by its name
    ASSERT_NE(oldGroup, nullptr);
    EXPECT_EQ(oldGroup->bDelete, 0);
    EXPECT_EQ(oldGroup->members, (std::vector<std::string>{"wxid_mmfriend3", "wxid_unknown01"}));
    ASSERT_NE(FindCopy(contacts, "wxid_unknown01"), nullptr);
    EXPECT_EQ(FindCopy(contacts, "wxid_unknown01")->bDelete, 0);
}

TEST(CWxAddressBook, DeletedRowsAreCarvedOnce) {
    WxContactScan scan;
    WriteStores(scan);
    const auto contacts = scan.ScanContacts(OldStoreRegistry());
    const auto* deleted = FindCopy(contacts, "wxid_deleted01");
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->bDelete, 1);
    // The row's stored type is 3, so a carved friend keeps its kind and only the deleted flag
    // differs.
    EXPECT_EQ(deleted->eType, 0);
    EXPECT_EQ(deleted->sNickName, "Deleted One");
    EXPECT_EQ(deleted->sWxId, "d_alias");
    EXPECT_EQ(deleted->sHeadImageUrl, "https://img.example/d.jpg");
    EXPECT_EQ(FindCopy(contacts, "wxid_abcdefghijklmnop"), nullptr);  // 21 bytes: not an id
    // A deleted group: its unknown member joins the list deleted too.
    const auto* group = FindCopy(contacts, "70007000@chatroom");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->bDelete, 1);
    EXPECT_EQ(group->members, (std::vector<std::string>{"wxid_goneone01", "wxid_cfriend01"}));
    // Flags follow the member, not just the group: wxid_goneone01 has no record and takes the
    // group's 1, while wxid_cfriend01 has a live record and stays 0.
    EXPECT_EQ(group->memberDeleted, (std::vector<uint8_t>{1, 0}));
    ASSERT_NE(FindCopy(contacts, "wxid_goneone01"), nullptr);
    EXPECT_EQ(FindCopy(contacts, "wxid_goneone01")->eType, 3);
    // Live rows whose bytes the carver meets again are not doubled.
    EXPECT_EQ(CountCopies(contacts, "wxid_cfriend01"), 1);
    // With a single copy left, this makes sure that it is the live one and not the carved one.
    EXPECT_EQ(FindCopy(contacts, "wxid_cfriend01")->bDelete, 0);
}

TEST(CWxAddressBook, MissingContactDatabaseAddsNothing) {
    WxContactScan scan;
    scan.WriteDatabase(scan.Account().sMainDb, wxdb::MmFriendStatements({{"wxid_mmfriend3", 3, "Three", "", "", ""}}));
    // Empty although the main database holds a valid friend: its rows alone yield no contacts, not
    // even the owner.
    EXPECT_TRUE(scan.ScanContacts(OldStoreRegistry()).empty());
}

TEST(CWxAddressBook, ExtInfoRegions) {
    struct Case {
        const char* xml;
        const char* address;
    } cases[] = {
        {"<country>CN</country><city>Beijing</city>", "CN/Beijing"},
        {"<country></country><province>Hebei</province>", "/Hebei"},
        {"<country>CN</country><province>Sichuan</province><city>Chengdu</city>", "CN/Sichuan/Chengdu"},
        {"<country></country><province></province><city></city>", ""},
        {"</country>CN<country>", ""},
    };
    // An empty country followed by Hebei gives "/Hebei", so the slash belongs to the later part
    // even when nothing precedes it. In the last case the closing tag comes before the opening
    // one, and the text between them must not be taken as a value.
    for (const Case& c : cases) {
        // A fresh record for each case, so that no address is carried over into a case that
        // expects none.
        WxFriendRecord r;
        CWxAddressBook::ParseExtInfo(c.xml, r);
        EXPECT_EQ(r.sAddress, c.address) << c.xml;
    }
}
