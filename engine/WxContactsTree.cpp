/*
 * Sorts a scan's contacts into category lists per account, one list over all contacts and one over
 * the deleted ones. Reset makes the account roots and must come before Deliver, which finds the
 * root by the node's account index, files the node through AddSingle or AddGroupChat, then orders
 * the categories and publishes clones. One contact model can hang in both lists, so it is filled
 * in completely before it is filed.
 */
#include "WxContactsTree.h"

#include "LocalizedText.h"

#include <array>
#include <string_view>

namespace {

using Group = NSWxChatAddressBookGroupModel;
using GroupPtr = std::shared_ptr<Group>;
using GroupList = NSWxChatAddressBookAccount::GroupList;

// Stored as WXType and also used as the index into kCategories and into byType of OrderCategories,
// so the values must run from 0 without gaps.
enum CategoryType : int64_t { kFriends = 0, kOfficial = 1, kGroupChats = 2 };

struct CategoryLook {
    std::string_view nameKey;
    std::string_view icon;
};
// Indexed by CategoryType; a row out of order would give a category the name and icon of another.
constexpr std::array<CategoryLook, 3> kCategories = {{
    {"HaoYou", "friends_ico"},
    {"GongZhongHao", "public_ico"},
    {"Qun", "Group_ico"},
}};
constexpr std::string_view kGroupIcon = "Group_ico";

// The first category of the type in the list, made and appended when there is none.
Group& FindOrMakeCategory(GroupList& list, int64_t type, bool deletedList) {
    // The type must be 0 to 2, since it indexes kCategories unchecked. A category that is found is
    // returned as it stands; deletedList matters only for a new one. The reference stays good when
    // the list grows, because the list holds pointers.
    for (const auto& g : list)
        if (g->WXType == type) return *g;
    auto made = std::make_shared<Group>();
    made->WXType = type;
    made->AddressBookName = LocalizedText(kCategories[size_t(type)].nameKey);
    made->IcoImage = std::string(kCategories[size_t(type)].icon);
    made->bDelete = deletedList;
    list.push_back(made);
    return *made;
}

std::shared_ptr<NSWxChatAddressBookModel> ContactModel(const WxContactNode& node, const std::string& account) {
    auto m = std::make_shared<NSWxChatAddressBookModel>();
    m->Account = account;
    m->WxDefaultId = node.sUserName;
    m->WxId = node.sWxId;
    m->NickName = node.sNickName;
    m->RemarkName = node.sRemarkName;
    m->Address = node.sAddress;
    m->Signature = node.sSignature;
    m->URLImage = node.sHeadImageUrl;
    m->Phone = node.sPhone;
    m->bDelete = node.bDelete == 1;
    return m;
}

// A person or an official account: listed in its category, and again among the deleted.
void AddSingle(NSWxChatAddressBookAccount& account, const WxContactNode& node, int64_t type, bool isFriend) {
    auto model = ContactModel(node, account.WxNicek);
    model->bFriend = isFriend;
    FindOrMakeCategory(account.AddressBookList, type, false).AddressBookModelList.push_back(model);
    if (node.bDelete == 1) {
        Group& deleted = FindOrMakeCategory(account.DeleteAddressBookList, type, true);
        deleted.bDelete = true;
        deleted.AddressBookModelList.push_back(model);
    }
}

// Lists the group chat with its known members and, when at least one of them is deleted, adds a
// second group of the same name to the deleted tree with those members alone. With five members of
// whom two are deleted, the first group has five entries and the second has two, which are the
// same model objects.
void AddGroupChat(NSWxChatAddressBookAccount& account, const WxContactNode& node, int& unnamed) {
    Group& category = FindOrMakeCategory(account.AddressBookList, kGroupChats, false);
    auto group = std::make_shared<Group>();
    group->WXType = kGroupChats;
    if (!node.sNickName.empty()) {
        group->AddressBookName = node.sNickName;
    } else {
        group->AddressBookName = LocalizedText("Unknown") + std::to_string(unnamed);
        ++unnamed;
    }
    group->IcoImage = std::string(kGroupIcon);
    std::vector<std::shared_ptr<NSWxChatAddressBookModel>> deletedMembers;
    for (const WxGroupMemberNode& member : node.MemberList) {
        if (!member.pMember) continue;
        auto model = ContactModel(*member.pMember, account.WxNicek);
        group->AddressBookModelList.push_back(model);
        if (member.pMember->bDelete == 1) deletedMembers.push_back(model);
    }
    // A group chat with no known member is left out.
    if (!group->AddressBookModelList.empty()) category.NextModel.push_back(group);
    if (deletedMembers.empty()) return;
    category.bDelete = true;
    group->bDelete = true;
    Group& deletedCategory = FindOrMakeCategory(account.DeleteAddressBookList, kGroupChats, true);
    deletedCategory.bDelete = true;
    auto deletedGroup = std::make_shared<Group>();
    deletedGroup->WXType = kGroupChats;
    deletedGroup->AddressBookName = group->AddressBookName;
    deletedGroup->IcoImage = std::string(kGroupIcon);
    deletedGroup->bDelete = true;
    deletedGroup->AddressBookModelList = std::move(deletedMembers);
    deletedCategory.NextModel.push_back(deletedGroup);
}

// Friends, official accounts, group chats, in that order; of two categories of one type the
// last one stays.
void OrderCategories(GroupList& list) {
    std::array<GroupPtr, 3> byType;
    for (const auto& g : list)
        if (g->WXType >= 0 && g->WXType < 3) byType[size_t(g->WXType)] = g;
    // byType keeps the chosen groups alive across the clear. A list built as official accounts,
    // then friends comes back as friends, then official accounts; a second run changes nothing.
    list.clear();
    for (auto& g : byType)
        if (g) list.push_back(std::move(g));
}

GroupPtr CopyGroup(const Group& group) {
    auto copy = std::make_shared<Group>(group);
    // The copied NextModel still points at the groups of the source, so each is cloned in turn.
    // Contact models stay shared, which works because nothing here writes to them once they are
    // filed.
    for (auto& next : copy->NextModel) next = CopyGroup(*next);
    return copy;
}

std::shared_ptr<NSWxChatAddressBookAccount> CopyAccount(const NSWxChatAddressBookAccount& account) {
    auto copy = std::make_shared<NSWxChatAddressBookAccount>(account);
    for (auto& g : copy->AddressBookList) g = CopyGroup(*g);
    for (auto& g : copy->DeleteAddressBookList) g = CopyGroup(*g);
    return copy;
}

}  // namespace

void WxContactsTree::Reset(const WxAccountList& accounts) {
    RecordList<NSWxChatAddressBookAccount> roots;
    for (const auto& record : accounts) {
        auto root = std::make_shared<NSWxChatAddressBookAccount>();
        root->WxNicek = record->sNickName;
        root->WxId = record->sWxId;
        root->HeadUrl = record->sHeadUrl;
        root->AccountIndex = record->nIndex;
        roots.push_back(std::move(root));
    }
    m_accounts.Reset(std::move(roots));
}

Delivered<NSWxChatAddressBookAccount> WxContactsTree::Deliver(const ScanNodeList<WxContactNode>& list,
                                                              const HiddenFn& hidden, const PausePoint& pause) {
    // Shared by all accounts of this call: an unnamed group chat of one account goes on from the
    // number reached in another.
    int unnamed = 1;
    for (const WxContactNode& node : list) {
        if (pause) pause();
        NSWxChatAddressBookAccount* account = m_accounts.FindByIndex(node.nAccountIndex);
        if (!account) continue;
        if (hidden && hidden(node)) continue;
        switch (node.eType) {
        case 2: AddGroupChat(*account, node, unnamed); break;
        case 1: AddSingle(*account, node, kOfficial, false); break;
        case 0:
        case 3:
        // Kinds 3 and 4 are listed with the friends, but only kind 0 is marked as one.
        case 4: AddSingle(*account, node, kFriends, node.eType == 0); break;
        // This continue belongs to the for loop, so a contact of an unknown kind skips Touch as
        // well.
        default: continue;
        }
        m_accounts.Touch(account);
    }
    // Categories are appended as their first contact turns up, so their order has to be put right
    // before the snapshots are taken.
    for (size_t i = 0; i < m_accounts.Size(); ++i) {
        OrderCategories(m_accounts.Working(i).AddressBookList);
        OrderCategories(m_accounts.Working(i).DeleteAddressBookList);
    }
    return m_accounts.Publish(CopyAccount);
}
