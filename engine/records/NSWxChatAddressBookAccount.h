// NSWxChatAddressBookAccount: one WeChat account, root of its contacts tree. Filled by the
// result delivery on the scan worker and read-only after hand-over, except
// SearchAddressBookList, which only the interface writes, on the main thread.
// Members are plain, unguarded: after hand-over only the main thread writes, and only that field.
#pragma once

#include "NSWxChatAddressBookGroupModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct NSWxChatAddressBookAccount {
    using GroupList = std::vector<std::shared_ptr<NSWxChatAddressBookGroupModel>>;

    int32_t AccountIndex = 0;     // index of the account in the scan
    std::string WxId;             // WeChat id
    std::string WxNicek;          // nickname
    std::string HeadUrl;          // web address of the account's picture
    GroupList AddressBookList;        // friends, official accounts, group chats
    GroupList DeleteAddressBookList;  // the same grouping, deleted contacts only
    // Groups matching the contacts view's search; none until the interface sets it.
    std::optional<GroupList> SearchAddressBookList;
};
