// WxChatsTree: builds the WeChat chat trees of a scan: per account its chat partners, each with
// its messages. Conversations are kept by the partner's user name (two partners with one
// nickname stay apart); what is shown is a person's name as the contact views show it, a chat
// room's nickname, else a numbered "Qun". Deliver consumes one chat list (each delivered
// conversation is unlinked from it) and returns immutable snapshots of every account
// (AccountSnapshots). Made anew at every scan; scan worker only.
#pragma once

#include "AccountSnapshots.h"
#include "IResourceLookup.h"
#include "DeliveryHooks.h"
#include "ScanNodes.h"
#include "WxAccountRecord.h"

#include <memory>

class WxChatsTree {
public:
    // One empty root per account record, in list order, each with the scan's resource lookup.
    void Reset(const WxAccountList& accounts, std::shared_ptr<const IResourceLookup> resources);
    // Hangs the conversations of the list under their accounts. A conversation whose account is
    // unknown is left in the list (with a log line); every other one is unlinked and freed.
    // A null list adds nothing.
    Delivered<NSWxChatAccount> Deliver(ScanNodeList<WxChatNode>* list, const PausePoint& pause,
                                       const ChatProgressFn& progress);

private:
    AccountSnapshots<NSWxChatAccount> m_accounts;
};
