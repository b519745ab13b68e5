// NSWxChatAddressBookGroupModel: one group of WeChat contacts: a top-level group (friends,
// official accounts, group chats) or the members of one group chat. Filled by the result
// delivery on the scan worker and read-only after hand-over.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include "NSWxChatAddressBookModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NSWxChatAddressBookGroupModel {
    std::string AddressBookName;  // "HaoYou"/"GongZhongHao"/"Qun" text, or the group chat's name
    std::vector<std::shared_ptr<NSWxChatAddressBookModel>> AddressBookModelList;
    std::vector<std::shared_ptr<NSWxChatAddressBookGroupModel>> NextModel;  // one per group chat
    // Name of the group's bundle icon ("friends_ico", "public_ico", "Group_ico"); the
    // interface loads the image.
    std::string IcoImage;
    int64_t WXType = 0;           // 0 friends, 1 official accounts, 2 group chats
    bool bDelete = false;
};
