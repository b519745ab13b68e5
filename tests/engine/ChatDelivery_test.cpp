// The WeChat contacts, WeChat chats and WhatsApp trees that the scan driver delivers: which
// list each contact lands in, how conversations are named and kept apart, which kinds are
// dropped, and that a delivered tree never changes afterwards.
#include "CMbdbFileParser.h"
#include "DeviceScanManager.h"
#include "EngineLog.h"
#include "FakeResourceLookup.h"
#include "KeyEchoTexts.h"
#include "RecordingScanDelegate.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Holds a driver wired to a recording delegate. Each test builds node lists by hand, passes them
// to OnScanResult and reads the delivered trees back from rec. Two accounts and two stores exist,
// so a wrong route shows up in the other one.
class ChatDeliveryTest : public KeyEchoTexts {
protected:
    void SetUp() override {
        KeyEchoTexts::SetUp();
        channel->SetDelegate(&rec);
        driver.Reset(true);
        // The loop index becomes nIndex, which the account argument of Contact refers to: 0 is
        // "Me", 1 is "Second", and 9 in the tests below matches neither.
        for (int i = 0; i < 2; ++i) {
            auto a = std::make_shared<WxAccountRecord>();
            a->nIndex = i;
            a->sNickName = i == 0 ? "Me" : "Second";
            a->sHeadUrl = i == 0 ? "http://me" : "";
            a->sFolder = "/wx/" + std::to_string(i);
            manifest.GetWxAccountList().push_back(a);
            auto s = std::make_shared<WaStoreRecord>();
            s->sFolder = "/wa/" + std::to_string(i) + "/";
            manifest.GetWaStoreList().push_back(s);
        }
        // Runs after the loop, when the manifest passed in already holds both accounts and both
        // stores.
        driver.PrepareDelivery(manifest, "/backup", resources);
    }

    // Appends a contact to the list and returns a reference to the stored node. Tests keep such
    // references while adding more contacts and point chats and members at them, so the list must
    // stay alive until the delivery is done.
    WxContactNode& Contact(ScanNodeList<WxContactNode>& list, int type, std::string user, std::string nick,
                           int deleted = 0, int account = 0) {
        WxContactNode& c = *list.EmplaceBack();
        c.eType = type;
        c.sUserName = std::move(user);
        c.sNickName = std::move(nick);
        c.bDelete = uint8_t(deleted);
        c.nAccountIndex = account;
        return c;
    }

    RecordingScanDelegate rec;
    std::shared_ptr<DelegateChannel<ScanFileDelegate>> channel = std::make_shared<DelegateChannel<ScanFileDelegate>>();
    ScanFileSuffix suffix;
    // Members are initialised in declaration order, so channel and suffix must stay above the
    // driver, whose initialiser reads both.
    DeviceScanManager driver{channel, suffix};
    CMbdbFileParser manifest;
    std::shared_ptr<FakeResourceLookup> resources = std::make_shared<FakeResourceLookup>();
};

// Returns the category types in list order, so one comparison checks which categories exist and
// how they are sorted.
std::vector<int64_t> TypesOf(const NSWxChatAddressBookAccount::GroupList& list) {
    std::vector<int64_t> types;
    for (const auto& g : list) types.push_back(g->WXType);
    return types;
}

// Builds the timestamp from local time on a fixed day, so a clock text expected by a test does not
// depend on the machine's time zone. Months count from 0, so 4 is May; a tm_isdst of -1 lets
// mktime work out daylight saving.
int64_t LocalTime(int hour, int minute) {
    std::tm tm{};
    tm.tm_year = 2019 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 20;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm));
}

}  // namespace

// One list mixes the kinds: types 0 to 3, a type with no category (7), a group without members and
// a contact of an account that does not exist.
TEST_F(ChatDeliveryTest, WxContactsLandInTheirCategoriesAndDeletedLists) {
    ScanNodeList<WxContactNode> list;
    Contact(list, 1, "gh_news", "News");  // official account first: categories are still ordered
    WxContactNode& gone = Contact(list, 0, "wxid_gone", "Gone", 1);
    WxContactNode& live = Contact(list, 0, "wxid_live", "Live");
    WxContactNode& unnamedGroup = Contact(list, 2, "1@chatroom", "");
    unnamedGroup.MemberList.EmplaceBack()->pMember = &gone;
    unnamedGroup.MemberList.EmplaceBack()->pMember = &live;
    unnamedGroup.MemberList.EmplaceBack();  // a member entry without contact is skipped
    Contact(list, 2, "2@chatroom", "Empty group");
    Contact(list, 3, "wxid_seen", "Seen in a chat");
    Contact(list, 7, "wxid_odd", "Unknown kind");
    Contact(list, 0, "wxid_elsewhere", "Other account", 0, 9);
    driver.OnScanResult(0x1000, &list);

    // One call records one tree, and that tree has an entry for both accounts although the
    // contacts belong to the first.
    ASSERT_EQ(rec.wxAddressBooks.size(), 1u);
    const auto& accounts = *rec.wxAddressBooks[0];
    ASSERT_EQ(accounts.size(), 2u);
    const NSWxChatAddressBookAccount& me = *accounts[0];
    // Type 3 gets no category of its own, since it is filed with the friends under 0, and type 7
    // is dropped.
    ASSERT_EQ(TypesOf(me.AddressBookList), (std::vector<int64_t>{0, 1, 2}));
    // Category 2 appears here although the group itself was not marked deleted: one deleted member
    // is enough. No official account is deleted, so 1 is missing.
    ASSERT_EQ(TypesOf(me.DeleteAddressBookList), (std::vector<int64_t>{0, 2}));

    const auto& friends = *me.AddressBookList[0];
    EXPECT_EQ(friends.AddressBookName, "<HaoYou>");
    EXPECT_EQ(friends.IcoImage, "friends_ico");
    // The three are Gone, Live and the type 3 contact, in order of arrival. The contact of account
    // 9 is left out.
    ASSERT_EQ(friends.AddressBookModelList.size(), 3u);
    EXPECT_TRUE(friends.AddressBookModelList[0]->bFriend);
    EXPECT_FALSE(friends.AddressBookModelList[2]->bFriend);  // kind 3
    EXPECT_EQ(friends.AddressBookModelList[0]->Account, "Me");
    // The deleted friend is the same object in both lists.
    ASSERT_EQ(me.DeleteAddressBookList[0]->AddressBookModelList.size(), 1u);
    EXPECT_EQ(me.DeleteAddressBookList[0]->AddressBookModelList[0], friends.AddressBookModelList[0]);
    EXPECT_TRUE(me.DeleteAddressBookList[0]->bDelete);

    // Only the group with members is listed; its deleted copy holds only the deleted member.
    const auto& groups = *me.AddressBookList[2];
    // Friends sit directly in their category's AddressBookModelList, while each group is a node of
    // its own in NextModel with its members below it.
    ASSERT_EQ(groups.NextModel.size(), 1u);
    EXPECT_EQ(groups.NextModel[0]->AddressBookName, "<Unknown>1");
    EXPECT_EQ(groups.NextModel[0]->AddressBookModelList.size(), 2u);
    // The deleted member marks both its group and the whole category.
    EXPECT_TRUE(groups.bDelete && groups.NextModel[0]->bDelete);
    const auto& deletedGroups = *me.DeleteAddressBookList[1];
    ASSERT_EQ(deletedGroups.NextModel.size(), 1u);
    // The deleted copy carries the same number as the listed group; it does not take a new one.
    EXPECT_EQ(deletedGroups.NextModel[0]->AddressBookName, "<Unknown>1");
    ASSERT_EQ(deletedGroups.NextModel[0]->AddressBookModelList.size(), 1u);
    EXPECT_EQ(deletedGroups.NextModel[0]->AddressBookModelList[0]->NickName, "Gone");
    // A contact with an unknown account index does not fall through to another account.
    EXPECT_TRUE(accounts[1]->AddressBookList.empty());
}

TEST_F(ChatDeliveryTest, DeliveredContactTreesNeverChange) {
    ScanNodeList<WxContactNode> first, second, null;
    Contact(first, 0, "a", "A");
    Contact(second, 0, "b", "B", 0, 1);
    Contact(second, 0, "c", "C", 0, 0);  // a later delivery that touches the first account again
    driver.OnScanResult(0x1000, &first);
    driver.OnScanResult(0x1000, &second);
    driver.OnScanResult(0x1000, std::monostate{});
    ASSERT_EQ(rec.wxAddressBooks.size(), 3u);
    // Both trees are read only after the last delivery, so a later change to the first tree would
    // show here.
    const auto& before = *rec.wxAddressBooks[0];
    const auto& after = *rec.wxAddressBooks[1];
    EXPECT_EQ(before[0]->AddressBookList[0]->AddressBookModelList.size(), 1u);
    EXPECT_TRUE(before[1]->AddressBookList.empty());
    // The second delivery carries a different object for account 0, even though that account was
    // delivered before.
    EXPECT_NE(before[0], after[0]);
    // Deliveries add up: A came with the first list and C with the second, so the new tree has
    // both while the old one still has one.
    EXPECT_EQ(after[0]->AddressBookList[0]->AddressBookModelList.size(), 2u);
    EXPECT_EQ(after[1]->AddressBookList[0]->AddressBookModelList.size(), 1u);
    EXPECT_FALSE(rec.wxAddressBooks[2]);  // no list: nothing
}

TEST_F(ChatDeliveryTest, WxChatsAreKeptByPartnerAndNamed) {
    ScanNodeList<WxContactNode> contacts;
    WxContactNode& room = Contact(contacts, 2, "1@chatroom", "");
    WxContactNode& room2 = Contact(contacts, 2, "2@chatroom", "");
    WxContactNode& twinA = Contact(contacts, 0, "wxid_a", "Twin");
    WxContactNode& twinB = Contact(contacts, 0, "wxid_b", "Twin");
    WxContactNode& nameless = Contact(contacts, 3, "wxid_x", "");
    // With the alias cleared too, only the user name is left to show for this sender.
    nameless.sWxId.clear();
    WxContactNode& stranger = Contact(contacts, 0, "wxid_s", "S", 0, 9);

    ScanNodeList<WxChatNode> chats;
    // Adds a conversation with the given partner. No account is set on the chat itself, so the
    // partner's nAccountIndex is what ties it to one.
    auto chat = [&](WxContactNode& partner) -> WxChatNode& {
        WxChatNode& c = *chats.EmplaceBack();
        c.pContact = &partner;
        return c;
    };
    WxChatNode& roomChat = chat(room);
    WxMessageNode& mine = *roomChat.MessageList.EmplaceBack();
    // No sender is set on this message: its name, head image and folder are expected to come from
    // the account.
    mine.bFromMe = 1;
    mine.sContent = "hello";
    WxMessageNode& theirs = *roomChat.MessageList.EmplaceBack();
    theirs.pSender = &nameless;
    theirs.bDelete = 1;
    chat(room2).MessageList.EmplaceBack();
    chat(twinA).MessageList.EmplaceBack()->sContent = "from a";
    chat(twinB).MessageList.EmplaceBack()->sContent = "from b";
    chat(stranger).MessageList.EmplaceBack();

    std::vector<std::string> log;
    auto previous = SetEngineLogSink([&](std::string_view line) { log.emplace_back(line); });
    driver.OnScanResult(0x2000, &chats);
    // Restored before the first ASSERT, which returns from the test on failure and would leave a
    // sink that refers to the destroyed log.
    SetEngineLogSink(previous);

    ASSERT_EQ(rec.wxChats.size(), 1u);
    const NSWxChatAccount& me = *(*rec.wxChats[0])[0];
    // Five conversations went in; the one whose partner has account index 9 is not delivered.
    ASSERT_EQ(me.WXChatFriendList.size(), 4u);
    const NSWxChatGroup& r1 = *me.GetWXCharFriendobj("1@chatroom");
    EXPECT_EQ(r1.FrinedWxNicek, "<Qun>1");
    EXPECT_EQ(me.GetWXCharFriendobj("2@chatroom")->FrinedWxNicek, "<Qun>2");
    EXPECT_TRUE(r1.bDelete);  // a deleted message marks its conversation
    ASSERT_EQ(r1.WxSMSList.size(), 2u);
    EXPECT_EQ(r1.WxSMSList[0]->csNicek, "Me");
    EXPECT_EQ(r1.WxSMSList[0]->WxHeadImageUrl, "http://me");
    EXPECT_EQ(r1.WxSMSList[0]->sRoot, "/wx/0");
    EXPECT_EQ(r1.WxSMSList[0]->Resources, resources);
    EXPECT_EQ(r1.WxSMSList[1]->csNicek, "wxid_x");  // no nickname, remark or alias: the user name
    // Two partners with one nickname stay apart.
    EXPECT_EQ(me.GetWXCharFriendobj("wxid_a")->WxSMSList[0]->Content, "from a");
    EXPECT_EQ(me.GetWXCharFriendobj("wxid_b")->WxSMSList[0]->Content, "from b");
    // The conversation of an unknown account stays in the list; the others were consumed.
    ASSERT_EQ(chats.nCount(), 1);
    EXPECT_EQ(chats.pHead()->pContact, &stranger);
    EXPECT_NE(std::find(log.begin(), log.end(), "【日志】找不到微信用户信息!!!"), log.end());
}

// A sender without a nickname is named by its remark, else its alias, else its user name; a
// placeholder for an unknown partner (its remark is the engine's own label) reads "未知".
TEST_F(ChatDeliveryTest, WxSendersWithoutANicknameAreNamedByRemarkAliasOrUserName) {
    ScanNodeList<WxContactNode> contacts;
    WxContactNode& room = Contact(contacts, 2, "1@chatroom", "Room");
    struct Case {
        const char* nick;
        const char* remark;
        const char* alias;
        const char* user;
        int type;
        const char* shown;
    };
    // Each of the first four rows takes away one more name, so the next fallback must show. The
    // last row has no user name either, and its numbered remark must not appear as it stands.
    const Case cases[] = {
        {"Nick", "Remark", "alias", "wxid_1", 0, "Nick"},
        {"", "Remark", "alias", "wxid_2", 0, "Remark"},
        {"", "", "alias", "wxid_3", 3, "alias"},
        {"", "", "", "wxid_4", 4, "wxid_4"},
        {"", "未知0", "", "", 4, "<未知>"},
    };
    ScanNodeList<WxChatNode> chats;
    WxChatNode& chat = *chats.EmplaceBack();
    chat.pContact = &room;
    for (const Case& c : cases) {
        WxContactNode& sender = Contact(contacts, c.type, c.user, c.nick);
        sender.sRemarkName = c.remark;
        sender.sWxId = c.alias;
        chat.MessageList.EmplaceBack()->pSender = &sender;
    }
    driver.OnScanResult(0x2000, &chats);
    ASSERT_EQ(rec.wxChats.size(), 1u);
    const auto& messages = (*rec.wxChats[0])[0]->GetWXCharFriendobj("1@chatroom")->WxSMSList;
    ASSERT_EQ(messages.size(), std::size(cases));
    // Relies on messages keeping the order they were added in, so that message i belongs to case
    // i.
    for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i]->csNicek, cases[i].shown) << cases[i].user;
}

// A conversation whose partner has no nickname is titled as the contact views name the partner
// (remark, else alias, else user name); a chat room without a name, and a placeholder for an
// unknown partner, take the localised "Qun" and a running number.
TEST_F(ChatDeliveryTest, WxConversationsWithoutANicknameAreTitledByRemarkAliasOrUserName) {
    struct Case {
        int type;
        const char* user;
        const char* remark;
        const char* alias;
        const char* key;  // the conversation's key in the account
        const char* title;
    };
    // The running number advances only for titles that use it: five named partners come first, yet
    // the rooms get 1 and 2 and the placeholder 3. With no user name to serve as key, the
    // placeholder gets a made-up one with its own count, hence unnamed-1 beside title number 3.
    const Case cases[] = {
        {0, "wxid_1", "Remark", "alias", "wxid_1", "Remark"},
        {0, "wxid_2", "", "alias", "wxid_2", "alias"},
        {0, "wxid_3", "", "", "wxid_3", "wxid_3"},
        {3, "wxid_4", "", "seen_alias", "wxid_4", "seen_alias"},
        {1, "gh_5", "", "", "gh_5", "gh_5"},
        {2, "6@chatroom", "", "", "6@chatroom", "<Qun>1"},
        {4, "7@chatroom", "", "", "7@chatroom", "<Qun>2"},
        {4, "", "未知0", "", "\x01unnamed-1", "<Qun>3"},
    };
    ScanNodeList<WxContactNode> contacts;
    ScanNodeList<WxChatNode> chats;
    for (const Case& c : cases) {
        WxContactNode& partner = Contact(contacts, c.type, c.user, "");
        partner.sRemarkName = c.remark;
        partner.sWxId = c.alias;
        WxChatNode& chat = *chats.EmplaceBack();
        chat.pContact = &partner;
        chat.MessageList.EmplaceBack();
    }
    driver.OnScanResult(0x2000, &chats);
    ASSERT_EQ(rec.wxChats.size(), 1u);
    const NSWxChatAccount& me = *(*rec.wxChats[0])[0];
    for (const Case& c : cases) {
        // Looked up by key, not by position, so the check does not depend on the order of the
        // conversations.
        const auto group = me.GetWXCharFriendobj(c.key);
        ASSERT_NE(group, nullptr) << c.key;
        EXPECT_EQ(group->FrinedWxNicek, c.title) << c.key;
    }
}

TEST_F(ChatDeliveryTest, WhatsAppDropsUnknownKindsAndUsesTheFirstStore) {
    ScanNodeList<WaChatNode> chats;
    auto chat = [&](int type, std::initializer_list<int> messageKinds) {
        WaChatNode& c = *chats.EmplaceBack();
        c.eType = type;
        c.sNickname = "chat" + std::to_string(chats.nCount());
        for (int kind : messageKinds) {
            WaMessageNode& m = *c.MessageList.EmplaceBack();
            m.eType = kind;
            m.lDateTime = LocalTime(15, 4);
            m.sMsg = "kind " + std::to_string(kind);
        }
    };
    // Kind 7 is dropped from between the other two, which leaves 0 and 10000 as messages 0 and 1.
    chat(0, {0, 7, 10000});
    chat(3, {0});   // unknown conversation kind: dropped whole
    chat(1, {7});   // nothing deliverable left: dropped
    chat(-1, {0});  // negative kinds are unknown too
    driver.OnScanResult(0x8000, &chats);

    ASSERT_EQ(rec.whatsApp.size(), 1u);
    const auto& accounts = *rec.whatsApp[0];
    // Each store yields an account, but the conversations all go to the first, as the folder
    // "/wa/0/" on the message confirms.
    ASSERT_EQ(accounts.size(), 2u);
    ASSERT_EQ(accounts[0]->ChatGroupList.size(), 1u);
    EXPECT_TRUE(accounts[1]->ChatGroupList.empty());
    const NSWhatsAppChatGroup& group = *accounts[0]->ChatGroupList[0];
    ASSERT_EQ(group.ChatModelNum(), 2);
    EXPECT_EQ(group.ChatModelList[1]->eType, 10000);
    EXPECT_EQ(group.ChatModelList[0]->sRoot, "/wa/0/");
    // Skips the ten-character date and a separator, then takes hour and minute. A 12-hour clock
    // would give "03:04" for this time.
    EXPECT_EQ(group.ChatModelList[0]->DateTime.substr(11, 5), "15:04");  // 24-hour clock
    EXPECT_EQ(group.DateTime, group.ChatModelList[1]->DateTime);
    // Dropped conversations leave the list as well, unlike a WeChat conversation of an unknown
    // account, which stays.
    EXPECT_EQ(chats.nCount(), 0);  // every conversation is consumed
}
