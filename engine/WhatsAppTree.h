// WhatsAppTree: builds the WhatsApp chat tree of a scan. Every conversation goes to the first
// store's account; messages of unknown kinds are dropped, and so are conversations of unknown
// kinds or left without messages. Deliver consumes the chat list and returns immutable
// snapshots of the accounts (AccountSnapshots). Made anew at every scan; scan worker only.
#pragma once

#include "AccountSnapshots.h"
#include "IResourceLookup.h"
#include "DeliveryHooks.h"
#include "ScanNodes.h"
#include "WaStoreRecord.h"

#include <memory>

class WhatsAppTree {
public:
    // One empty root per store record, in list order, each with the scan's resource lookup.
    void Reset(const WaStoreList& stores, std::shared_ptr<const IResourceLookup> resources);
    // Without any account the list is left untouched; otherwise every conversation is unlinked
    // and freed, whether it was delivered or not. A null list adds nothing.
    Delivered<NSWhatsAppAccount> Deliver(ScanNodeList<WaChatNode>* list, const PausePoint& pause,
                                         const ChatProgressFn& progress);

private:
    AccountSnapshots<NSWhatsAppAccount> m_accounts;
};
