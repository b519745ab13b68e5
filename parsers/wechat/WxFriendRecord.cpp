/*
 * Turns account and friend data into contact nodes and finds friend records by user name. The
 * owner is filed at once, in the account's contact list and as a separate record in the friend
 * list; a node made from any other record is left to the caller to file.
 */
#include "WxFriendRecord.h"

#include "CScanManager.h"
#include "WxAccountRecord.h"
#include "WxMessageContent.h"

int32_t WxUserNameKind(std::string_view userName, int32_t otherwise) {
    const int32_t kind = WxContactKindOfName(userName);
    return kind != wxcontact::kPerson ? kind : otherwise;
}

WxContactNode* AddOwnerContact(CScanManager& engine, const WxAccountRecord& account, int32_t nAccountIndex,
                               WxFriendList& friends) {
    // Checked before either list is touched, so a null from here means nothing was added.
    if (nAccountIndex < 0 || size_t(nAccountIndex) >= engine.WxContactLists.size()) return nullptr;
    auto owner = std::make_unique<WxContactNode>();
    owner->eType = 3;
    owner->nAccountIndex = nAccountIndex;
    owner->sUserName = account.sUserName;
    owner->sWxId = account.sWxId;
    owner->sNickName = account.sNickName;
    owner->sHeadImageUrl = account.sHeadUrl;
    WxContactNode* node = engine.WxContactLists[nAccountIndex].PushBack(std::move(owner));
    engine.pSelfContact = node;

    auto record = std::make_unique<WxFriendRecord>();
    record->sUserName = account.sUserName;
    record->sWxId = account.sWxId;
    record->sNickName = account.sNickName;
    record->sHeadImageUrl = account.sHeadUrl;
    friends.PushFront(std::move(record));
    return node;
}

// MemberNames are not carried over, so a group's members must be read from the record before it is
// freed.
std::unique_ptr<WxContactNode> NewContactFromFriend(const WxFriendRecord& record, int32_t nAccountIndex) {
    auto c = std::make_unique<WxContactNode>();
    c->bDelete = record.bDelete;
    c->eType = record.eType;
    c->nAccountIndex = nAccountIndex;
    c->sUserName = record.sUserName;
    c->sWxId = record.sWxId;
    c->sNickName = record.sNickName;
    c->sRemarkName = record.sRemarkName;
    c->sAddress = record.sAddress;
    c->sSignature = record.sSignature;
    c->sHeadImageUrl = record.sHeadImageUrl;
    c->sPhone = record.sPhone;
    return c;
}

WxFriendIndex::WxFriendIndex(WxFriendList& friends) {
    // try_emplace keeps the earlier record of a repeated name, so the owner's record, while at the
    // head, wins over a later row of the same name.
    for (WxFriendRecord& r : friends) m_first.try_emplace(r.sUserName, &r);
}

WxFriendRecord* WxFriendIndex::FindFriend(std::string_view userName) const {
    const auto it = m_first.find(userName);
    return it == m_first.end() ? nullptr : it->second;
}
