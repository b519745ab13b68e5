/*
 * Holds the steps that contact readers share around their own parsing: opening the account, then
 * publishing what the reader gathered in lstFriends. Opening puts the owner's record at the head
 * of lstFriends, so publishing passes the owner through CopyFriend too. Publishing also counts the
 * cut member lists, so the log line about them has to come afterwards.
 */
#include "WxAddressBookBase.h"

#include "CScanManager.h"
#include "EngineLog.h"
#include "ScanCategory.h"
#include "WxAccountRecord.h"
#include "WxDatabasePath.h"

#include <sqlite3.h>

WxAddressBookBase::WxAddressBookBase(CScanManager* engine, int32_t nAccountIndex)
    : PhoneParserBase(engine, ToMask(ScanCategory::WxAddressBook)), nAccountIndex(nAccountIndex) {}

const WxAccountRecord* WxAddressBookBase::OpenAccount() {
    if (Stopped()) return nullptr;
    const WxAccountRecord* account = Engine()->FindWxAccount(nAccountIndex);
    if (!account || account->sContactDb.empty()) return nullptr;
    const std::string path = WxDatabasePath(*Engine(), account->sContactDb);
    if (path.empty() || !OpenDatabase(path, false)) return nullptr;
    // The owner is added last, so a database that fails to open leaves the contact list and
    // lstFriends unchanged.
    if (!AddOwnerContact(*Engine(), *account, nAccountIndex, lstFriends)) return nullptr;
    return account;
}

std::optional<std::string> WxAddressBookBase::NonEmptyBlob(const LiveRow& row, std::string_view column) {
    if (row.Type(column) != SQLITE_BLOB) return std::nullopt;
    auto bytes = row.Bytes(column);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

void WxAddressBookBase::PublishFriends() {
    if (Stopped()) return;
    nProgressPos = 0;
    nProgressTotal = lstFriends.nCount();
    {
        // The index keys are views of the records' own user names, so its scope ends before the
        // loop below frees the records.
        const WxFriendIndex index(lstFriends);
        for (const WxFriendRecord& record : lstFriends) {
            if (IsStopped()) break;
            StepProgress(3);
            if (record.eType == 2) CountCutMembers(record.MemberNames);
            CopyFriend(record, index);
        }
    }
    AddFinishedSteps(1);
    nProgressPos = 0;
    // Runs even when a stop broke off the copying, so lstFriends still ends empty.
    while (lstFriends.pHead()) {
        StepProgress(3);
        lstFriends.Unlink(lstFriends.pHead());
    }
    AddFinishedSteps(1);
}

void WxAddressBookBase::TellCutMemberLists() const {
    if (m_cutMemberLists == 0) return;
    EngineLog("WeChat account " + std::to_string(nAccountIndex) + ": " + std::to_string(m_cutMemberLists) +
              " group member lists name more than " + std::to_string(WxMemberList::kMaxMembers) +
              " members, more than any group holds; the first " + std::to_string(WxMemberList::kMaxMembers) +
              " names of each are kept");
}
