/*
 * Makes one pass over an account's groups, gathers the contacts that match the key, then builds
 * fresh groups from what was gathered. Contacts of all type 0 groups are pooled into one list and
 * those of type 1 into another, while rooms are rebuilt one by one. The result groups are made
 * after the pass, so a category without a match is left out and the order is friends, official,
 * chats whatever the order of the source.
 */
#include "WxContactsSearch.h"

#include "WxContactColumns.h"

namespace {
using Group = NSWxChatAddressBookGroupModel;
using Contacts = std::vector<std::shared_ptr<NSWxChatAddressBookModel>>;

// What one category gathers during the pass: friends and official fill `contacts`, chats fills
// `rooms`. `deleted` becomes the mark of the finished group.
struct Collected {
    Contacts contacts;
    std::vector<std::shared_ptr<Group>> rooms;
    bool deleted = false;
};

// Appends the matching contacts of `from` to `to`; true when one of them is deleted.
bool AddMatches(const Contacts& from, const QByteArray& lowerKey, Contacts& to) {
    bool deleted = false;
    for (const auto& c : from) {
        if (!c || !WxContactColumns::Matches(*c, lowerKey)) continue;
        to.push_back(c);
        deleted = deleted || c->bDelete;
    }
    return deleted;
}

std::shared_ptr<Group> MakeGroup(int64_t type, const char* nameKey, const char* icon, bool deleted) {
    auto g = std::make_shared<Group>();
    g->WXType = type;
    g->AddressBookName = nameKey;  // a text key: the view shows the top groups by their type
    g->IcoImage = icon;
    g->bDelete = deleted;
    return g;
}
}  // namespace

namespace WxContactsSearch {

GroupList Search(const GroupList& source, const QByteArray& lowerKey) {
    Collected friends, official, chats;
    for (const auto& group : source) {
        if (!group) continue;
        if (group->WXType == 0 || group->WXType == 1) {
            Collected& into = group->WXType == 0 ? friends : official;
            if (AddMatches(group->AddressBookModelList, lowerKey, into.contacts)) into.deleted = true;
            continue;
        }
        // A type other than 0 and 1 ends up here, and its rooms join a single group of type 2.
        for (const auto& room : group->NextModel) {
            if (!room) continue;
            auto found = std::make_shared<Group>();
            found->AddressBookName = room->AddressBookName;
            found->IcoImage = room->IcoImage;
            found->WXType = room->WXType;
            // The room's mark is worked out anew from the matches: a room marked deleted in the
            // source comes out unmarked when just undeleted contacts matched.
            found->bDelete = AddMatches(room->AddressBookModelList, lowerKey, found->AddressBookModelList);
            if (found->AddressBookModelList.empty()) continue;
            chats.deleted = chats.deleted || found->bDelete;
            chats.rooms.push_back(std::move(found));
        }
    }
    GroupList result;
    if (!friends.contacts.empty()) {
        result.push_back(MakeGroup(0, "HaoYou", "friends_ico", friends.deleted));
        result.back()->AddressBookModelList = std::move(friends.contacts);
    }
    if (!official.contacts.empty()) {
        result.push_back(MakeGroup(1, "GongZhongHao", "public_ico", official.deleted));
        result.back()->AddressBookModelList = std::move(official.contacts);
    }
    if (!chats.rooms.empty()) {
        result.push_back(MakeGroup(2, "Qun", "Group_ico", chats.deleted));
        result.back()->NextModel = std::move(chats.rooms);
    }
    return result;
}

}  // namespace WxContactsSearch
