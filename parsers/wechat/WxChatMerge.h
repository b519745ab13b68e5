// WxChatMerge: how messages from a second source join one WeChat account's conversation list,
// shared by every chat reader (older and newer store):
//   - IsDuplicateWxMessage: whether a conversation already holds a message (same time and,
//     by kind, same content);
//   - the placement rules: a carved or side-source message goes after every message of an
//     earlier or equal time (InsertAfterSameTime) or after the earlier ones (InsertBeforeSameTime);
//     a conversation made for it goes to the head of the account's list, one for live rows to
//     the tail;
//   - MergeSessionMessage: a session file's last message, filed unless a duplicate is there;
//   - MergeUnknownChats: conversations with a placeholder partner moved into the conversation
//     that shares a message with them.
// Usage (a chat reader, after all its sources): WxChatMerge merge(engine, account);
//   merge.MergeSessions(session, consume); merge.MergeUnknownChats();
// Borrows the engine's lists. Scan worker only.
#pragma once

#include "CWxSession.h"
#include "ScanNodes.h"
#include "WxMessageBuilder.h"
#include "WxSessionRecord.h"

#include <cstdint>
#include <memory>

// True when the conversation already holds m (only messages of m's time are compared; the
// first match decides). A deleted text of the same time starting with "微信红包" takes the kind
// of a red-packet m.
bool IsDuplicateWxMessage(const WxMessageNode& m, WxChatNode& chat);
// Whether s (already filed) makes m a duplicate: the same time and, by m's kind, the same
// content. A deleted text starting with "微信红包" takes the kind of a red-packet m.
bool IsSameWxMessage(const WxMessageNode& m, WxMessageNode& s);
// The message of the conversation that makes m a duplicate, or null.
WxMessageNode* FindDuplicateWxMessage(const WxMessageNode& m, WxChatNode& chat);

// Inserts m after every message of an earlier or equal time (before the first later one).
void InsertAfterSameTime(WxChatNode& chat, std::unique_ptr<WxMessageNode> m);
// Inserts m after the messages of an earlier time (before those of its own time).
void InsertBeforeSameTime(WxChatNode& chat, std::unique_ptr<WxMessageNode> m);

class WxChatMerge {
public:
    WxChatMerge(CScanManager& engine, int32_t nAccountIndex);

    // Builds the record's message; unless a conversation of its partner holds it already, appends
    // it to the last conversation of that partner, or to a new one at the head of the list.
    void MergeSessionMessage(const WxSessionRecord& record);
    // For each conversation whose partner is a placeholder, in list order: moves its messages
    // into the first conversation with a known partner that holds a matching message.
    void MergeUnknownChats();
    // Every remaining record of the session reader, in file order; with `consume` each record is
    // freed once merged (the last reader of the account does so), else it stays for later readers.
    void MergeSessions(CWxSession& session, bool consume);

    ScanNodeList<WxChatNode>& Chats() const;

private:
    struct TargetIndex;
    void MergeUnknownChat(WxChatNode& unknown, TargetIndex& index);

    CScanManager& m_engine;
    int32_t m_accountIndex;
    WxMessageBuilder m_builder;
};
