// CWxAddressBook: the run, the live reads of both databases and publishing into the contact
// list. The carver operations and the blob and XML readers are in CWxAddressBookCarve.cpp.
#include "CWxAddressBook.h"

#include "CNewWxAddressBook.h"
#include "CScanManager.h"
#include "SqlHelpers.h"
#include "WxAccountRecord.h"
#include "WxDatabasePath.h"

namespace {

constexpr std::string_view kMmFriendQuery = "select Type,UsrName,NickName from %T";
constexpr std::string_view kMmFriendExtQuery = "select UsrName,ConRemark,ConStrRes2,ConChatRoomMem from %T";

}  // namespace

CWxAddressBook::CWxAddressBook(CScanManager* engine, int32_t nAccountIndex)
    : WxAddressBookBase(engine, nAccountIndex) {}

// The reads build on one another: Friend_Ext completes the records made from Friend, and the
// contact database adds its own around them. Publishing comes last, when the list is whole,
// because CopyFriend keeps the first record it gets for a name and ignores later ones.
bool CWxAddressBook::Run() {
    const WxAccountRecord* account = OpenAccount();
    if (!account) return false;
    m_names.insert(account->sUserName);

    // Three live reads and the two steps inside CarveFriends make five; publishing then starts a
    // count of its own.
    SetStepCount(5);
    ReadMmFriends();
    AddFinishedSteps(1);
    ReadMmFriendExt();
    AddFinishedSteps(1);
    ReadContactFriends();
    AddFinishedSteps(1);
    CarveFriends();
    SetStepCount(3);
    PublishFriends();
    TellCutMemberLists();
    return true;
}

// Takes over the record and returns the list's pointer to it. The name must be noted first, since
// the record is moved away on the next line.
WxFriendRecord* CWxAddressBook::Append(std::unique_ptr<WxFriendRecord> record, bool atHead) {
    m_names.insert(record->sUserName);
    return atHead ? lstFriends.PushFront(std::move(record)) : lstFriends.PushBack(std::move(record));
}

// Opened anew by each reader and closed when its handle goes out of scope; pDb is not touched and
// stays on the contact database. Callers must test for the empty result, which also stands for an
// unknown account.
CCommonInterFace::CheckedDatabase CWxAddressBook::OpenMainStore() {
    const WxAccountRecord* account = Engine()->FindWxAccount(nAccountIndex);
    const std::string path = account ? WxDatabasePath(*Engine(), account->sMainDb) : std::string();
    return path.empty() ? CheckedDatabase{} : OpenCheckedDatabase(path);
}

void CWxAddressBook::ReadMmFriends() {
    if (Stopped()) return;
    const CheckedDatabase mm = OpenMainStore();
    if (!mm) return;
    ReadLiveTable(mm.get(), "Friend", "", kMmFriendQuery, [this](const LiveRow& row) {
        const auto type = row.Integer32("Type");
        const auto userName = row.Text("UsrName");
        if (!type || !userName || userName->empty()) return;
        auto record = std::make_unique<WxFriendRecord>();
        record->sUserName = *userName;
        // A kind told by the name itself wins. With -1 as the fallback, Type decides just for the
        // names that tell nothing, so a group with an even Type is not marked deleted here. For a
        // plain name, Type 3 gives kind 0, Type 4 gives kind 3, and Type 2 gives kind 0 with
        // bDelete set.
        record->eType = WxUserNameKind(*userName, -1);
        if (record->eType < 0) {
            // Odd: a friend; 4: another person; other even types: a friend no longer.
            record->eType = (*type & 1) ? 0 : *type == 4 ? 3 : 0;
            record->bDelete = (*type & 1) == 0 && *type != 4;
        }
        if (auto nick = row.Text("NickName")) record->sNickName = std::move(*nick);
        Append(std::move(record), false);
    });
}

// Joins Friend_Ext to the records by user name through a map, not by searching the list for each
// row. It must run after ReadMmFriends, or every row would start a record of its own. Where a name
// occurs twice in the list, the first record is completed.
void CWxAddressBook::ReadMmFriendExt() {
    if (Stopped()) return;
    const CheckedDatabase mm = OpenMainStore();
    if (!mm) return;
    std::unordered_map<std::string, WxFriendRecord*> first;
    for (WxFriendRecord& r : lstFriends) first.try_emplace(r.sUserName, &r);
    ReadLiveTable(mm.get(), "Friend_Ext", "", kMmFriendExtQuery, [&](const LiveRow& row) {
        const auto userName = row.Text("UsrName");
        if (!userName || userName->empty()) return;
        // A name not seen before gets a null entry, filled through this reference below, so a
        // second row of the same name completes the record that the first one added.
        WxFriendRecord*& record = first[*userName];
        if (!record) {
            auto added = std::make_unique<WxFriendRecord>();
            added->sUserName = *userName;
            added->eType = WxUserNameKind(*userName, 0);
            record = Append(std::move(added), false);
        }
        // An empty remark still replaces the earlier one, whereas empty XML and an empty member
        // list are passed over.
        if (auto remark = row.Text("ConRemark")) record->sRemarkName = std::move(*remark);
        if (auto xml = row.Text("ConStrRes2"); xml && !xml->empty()) ParseExtInfo(*xml, *record);
        if (auto members = row.Text("ConChatRoomMem"); members && !members->empty()) record->MemberNames.Add(*members);
    });
}

// Does not look for a record of the same name from MM.sqlite: a contact in both databases has two
// records, and their places in the list matter, as CopyFriend accepts one per name.
void CWxAddressBook::ReadContactFriends() {
    if (Stopped() || !pDb) return;
    ReadLiveTable(pDb.get(), "Friend", "", kContactFriendQuery, [this](const LiveRow& row) {
        const auto type = row.Integer32("type");
        const auto userName = row.Text("userName");
        if (!type || !userName || userName->empty()) return;
        auto record = std::make_unique<WxFriendRecord>();
        record->sUserName = *userName;
        record->eType = WxUserNameKind(*userName, (*type & 1) ? 0 : 3);
        const auto remark = NonEmptyBlob(row, "dbContactRemark"), head = NonEmptyBlob(row, "dbContactHeadImage"),
                   profile = NonEmptyBlob(row, "dbContactProfile"), social = NonEmptyBlob(row, "dbContactSocial"),
                   chatRoom = NonEmptyBlob(row, "dbContactChatRoom");
        // A null pointer means that the column is missing or empty. The others point into the
        // optionals above, so they hold for this call only.
        ReadBlobs(*record, remark ? &*remark : nullptr, head ? &*head : nullptr, profile ? &*profile : nullptr,
                  social ? &*social : nullptr, chatRoom ? &*chatRoom : nullptr);
        // Kind 0 goes ahead of the records from MM.sqlite, other kinds behind them. Pushing to the
        // front also reverses the rows: friends a, b, c end up as c, b, a.
        const bool atHead = record->eType == 0;
        Append(std::move(record), atHead);
    });
}

// The live cells are mapped before the scan of Friend starts. These are the last two of the five
// steps set in Run; a stop beforehand leaves them uncounted.
void CWxAddressBook::CarveFriends() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    ScanTable("Friend");
    AddFinishedSteps(1);
}

void CWxAddressBook::CopyFriend(const WxFriendRecord& record, const WxFriendIndex& index) {
    CScanManager& engine = *Engine();
    if (engine.FindWxContact(record.sUserName, nAccountIndex)) return;  // the first record of a name wins
    auto& contacts = engine.WxContactLists[nAccountIndex];
    auto node = NewContactFromFriend(record, nAccountIndex);
    // Deleted contacts gather at the head, latest first, and live ones at the tail in order: live
    // a, deleted b, deleted c give c, b, a.
    WxContactNode* contact = node->bDelete ? contacts.PushFront(std::move(node)) : contacts.PushBack(std::move(node));
    if (record.eType != 2) return;
    for (const std::string_view name : record.MemberNames.Names()) {
        WxContactNode* member = nullptr;
        // A person in three groups gets three such copies, each with the deletion mark of the
        // person's own record, not the group's.
        if (const WxFriendRecord* known = index.FindFriend(name)) {
            // A member's own copy, outside the contact list: the engine's member list keeps it.
            member = engine.WxMemberContactList.PushBack(NewContactFromFriend(*known, nAccountIndex));
        } else if ((member = engine.AddWxContact(3, name, nAccountIndex))) {
            // With no record of its own, the member takes the group's state: named by a deleted
            // group, it counts as deleted.
            member->bDelete = record.bDelete;
        }
        // The member list just points to the contact; a name that yielded none is left out, so no
        // entry holds a null pMember.
        if (member) contact->MemberList.EmplaceBack()->pMember = member;
    }
}
