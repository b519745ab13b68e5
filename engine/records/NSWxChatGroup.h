// NSWxChatGroup: one chat partner of a WeChat account (a person, an official account or a
// group chat) with its messages. Filled by the result delivery on the scan worker and
// read-only after hand-over, except SearchWxSMSList, which only the interface writes, on the
// main thread. The partner's and the account's pictures are the interface's (from the URLs).
// Members are plain, unguarded: after hand-over only the main thread writes, and only that field.
#pragma once

#include "NSWxChatModel.h"

#include <memory>
#include <string>
#include <vector>

struct NSWxChatGroup {
    // strftime form of Time: the local date "yyyy-MM-dd".
    static constexpr const char* kTimeFormat = "%Y-%m-%d";

    std::string WxNicek;                // the owning account's nickname
    std::string WxImageUrl;             // web address of the owning account's picture
    // partner's display name: a person's nickname, remark, alias or user name; a chat room's
    // nickname, or "Qun" + number
    std::string FrinedWxNicek = " ";
    std::string FriendWxId;             // partner's WeChat id
    std::string FriendWxName;           // filled with the same text as FriendWxId
    std::string FriendAddress;          // region
    std::string FriendBody;             // signature
    std::string FriendPhone;
    std::string FrinedAccountImageUrl;  // web address of the partner's picture
    bool bDelete = false;               // contact recovered as deleted, or a deleted message
    bool bFriend = false;               // the partner is a person
    std::string Time;                   // day of the last delivered message (kTimeFormat)
    std::vector<std::shared_ptr<NSWxChatModel>> WxSMSList;        // delivery order
    std::vector<std::shared_ptr<NSWxChatModel>> SearchWxSMSList;  // interface's search result

    void AddWXSMSContent(std::shared_ptr<NSWxChatModel> message) {
        WxSMSList.push_back(std::move(message));
    }
};
