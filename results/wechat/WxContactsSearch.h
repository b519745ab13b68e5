// WxContactsSearch: the search of the WeChat contacts view, one account at a time: the matching
// contacts regrouped into at most three new groups (friends, official accounts, group chats with
// one sub-group per chat room holding a match), each marked deleted when a deleted contact
// matched in it. The new groups share the contact objects of the source. Pure; any thread.
#pragma once

#include <QByteArray>

#include "NSWxChatAddressBookAccount.h"

namespace WxContactsSearch {
using GroupList = NSWxChatAddressBookAccount::GroupList;

// The groups of `source` (an account's full or deleted-only groups) whose contacts match the
// lower-cased UTF-8 key; empty when nothing matches.
GroupList Search(const GroupList& source, const QByteArray& lowerKey);
}  // namespace WxContactsSearch
