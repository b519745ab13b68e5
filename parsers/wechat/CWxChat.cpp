/*
 * Drives the reading of one older-store account. The main database comes first, and nothing else
 * runs if it fails to open; the other readers then share its engine, session reader and account
 * index. Merging comes last, after all of them have run.
 */
#include "CWxChat.h"

#include "CScanManager.h"
#include "CWxBrandMsgChat.h"
#include "CWxFtsChat.h"
#include "CWxMigrationChat.h"
#include "WxChatMerge.h"

CWxChat::CWxChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex)
    : CWxChatTableReader(engine, session, nAccountIndex) {}

bool CWxChat::Run() {
    if (Stopped()) return false;
    const WxAccountRecord* account = Engine()->FindWxAccount(AccountIndex());
    if (!account || !OpenStore(account->sMainDb)) return false;
    const auto stores = static_cast<int32_t>(account->lstMessageDbs.size());
    SetStepCount((stores > 0 ? 7 * stores + 17 : 14) + (account->sBrandDb.empty() ? 0 : 10));
    ReadStore();
    // A stop skips the readers still to come, but Merge is still called and Run returns true.
    if (stores > 0 && !IsStopped()) CWxMigrationChat(Engine(), Session(), AccountIndex()).Run();
    if (!account->sBrandDb.empty() && !IsStopped()) CWxBrandMsgChat(Engine(), Session(), AccountIndex()).Run();
    if (!account->sFtsDb.empty() && !IsStopped()) CWxFtsChat(Engine(), Session(), AccountIndex()).Run();
    SetStepCount(3);
    Merge();
    return true;
}

void CWxChat::Merge() {
    WxChatMerge merge(*Engine(), AccountIndex());
    if (Session()) merge.MergeSessions(*Session(), true);
    AddFinishedSteps(1);
    merge.MergeUnknownChats();
    AddFinishedSteps(2);
}
