/*
 * Reads an account's message databases one after the other through the base class, then runs the
 * merges once over what they added, session records before conversations with unknown partners.
 */
#include "CWxMigrationChat.h"

#include "CScanManager.h"
#include "WxChatMerge.h"

namespace {
// Steps reported in place of ReadStore for a database that does not open.
constexpr int32_t kStepsPerDatabase = 7;
}  // namespace

CWxMigrationChat::CWxMigrationChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex)
    : CWxChatTableReader(engine, session, nAccountIndex) {}

bool CWxMigrationChat::Run() {
    if (Stopped()) return false;
    const WxAccountRecord* account = Engine()->FindWxAccount(AccountIndex());
    if (!account) return false;
    bool lastOpened = true;
    for (const std::string& location : account->lstMessageDbs) {
        if (IsStopped()) break;
        lastOpened = OpenStore(location);
        if (lastOpened) ReadStore();
        else AddFinishedSteps(kStepsPerDatabase);
    }
    WxChatMerge merge(*Engine(), AccountIndex());
    if (Session()) merge.MergeSessions(*Session(), false);
    AddFinishedSteps(1);
    merge.MergeUnknownChats();
    AddFinishedSteps(2);
    return lastOpened;
}
