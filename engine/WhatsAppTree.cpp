/*
 * Turns the chat and message nodes of a scan into the account, conversation and message records
 * that are published. Reset lays down one account per store and has to run first, because Deliver
 * without an account publishes without touching the list. Deliver walks the list once, unlinking
 * each node after its turn whether or not it was kept, and adds the conversations to the first
 * account.
 */
#include "WhatsAppTree.h"

#include "TextHelpers.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int32_t, 12> kDeliveredMessageKinds = {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 15, 10000};

// Deliver drops a message of a kind outside the list, such as 7 or 9, though it still counts in
// the progress.
bool IsDeliveredKind(int32_t eType) {
    return std::find(kDeliveredMessageKinds.begin(), kDeliveredMessageKinds.end(), eType) !=
           kDeliveredMessageKinds.end();
}

// The root folder and the resource lookup come from the account, the rest from the node; the time
// is stored as local-time text.
std::shared_ptr<NSWhatsAppChatModel> MessageModel(const NSWhatsAppAccount& account, const WaMessageNode& m) {
    auto model = std::make_shared<NSWhatsAppChatModel>();
    model->bDelete = m.bDelete != 0;
    model->bFilter = m.bFilter != 0;
    model->bFromMe = m.bFromMe != 0;
    model->bIsVoice = m.bIsVoice != 0;
    model->eType = m.eType;
    model->sRoot = account.sRoot;
    model->Resources = account.Resources;
    model->sNumber = m.sNumber;
    model->sNickname = m.sNickname;
    model->sMsg = m.sMsg;
    model->sFile = m.sFile;
    model->sFileName = m.sFileName;
    model->sLocation = m.sLocation;
    model->sBCardNickname = m.sBCardNickname;
    model->sExpression = m.sExpression;
    model->DateTime = FormatLocalTime(m.lDateTime, NSWhatsAppChatModel::kDateTimeFormat);
    return model;
}

std::shared_ptr<NSWhatsAppAccount> CopyAccount(const NSWhatsAppAccount& account) {
    // Conversations are complete when added and never change afterwards: the copy shares them.
    return std::make_shared<NSWhatsAppAccount>(account);
}

}  // namespace

void WhatsAppTree::Reset(const WaStoreList& stores, std::shared_ptr<const IResourceLookup> resources) {
    RecordList<NSWhatsAppAccount> roots;
    for (const auto& store : stores) {
        auto root = std::make_shared<NSWhatsAppAccount>();
        root->sRoot = store->sFolder;
        root->sDBFile = store->sStoreFile;
        root->AccountIndex = store->nIndex;
        // Copied rather than moved, as every account shares the same lookup.
        root->Resources = resources;
        roots.push_back(std::move(root));
    }
    m_accounts.Reset(std::move(roots));
}

Delivered<NSWhatsAppAccount> WhatsAppTree::Deliver(ScanNodeList<WaChatNode>* list, const PausePoint& pause,
                                                   const ChatProgressFn& progress) {
    if (!list || m_accounts.Empty()) return m_accounts.Publish(CopyAccount);
    NSWhatsAppAccount& account = m_accounts.Working(0);
    // Taken before any chat is unlinked, so progress reports against a fixed total.
    const int chatCount = list->nCount();
    int chatNo = 0;
    for (WaChatNode* chat = list->pHead(); chat;) {
        ++chatNo;
        if (pause) pause();
        // The unsigned cast rejects negative types along with those above 2: -1 becomes
        // 4294967295. A chat turned away here is unlinked without its messages being looked at.
        if (uint32_t(chat->eType) <= 2) {
            auto group = std::make_shared<NSWhatsAppChatGroup>();
            group->bDelete = chat->bDelete != 0;
            group->bFilter = chat->bFilter != 0;
            group->eType = chat->eType;
            group->nChatID = chat->nChatID;
            group->sNumber = chat->sNumber;
            group->sNickname = chat->sNickname;
            const int messageCount = chat->MessageList.nCount();
            int messageNo = 0;
            for (WaMessageNode* message = chat->MessageList.pHead(); message;) {
                ++messageNo;
                if (progress) progress(chatNo, chatCount, messageNo, messageCount);
                if (IsDeliveredKind(message->eType)) {
                    auto model = MessageModel(account, *message);
                    // Overwritten by each delivered message, so the group ends with the time of
                    // the last one in list order. It must be read before the model is moved away.
                    group->DateTime = model->DateTime;
                    group->AddChatModel(std::move(model));
                }
                message = UnlinkWaMessage(chat->MessageList, message);
            }
            // Added only once filled, because published copies share the group. One left with no
            // delivered message is discarded.
            if (group->ChatModelNum() > 0) {
                account.AddChatGroup(std::move(group));
                m_accounts.Touch(&account);
            }
        }
        chat = UnlinkWaChat(*list, chat);
    }
    return m_accounts.Publish(CopyAccount);
}
