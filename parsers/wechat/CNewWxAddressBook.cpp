// CNewWxAddressBook: the run, the Friend table, publishing into the contact list and the chat
// record files. The blob readers are in CNewWxAddressBookBlobs.cpp.
#include "CNewWxAddressBook.h"

#include "ChatRecordContact.h"
#include "ChatRecordFile.h"
#include "CScanManager.h"
#include "BackupFileAccess.h"
#include "RawFile.h"
#include "TextHelpers.h"
#include "WxAccountRecord.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::string_view kOpenImMarker = "@openim";

bool IsDeletedFriendType(int32_t type) { return type == 4 || type == 6 || type == 8; }

// Replaces a text by one found in a chat record unless that would put a "wxid_" name over a
// real one.
void TakeFoundName(std::string& present, const std::string& found) {
    // A found "Ann" replaces "wxid_a", but a found "wxid_a" does not replace "Ann". Between two
    // real names the found one wins.
    if (found.empty() || found == present) return;
    if (present.find("wxid_") != std::string::npos || found.find("wxid_") == std::string::npos) present = found;
}

}  // namespace

CNewWxAddressBook::CNewWxAddressBook(CScanManager* engine, int32_t nAccountIndex)
    : WxAddressBookBase(engine, nAccountIndex) {}

// The Friend table is published before any chat record is carved. FileCarvedContact needs the live
// contacts in the list to leave them alone; carved first, a friend would be listed as deleted and
// CopyFriend would then skip its table record.
bool CNewWxAddressBook::Run() {
    const WxAccountRecord* account = OpenAccount();
    if (!account) return false;
    SetStepCount(int32_t(std::min<size_t>(account->lstLsmFiles.size() + 3, INT32_MAX)));
    ReadFriendTable();
    AddFinishedSteps(1);
    PublishFriends();
    for (const std::string& location : account->lstLsmFiles) {
        if (Stopped()) break;
        // The result is not looked at: a file that cannot be carved still counts as a finished
        // step and the next one is tried.
        CarveChatRecordFile(Engine()->BackupFilePath(location));
        AddFinishedSteps(1);
    }
    TellCutMemberLists();
    return true;
}

bool CNewWxAddressBook::ReadFriendTable() {
    if (Stopped() || !pDb) return false;
    return ReadLiveTable(pDb.get(), "Friend", "", kContactFriendQuery, [this](const LiveRow& row) {
        const auto type = row.Integer32("type");
        const auto userName = row.Text("userName");
        // The user name is the key for every later lookup, so a row without one, or without a
        // type, is skipped.
        if (!type || !userName || userName->empty()) return;
        auto record = std::make_unique<WxFriendRecord>();
        record->sUserName = *userName;
        // Bit 0 of the type picks the second argument: type 5 passes 0, type 4 passes 3.
        record->eType = WxUserNameKind(*userName, (*type & 1) ? 0 : 3);
        auto blob = [&row](std::string_view column) { return NonEmptyBlob(row, column); };
        if (const auto b = blob("dbContactRemark")) ParseRemark(AsBytes(*b), *record);
        if (const auto b = blob("dbContactHeadImage")) ParseHeadImage(AsBytes(*b), *record);
        if (const auto b = blob("dbContactProfile")) ParseProfile(AsBytes(*b), *record);
        if (const auto b = blob("dbContactSocial")) ParseSocial(AsBytes(*b), *record);
        // The kind must be set by now; members are read only for kind 2, the same kind for which
        // CopyFriend links them.
        if (record->eType == 2) {
            if (const auto b = blob("dbContactChatRoom")) ParseChatRoom(AsBytes(*b), *record);
        }
        record->bDelete = IsDeletedFriendType(*type) ? 1 : 0;
        // Kind 0 records end up ahead of the others, in reverse row order because each goes to the
        // head; the rest keep row order.
        if (record->eType == 0) lstFriends.PushFront(std::move(record));
        else lstFriends.PushBack(std::move(record));
    });
}

void CNewWxAddressBook::CopyFriend(const WxFriendRecord& record, const WxFriendIndex& index) {
    CScanManager& engine = *Engine();
    // A friend may already be listed because an earlier group pulled it in as a member. Returning
    // here keeps one node per user name and account.
    if (engine.FindWxContact(record.sUserName, nAccountIndex)) return;
    auto& contacts = engine.WxContactLists[nAccountIndex];
    auto node = NewContactFromFriend(record, nAccountIndex);
    // Deleted contacts go to the head, except those with the "@openim" marker, which join the live
    // ones at the tail.
    const bool atHead = node->bDelete && node->sUserName.find(kOpenImMarker) == std::string::npos;
    WxContactNode* contact = atHead ? contacts.PushFront(std::move(node)) : contacts.PushBack(std::move(node));
    if (record.eType != 2) return;
    for (const std::string_view name : record.MemberNames.Names()) {
        WxContactNode* member = nullptr;
        // A member with a Friend record gets a full contact made from it, even if its own turn has
        // not come yet. A name without a record is added by name alone, as kind 3.
        if (const WxFriendRecord* known = index.FindFriend(name)) {
            member = engine.FindWxContact(name, nAccountIndex);
            if (!member) member = contacts.PushFront(NewContactFromFriend(*known, nAccountIndex));
        } else {
            member = engine.AddWxContact(3, name, nAccountIndex);
        }
        if (!member) continue;
        contact->MemberList.EmplaceBack()->pMember = member;
    }
}

bool CNewWxAddressBook::CarveChatRecordFile(const std::string& path) {
    if (Stopped() || path.empty()) return false;
    RawFile file;
    if (OpenBackupFile(file, path, BackupFolderOf(path))) return false;
    ChatRecordImage image(file);  // read a window at a time: the file may be of any size
    // Progress counts KiB so that files past 2 GiB stay within the counters.
    nProgressPos = 0;
    // The added 1 keeps the total above zero for files under 1 KiB; 5000 bytes give 4 + 1 = 5. The
    // cap is applied before narrowing to 32 bits.
    nProgressTotal = int32_t(std::min<uint64_t>(image.Size() / 1024 + 1, INT32_MAX));
    CarveChatRecordContacts(
        image, CurrentUnixTime(), Engine()->StopFlag(), [this](ChatRecordContact& found) { FileCarvedContact(found); },
        [this](size_t consumed) { SetProgress(2, int32_t(std::min<size_t>(consumed / 1024, INT32_MAX))); });
    return true;
}

// Handles one contact found in a chat record: it either completes a contact already listed as
// deleted or adds a new one. Members are linked only for a new contact of kind 2.
void CNewWxAddressBook::FileCarvedContact(ChatRecordContact& found) {
    CScanManager& engine = *Engine();
    if (WxContactNode* known = engine.FindWxContact(found.sUserName, nAccountIndex)) {
        if (known->bDelete != 1) return;  // a live contact is never changed by a chat record
        TakeFoundName(known->sNickName, found.sNickName);
        TakeFoundName(known->sWxId, found.sWxId);
        // The image address and signature only fill gaps, so the first value found stays, whereas
        // the names above can be replaced by later finds.
        if (known->sHeadImageUrl.empty()) known->sHeadImageUrl = found.sHeadImageUrl;
        if (known->sSignature.empty()) known->sSignature = found.sSignature;
        return;
    }
    auto node = std::make_unique<WxContactNode>();
    // A contact known only from a chat record counts as deleted, which also lets later finds of
    // the same user name complete it through the branch above.
    node->bDelete = 1;
    node->eType = found.eType;
    node->nAccountIndex = nAccountIndex;
    node->sUserName = found.sUserName;
    node->sWxId = std::move(found.sWxId);
    node->sNickName = std::move(found.sNickName);
    node->sHeadImageUrl = std::move(found.sHeadImageUrl);
    node->sSignature = std::move(found.sSignature);
    auto& contacts = engine.WxContactLists[nAccountIndex];
    // The marker is tested before either branch moves the node away. The order is the one
    // CopyFriend uses: deleted contacts at the head, "@openim" ones at the tail.
    WxContactNode* contact = node->sUserName.find(kOpenImMarker) != std::string::npos
                                 ? contacts.PushBack(std::move(node))
                                 : contacts.PushFront(std::move(node));
    if (contact->eType != 2 || found.sMembers.empty()) return;
    WxMemberList members;
    members.Add(found.sMembers);
    CountCutMembers(members);
    for (const std::string_view name : members.Names()) {
        WxContactNode* member = engine.FindWxContact(name, nAccountIndex);
        // Members already listed are linked as they are, and only unknown names are added, so a
        // person in several groups shares one contact node.
        if (!member) member = engine.AddWxContact(3, name, nAccountIndex);
        if (member) contact->MemberList.EmplaceBack()->pMember = member;
    }
}
