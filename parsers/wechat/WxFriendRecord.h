// WxFriendRecord: one WeChat contact row as a contact reader gathered it (from a contact table,
// a carved row or a chat record) before it becomes a WxContactNode of the account's contact
// list, with the user names of a group's members. The readers' lists own their records; the
// records own their texts and member names. Shared by the readers of both stores, whose common
// steps (the owner first, a contact made from a record, a record found by name) are here too.
// Scan worker only.
#pragma once

#include "ScanNodeList.h"
#include "ScanNodes.h"
#include "WxMemberList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class CScanManager;
struct WxAccountRecord;

struct WxFriendRecord : ScanNodeLinks<WxFriendRecord> {
    uint8_t bDelete = 0;
    // The eight texts of a contact, in the order of WxContactNode.
    std::string sUserName;
    std::string sWxId;
    std::string sNickName;
    std::string sRemarkName;
    std::string sAddress;
    std::string sSignature;
    std::string sHeadImageUrl;
    std::string sPhone;
    int32_t eType = 0;  // 0 friend, 1 official account, 2 group, 3 other person
    WxMemberList MemberNames;  // of a group
};

using WxFriendList = ScanNodeList<WxFriendRecord>;

// The contact kind of a contact-table user name: 1 when it is longer than 3 bytes and starts with
// "gh_", 2 when it holds "@chatroom", otherwise nothing (the row's type decides).
int32_t WxUserNameKind(std::string_view userName, int32_t otherwise);

// The account owner: a live kind-3 contact from the account record, appended to the account's
// contact list and recorded as the engine's pSelfContact; a friend record of the same texts goes
// to the head of `friends`, so that groups can list the owner. Null without a contact list.
WxContactNode* AddOwnerContact(CScanManager& engine, const WxAccountRecord& account, int32_t nAccountIndex,
                               WxFriendList& friends);

// A new contact node with the record's deleted flag, kind and texts.
std::unique_ptr<WxContactNode> NewContactFromFriend(const WxFriendRecord& record, int32_t nAccountIndex);
// The first record of each user name of a friend list, found without walking the list. The list
// must not change while the index is used.
class WxFriendIndex {
public:
    explicit WxFriendIndex(WxFriendList& friends);
    // The first record of that user name, or null.
    WxFriendRecord* FindFriend(std::string_view userName) const;

private:
    std::unordered_map<std::string_view, WxFriendRecord*> m_first;
};
