/*
 * Reads one account's official-account store through the inherited chat-table reader, then merges
 * in session records and conversations with unknown partners.
 */
#include "CWxBrandMsgChat.h"

#include "CScanManager.h"
#include "WxChatMerge.h"

namespace {
// An uninterrupted ReadStore finishes 7 steps and Run adds 1 and 2, which makes 10.
constexpr int32_t kBrandSteps = 10;
constexpr WxChatTableOptions kBrandOptions{true, true, true};
}  // namespace

CWxBrandMsgChat::CWxBrandMsgChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex)
    : CWxChatTableReader(engine, session, nAccountIndex, kBrandOptions) {}

bool CWxBrandMsgChat::Run() {
    if (Stopped()) return false;
    const WxAccountRecord* account = Engine()->FindWxAccount(AccountIndex());
    if (!account) return false;
    if (!OpenStore(account->sBrandDb)) {
        AddFinishedSteps(kBrandSteps);
        return false;
    }
    ReadStore();
    WxChatMerge merge(*Engine(), AccountIndex());
    if (Session()) merge.MergeSessions(*Session(), false);
    AddFinishedSteps(1);
    merge.MergeUnknownChats();
    AddFinishedSteps(2);
    return true;
}
