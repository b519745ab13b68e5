// The member lists of WeChat groups, wherever a contact reader finds them (a blob of the newer
// store's Friend table, the older store's Friend_Ext, a chat record of a group): every name
// becomes a contact, so a list gives each name once and at most what a group could hold, and
// the log says when it named more.
#include "CNewWxAddressBook.h"
#include "CWxAddressBook.h"
#include "ChatRecordWriter.h"
#include "EngineLogCapture.h"
#include "TextHelpers.h"
#include "WxContactDatabases.h"
#include "WxContactScan.h"
#include "WxMemberList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kGroup = "30001234@chatroom";

// Where a case puts its group's member list.
enum class Source { kNewerStoreBlob, kOlderStoreExt, kChatRecord };

void WriteGroup(WxContactScan& scan, Source source, const std::string& members) {
    auto row = [&](const std::string& list) {
        return wxdb::FriendRow{kGroup, 2, "Crafted Group", "", "", "", "", "", "", "", {}, list, false};
    };
    switch (source) {
        case Source::kNewerStoreBlob:
            scan.WriteDatabase(scan.Account().sContactDb, wxdb::ContactDbStatements({row(members)}));
            scan.AddChatRecordFile("");
            return;
        case Source::kOlderStoreExt:
            scan.WriteDatabase(scan.Account().sContactDb, wxdb::ContactDbStatements({}));
            scan.WriteDatabase(scan.Account().sMainDb,
                               wxdb::MmFriendStatements({{kGroup, 6, "Crafted Group", "", "", members}}));
            return;
        case Source::kChatRecord:
            scan.WriteDatabase(scan.Account().sContactDb, wxdb::ContactDbStatements({}));
            scan.AddChatRecordFile(chatrec::GroupRecord(chatrec::CleanBefore(uint32_t(CurrentUnixTime() - 3600)),
                                                        {kGroup, "", "Crafted Group", "", "", members}));
            return;
    }
}

ParserRegistry RegistryFor(Source source) {
    ParserRegistry registry;
    if (source == Source::kOlderStoreExt)
        registry.wxContactsOld = [](CScanManager& engine, int32_t account) { CWxAddressBook(&engine, account).Run(); };
    else
        registry.wxContactsNew = [](CScanManager& engine, int32_t account) { CNewWxAddressBook(&engine, account).Run(); };
    return registry;
}

std::string Repeated(const std::string& piece, size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

std::vector<std::string> Distinct(size_t count) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back("wxid_member" + std::to_string(100000 + i));
    return names;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += name + ";";
    return out;
}

}  // namespace

// A list of "x;" over half a megabyte is one member; one of 3,000 distinct names keeps the first
// WxMemberList::kMaxMembers (a group holds at most 500), told in the log; repeats and empty
// pieces of an ordinary list are merged. Before, the first gave 262,144 contacts named "x" (one
// per repeat, 585 MB for a list of 1 MB), the second 3,000 contacts and members.
TEST(WxMemberLists, AGroupListsEachMemberOnceAndNoMoreThanAGroupHolds) {
    const std::vector<std::string> many = Distinct(WxMemberList::kMaxMembers + 1000);
    const std::vector<std::string> kept(many.begin(), many.begin() + WxMemberList::kMaxMembers);
    struct List {
        const char* what;
        std::string members;
        std::vector<std::string> want;
        bool cut;
    };
    const List lists[] = {
        {"one name repeated over half a megabyte", Repeated("x;", 512 << 10), {"x"}, false},
        {"more distinct names than any group holds", Joined(many), kept, true},
        {"repeats and empty pieces of an ordinary list", "wxid_anna;;wxid_bob;wxid_anna;wxid_bob;",
         {"wxid_anna", "wxid_bob"}, false},
    };
    for (const Source source : {Source::kNewerStoreBlob, Source::kOlderStoreExt, Source::kChatRecord}) {
        for (const List& list : lists) {
            SCOPED_TRACE(std::string(list.what) + ", source " + std::to_string(int(source)));
            WxContactScan scan;
            WriteGroup(scan, source, list.members);
            EngineLogCapture log;
            const auto contacts = scan.ScanContacts(RegistryFor(source));
            const WxContactCopy* group = FindCopy(contacts, kGroup);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->members, list.want);
            // The owner, the group and one contact per member at the most.
            EXPECT_LE(contacts.size(), list.want.size() + 2);
            for (const std::string& name : list.want) EXPECT_EQ(CountCopies(contacts, name), 1) << name;
            EXPECT_EQ(log.Has("WeChat account 0: 1 group member lists name more than 2000 members"), list.cut)
                << testing::PrintToString(log.Lines());
        }
    }
}
