// NSWxChatAccount: one WeChat account, root of its chats tree. Filled by the result delivery
// on the scan worker and read-only after hand-over. It holds the resource lookup of its scan,
// which the delivery gives every message of the account.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include "IResourceLookup.h"
#include "NSWxChatGroup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct NSWxChatAccount {
    std::string sWxNicek;      // nickname
    std::string sWxID;         // WeChat id
    std::string sRoot;         // account folder as a device path, no trailing "/"
    std::string HeadImageUrl;  // web address of the account's picture
    int32_t AccountIndex = 0;  // index of the account in the scan
    // Chat partners keyed by the partner's user name (two partners with one nickname stay
    // apart); the shown name is the group's FrinedWxNicek.
    std::map<std::string, std::shared_ptr<NSWxChatGroup>> WXChatFriendList;
    std::shared_ptr<const IResourceLookup> Resources;

    // Stores the group under the key, replacing an earlier one; an empty group removes the key.
    void AddWXChatFriendObj(std::shared_ptr<NSWxChatGroup> group, const std::string& key) {
        if (group)
            WXChatFriendList[key] = std::move(group);
        else
            WXChatFriendList.erase(key);
    }
    // The group stored under the key, or null.
    std::shared_ptr<NSWxChatGroup> GetWXCharFriendobj(const std::string& key) const {
        const auto it = WXChatFriendList.find(key);
        return it == WXChatFriendList.end() ? nullptr : it->second;
    }
};
