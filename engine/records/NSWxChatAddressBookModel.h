// NSWxChatAddressBookModel: one WeChat contact. Filled by the result delivery on the scan
// worker and read-only after hand-over. Its picture is loaded by the interface from URLImage.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include "WxDisplayName.h"

#include <string>

struct NSWxChatAddressBookModel {
    std::string WxDefaultId;  // user name as the WeChat database keys it
    std::string WxId;         // WeChat id
    std::string NickName;
    std::string RemarkName;   // name the account's owner gave the contact
    std::string Address;      // region
    std::string Signature;
    std::string Phone;
    std::string URLImage;     // web address of the contact's picture
    std::string Account;      // the owning account's nickname
    bool bDelete = false;     // recovered as deleted
    bool bFriend = false;     // a person

    // The name the contact is shown by (WxDisplayName).
    std::string_view ShownName() const { return WxDisplayName(NickName, RemarkName, WxId, WxDefaultId); }
};
