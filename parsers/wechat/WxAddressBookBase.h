// WxAddressBookBase: what the contact readers of both WeChat stores share: the account's
// contact database opened and the owner put first, the friend records gathered by the reader,
// and their publishing into the account's contact list, each user name once (the store's own
// CopyFriend decides how a record and its group members are filed). Borrows the engine; owns
// the records until they are published. Scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "WxFriendRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct WxAccountRecord;

class WxAddressBookBase : public PhoneParserBase {
public:
    WxAddressBookBase(CScanManager* engine, int32_t nAccountIndex);

    // Copies every record through CopyFriend (one progress step each), then frees them.
    void PublishFriends();
    virtual void CopyFriend(const WxFriendRecord& record, const WxFriendIndex& index) = 0;

protected:
    // The query of table Friend of the contact database, the same in both stores.
    static constexpr std::string_view kContactFriendQuery =
        "select type,userName,dbContactRemark,dbContactHeadImage,dbContactProfile,dbContactSocial,dbContactChatRoom "
        "from %T ORDER BY type ASC";

    // The account record once its contact database is open and its owner is the first contact;
    // null (nothing added) when the engine is stopped, the account is unknown or the database
    // does not open.
    const WxAccountRecord* OpenAccount();

    // A BLOB column of the row holding at least one byte, or nullopt.
    static std::optional<std::string> NonEmptyBlob(const LiveRow& row, std::string_view column);
    static std::span<const uint8_t> AsBytes(const std::string& s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }

    // A group made from a member list cut to WxMemberList's room: counted for one log line,
    // which TellCutMemberLists writes at the end of the reader's run.
    void CountCutMembers(const WxMemberList& members) { m_cutMemberLists += members.Cut() ? 1 : 0; }
    void TellCutMemberLists() const;

    WxFriendList lstFriends;
    int32_t nAccountIndex;

private:
    size_t m_cutMemberLists = 0;
};
