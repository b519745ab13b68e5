// WxContactsTree: builds the WeChat contacts trees of a scan, one account at a time: per
// account the categories friends, official accounts and group chats, once over all contacts
// and once over the deleted ones. Deliver adds one contact list and returns immutable
// snapshots of every account (AccountSnapshots). Made anew at every scan; scan worker only.
#pragma once

#include "AccountSnapshots.h"
#include "DeliveryHooks.h"
#include "ScanNodes.h"
#include "WxAccountRecord.h"

#include <functional>

class WxContactsTree {
public:
    // True when a contact must not be delivered (the configured WeChat IDs to hide).
    using HiddenFn = std::function<bool(const WxContactNode&)>;

    // One empty root per account record, in list order.
    void Reset(const WxAccountList& accounts);
    // Adds the contacts of the list to the trees of their accounts (nodes of unknown accounts,
    // hidden contacts and unknown kinds are left out) and returns every account's snapshot.
    Delivered<NSWxChatAddressBookAccount> Deliver(const ScanNodeList<WxContactNode>& list, const HiddenFn& hidden,
                                                  const PausePoint& pause);

private:
    AccountSnapshots<NSWxChatAddressBookAccount> m_accounts;
};
