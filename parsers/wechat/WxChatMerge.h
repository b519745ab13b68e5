// WxChatMerge: how messages of a second source join a WeChat account's conversations, for every
// chat reader: the duplicate test, placement by time, session messages filed unless repeated
// (a conversation made for them goes to the head of the list), placeholder conversations moved
// into the one that shares a message. Usage, after all sources: WxChatMerge merge(engine,
// account); merge.MergeSessions(session, consume); merge.MergeUnknownChats(). Borrows the
// engine's lists. Scan worker only.
#pragma once

#include "CWxSession.h"
#include "ScanNodes.h"
#include "WxChatMessageIndex.h"
#include "WxMessageBuilder.h"
#include "WxSessionRecord.h"

#include <cstddef>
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

    // For each conversation whose partner is a placeholder, in list order: moves its messages
    // into the first conversation with a known partner that holds a matching message. A moved
    // received message takes that conversation's partner as sender (in a group: the member it
    // named, else none); the placeholder is never a sender there.
    void MergeUnknownChats();
    // Every remaining record of the session reader, in file order; with `consume` each record is
    // freed once merged (the last reader of the account does so), else it stays for later readers.
    void MergeSessions(CWxSession& session, bool consume);

    ScanNodeList<WxChatNode>& Chats() const;

private:
    struct SessionTargets;
    struct TargetIndex;
    // Builds the record's message; unless a conversation of its partner holds it already, appends
    // it to the last conversation of that partner, or to a new one at the head of the list.
    void MergeSessionMessage(const WxSessionRecord& record, SessionTargets& targets);
    void MergeUnknownChat(WxChatNode& unknown, TargetIndex& index);
    // Logs how many lookups compared only part of the messages of their time.
    void TellCutLookups(size_t cut) const;

    CScanManager& m_engine;
    int32_t m_accountIndex;
    WxMessageBuilder m_builder;
};
