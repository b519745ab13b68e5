// WxDisplayName: the name a WeChat contact is shown by, in the contact lists and as the sender
// of messages: its nickname, else the remark name the account's owner gave it, else its alias
// (the WeChat id it chose), else its user name; empty when it has none of them. Exports keep
// each of these in its own column. Pure; any thread.
#pragma once

#include <string_view>

inline std::string_view WxDisplayName(std::string_view nickName, std::string_view remarkName, std::string_view alias,
                                      std::string_view userName) {
    for (std::string_view name : {nickName, remarkName, alias, userName})
        if (!name.empty()) return name;
    return {};
}
