/*
 * Files the chats of a scan list as account, conversation and message records. Reset must run
 * first, as it makes the roots that Deliver looks up by each contact's account index. Deliver keys
 * a conversation by the partner's user name, so a later chat with the same partner grows the
 * conversation already there. Records are built in the working tree of m_accounts, and callers get
 * clones made through CopyAccount.
 */
#include "WxChatsTree.h"

#include "EngineLog.h"
#include "LocalizedText.h"
#include "TextHelpers.h"
#include "WxDisplayName.h"

#include <map>

namespace {

// The name a contact is shown by, as in the contact views; empty when it has none. A
// placeholder's remark ("未知" and a number) is the engine's own label, not a name.
std::string_view ShownName(const WxContactNode& contact) {
    const bool placeholder = contact.eType == kWxContactPlaceholder;
    const std::string_view remark = placeholder ? std::string_view() : std::string_view(contact.sRemarkName);
    return WxDisplayName(contact.sNickName, remark, contact.sWxId, contact.sUserName);
}

// A group chat, or a partner whose user name names one.
bool IsChatRoom(const WxContactNode& contact) {
    // The user name is tested as well as the type, so a contact of another type still counts as a
    // chat room when "@chatroom" stands anywhere in its user name.
    return contact.eType == kWxContactGroup || contact.sUserName.find("@chatroom") != std::string::npos;
}

// A chat room's nickname, else the localised "Qun" and the next number; any other partner's
// shown name (a placeholder, which has none, is numbered too).
std::string ConversationTitle(const WxContactNode& contact, int& unnamed) {
    const std::string_view name =
        IsChatRoom(contact) ? std::string_view(contact.sNickName) : ShownName(contact);
    if (!name.empty()) return std::string(name);
    // The counter moves only when a number is used: starting from 1, two untitled partners get the
    // localised text followed by 1 and 2.
    return LocalizedText("Qun") + std::to_string(unnamed++);
}

std::shared_ptr<NSWxChatGroup> NewConversation(const NSWxChatAccount& account, const WxContactNode& contact,
                                               int& unnamed) {
    auto group = std::make_shared<NSWxChatGroup>();
    group->WxNicek = account.sWxNicek;
    group->FrinedWxNicek = ConversationTitle(contact, unnamed);
    group->FriendWxId = contact.sWxId;
    group->FriendBody = contact.sSignature;
    group->FriendWxName = contact.sWxId;
    group->FriendAddress = contact.sAddress;
    group->FriendPhone = contact.sPhone;
    group->FrinedAccountImageUrl = contact.sHeadImageUrl;
    group->WxImageUrl = account.HeadImageUrl;
    group->bDelete = contact.bDelete != 0;
    group->bFriend = contact.eType == 0;
    return group;
}

// Writes to the group as well as building the model: a deleted message marks the whole
// conversation deleted, and each message overwrites group.Time. The message handled last therefore
// sets that time, even if an earlier one has a later time.
std::shared_ptr<NSWxChatModel> MessageModel(const NSWxChatAccount& account, NSWxChatGroup& group,
                                            const WxMessageNode& message) {
    auto model = std::make_shared<NSWxChatModel>();
    model->eType = message.eType;
    model->bFromMe = message.bFromMe != 0;
    model->sRoot = account.sRoot;
    model->Resources = account.Resources;
    model->bDelete = message.bDelete == 1;
    if (model->bDelete) group.bDelete = true;
    model->Content = message.sContent;
    // The owner's name and picture come from the group, which got them from the account in
    // NewConversation. A received message without a sender node keeps the model's default name and
    // picture.
    if (message.bFromMe == 1) {
        model->csNicek = group.WxNicek;
        model->WxHeadImageUrl = group.WxImageUrl;
    } else if (const WxContactNode* sender = message.pSender) {
        const std::string_view name = ShownName(*sender);
        model->csNicek = name.empty() ? LocalizedText("未知") : std::string(name);
        model->WxHeadImageUrl = sender->sHeadImageUrl;
    }
    model->lTime = message.lTime;
    group.Time = FormatLocalTime(message.lTime, NSWxChatGroup::kTimeFormat);
    return model;
}

std::shared_ptr<NSWxChatAccount> CopyAccount(const NSWxChatAccount& account) {
    auto copy = std::make_shared<NSWxChatAccount>(account);
    // Copying the account copies only the pointers to its conversations, and a later Deliver may
    // still append to those, so each one is cloned too. No entry may be null.
    for (auto& entry : copy->WXChatFriendList) entry.second = std::make_shared<NSWxChatGroup>(*entry.second);
    return copy;
}

}  // namespace

void WxChatsTree::Reset(const WxAccountList& accounts, std::shared_ptr<const IResourceLookup> resources) {
    RecordList<NSWxChatAccount> roots;
    for (const auto& record : accounts) {
        auto root = std::make_shared<NSWxChatAccount>();
        root->sWxID = record->sWxId;
        root->sWxNicek = record->sNickName;
        root->HeadImageUrl = record->sHeadUrl;
        root->sRoot = record->sFolder;
        root->AccountIndex = record->nIndex;
        root->Resources = resources;
        roots.push_back(std::move(root));
    }
    m_accounts.Reset(std::move(roots));
}

Delivered<NSWxChatAccount> WxChatsTree::Deliver(ScanNodeList<WxChatNode>* list, const PausePoint& pause,
                                                const ChatProgressFn& progress) {
    // The accounts are published even without a list, so the caller still gets the roots and what
    // earlier calls added.
    if (!list) return m_accounts.Publish(CopyAccount);
    // Taken before the loop starts to unlink chats, so the total given to progress stays the same.
    const int chatCount = list->nCount();
    int chatNo = 0;
    int unnamed = 1;
    // Partners without a user name are told apart by their contact node.
    std::map<const WxContactNode*, std::string> unnamedKeys;
    for (WxChatNode* chat = list->pHead(); chat;) {
        ++chatNo;
        if (pause) pause();
        const WxContactNode* contact = chat->pContact;
        NSWxChatAccount* account = contact ? m_accounts.FindByIndex(contact->nAccountIndex) : nullptr;
        if (!account) {
            EngineLog("找不到微信用户信息!!!");
            // This chat stays in the list, so the loop has to step on by itself; for a delivered
            // chat UnlinkWxChat gives the next one.
            chat = chat->pNext();
            continue;
        }
        std::string key = contact->sUserName;
        if (key.empty()) {
            auto [it, made] = unnamedKeys.try_emplace(contact, "");
            // The map already holds the new entry when its size is read, so the first such contact
            // gets number 1. The leading control byte keeps these keys apart from ordinary user
            // names.
            if (made) it->second = "\x01unnamed-" + std::to_string(unnamedKeys.size());
            key = it->second;
        }
        std::shared_ptr<NSWxChatGroup> group = account->GetWXCharFriendobj(key);
        if (!group) {
            group = NewConversation(*account, *contact, unnamed);
            account->AddWXChatFriendObj(group, key);
        }
        const int messageCount = chat->MessageList.nCount();
        int messageNo = 0;
        for (const WxMessageNode& message : chat->MessageList) {
            ++messageNo;
            if (progress) progress(chatNo, chatCount, messageNo, messageCount);
            group->AddWXSMSContent(MessageModel(*account, *group, message));
        }
        m_accounts.Touch(account);
        // The node is gone after this call, so everything needed from the chat must be read before
        // it.
        chat = UnlinkWxChat(*list, chat);
    }
    return m_accounts.Publish(CopyAccount);
}
