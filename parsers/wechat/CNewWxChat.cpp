// CNewWxChat: the run and the chat tables of the account's databases. The chat record files,
// the session messages and the filing of carved messages are in CNewWxChatRecords.cpp.
#include "CNewWxChat.h"

#include "CScanManager.h"
#include "MD5_CTX.h"
#include "ScanCategory.h"
#include "WxAccountRecord.h"
#include "WxDatabasePath.h"
#include "WxMessageContent.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace {

constexpr std::string_view kChatPrefix = "Chat_";
constexpr std::string_view kChatQuery = "select Type,MesLocalID,Des,CreateTime,Message from %T ORDER BY CreateTime";

// Progress counters are int32_t, so a larger count is capped at INT32_MAX instead of wrapping to a
// negative number.
int32_t Clamp32(size_t n) { return int32_t(std::min<size_t>(n, INT32_MAX)); }

}  // namespace

CNewWxChat::CNewWxChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex)
    : PhoneParserBase(engine, ToMask(ScanCategory::WxSms)),
      pSession(session),
      nAccountIndex(nAccountIndex),
      m_builder(*engine, nAccountIndex, WxStoreRules::Newer) {}

// Does no range check of its own: nAccountIndex must be a valid index of WxChatLists, which Run
// tests before its first call.
ScanNodeList<WxChatNode>& CNewWxChat::Chats() { return Engine()->WxChatLists[nAccountIndex]; }

// Adds at the tail of both the list and the partner's entry in m_chatsOf, so the two keep the same
// order; InsertMessage takes the entry's last element as the partner's last conversation. A
// partner with a table in two databases gets two conversations.
WxChatNode* CNewWxChat::AppendChat(WxContactNode* contact) {
    WxChatNode* chat = Chats().EmplaceBack();
    chat->pContact = contact;
    m_chatsOf[contact].push_back(chat);
    return chat;
}

bool CNewWxChat::OpenStore(const std::string& location) {
    if (Stopped() || location.empty()) return false;
    const std::string path = WxDatabasePath(*Engine(), location);
    return !path.empty() && OpenDatabase(path, false);
}

// Live tables come first, then the chat record files, then the session messages. InsertMessage
// drops a message that a conversation already holds, while ReadChatTables appends without
// comparing and without updating the time indexes, so reading a live table after the first filed
// message would let duplicates in and leave an index incomplete. A store that does not open is
// passed over, and a stop midway still returns true.
bool CNewWxChat::Run() {
    if (Stopped()) return false;
    const WxAccountRecord* account = Engine()->FindWxAccount(nAccountIndex);
    if (!account || size_t(nAccountIndex) >= Engine()->WxChatLists.size()) return false;
    // Conversations already in the account's list are indexed too, so that later messages are
    // compared with them and filed into them.
    for (WxChatNode& chat : Chats()) m_chatsOf[chat.pContact].push_back(&chat);
    SetStepCount(Clamp32(2 * account->lstMessageDbs.size() + account->lstLsmFiles.size() +
                         (account->sBrandDb.empty() ? 1 : 3)));
    if (OpenStore(account->sMainDb)) ReadMainStore();
    AddFinishedSteps(1);
    for (const std::string& location : account->lstMessageDbs) {
        if (Stopped()) break;
        if (OpenStore(location)) ReadMessageDb();
        AddFinishedSteps(1);
    }
    if (!account->sBrandDb.empty()) {
        ReadBrandStore();
        AddFinishedSteps(1);
    }
    for (const std::string& location : account->lstLsmFiles) {
        if (Stopped()) break;
        CarveChatRecordFile(Engine()->BackupFilePath(location));
        AddFinishedSteps(1);
    }
    MergeSessionMessages();
    return true;
}

std::vector<std::string> CNewWxChat::ChatTableNames() {
    std::vector<TableInfo> tables;
    ListTables(tables);
    std::vector<std::string> names;
    // The names are moved out, as the table list is local and dropped on return.
    for (TableInfo& t : tables)
        if (t.pszName.starts_with(kChatPrefix)) names.push_back(std::move(t.pszName));
    return names;
}

void CNewWxChat::ReadMainStore() {
    if (ChatTableNames().empty()) {
        // Stands in for the step that ReadMessageDb would have finished, so progress advances
        // equally with or without chat tables.
        AddFinishedSteps(1);
        return;
    }
    ReadMessageDb();
}

// A table name holds a hash that cannot be turned back into a user name, so the match runs from
// the contacts: each one's name is hashed and looked up among the tables present. Tables of
// unknown partners are thereby left out, and lstChatTables follows the order of the contact list.
bool CNewWxChat::ReadMessageDb() {
    if (Stopped()) return false;
    // The list is shared by all stores; entries left from the previous database would be read
    // against the one now open.
    lstChatTables.clear();
    const auto& contacts = Engine()->WxContactLists[nAccountIndex];
    if (contacts.Empty()) {
        AddFinishedSteps(1);
        return true;
    }
    const std::vector<std::string> names = ChatTableNames();
    const std::unordered_set<std::string> present(names.begin(), names.end());
    nProgressPos = 0;
    nProgressTotal = contacts.nCount();
    for (WxContactNode& contact : Engine()->WxContactLists[nAccountIndex]) {
        if (IsStopped()) break;
        StepProgress(2);
        std::string name = std::string(kChatPrefix) + Md5Hex(contact.sUserName);
        if (present.count(name)) lstChatTables.push_back({std::move(name), &contact});
    }
    AddFinishedSteps(1);
    return ReadChatTables(false);
}

// Matches the other way round from ReadMessageDb: the official accounts are hashed into a map
// first and the table names looked up in it, so lstChatTables follows the order of the database's
// tables. If two contacts share a user name, the first in the contact list gets the table.
bool CNewWxChat::ReadBrandStore() {
    if (Stopped() || !Engine()->FindWxAccount(nAccountIndex)) return false;
    if (!OpenStore(Engine()->FindWxAccount(nAccountIndex)->sBrandDb)) return false;
    lstChatTables.clear();
    // Only official accounts' tables are read.
    std::unordered_map<std::string, WxContactNode*> officialByTable;
    for (WxContactNode& contact : Engine()->WxContactLists[nAccountIndex])
        if (contact.eType == wxcontact::kOfficial && !contact.sUserName.empty())
            officialByTable.try_emplace(std::string(kChatPrefix) + Md5Hex(contact.sUserName), &contact);
    const std::vector<std::string> names = ChatTableNames();
    nProgressPos = 0;
    nProgressTotal = Clamp32(names.size());
    for (const std::string& name : names) {
        if (IsStopped()) break;
        StepProgress(2);
        if (const auto it = officialByTable.find(name); it != officialByTable.end()) lstChatTables.push_back({name, it->second});
    }
    AddFinishedSteps(1);
    return ReadChatTables(true);
}

// Needs lstChatTables to have been filled from the database now open in pDb. The rows of one table
// go into one conversation in the query's CreateTime order, which TimeIndexOf and InsertMessage
// rely on when they place messages by time. Returns true after a stop as well, with the tables
// read so far kept.
bool CNewWxChat::ReadChatTables(bool bBrand) {
    if (Stopped() || !pDb) return false;
    for (const ChatTableEntry& entry : lstChatTables) {
        if (IsStopped()) break;
        if (!entry.contact) continue;
        // A table that gives no row makes no conversation: its rows tell, never a count.
        WxChatNode* chat = nullptr;
        const bool news = entry.contact->sUserName.find("newsapp") != std::string::npos;
        ReadLiveTable(pDb.get(), entry.name, "", kChatQuery, [&](const LiveRow& row) {
            // Made before the columns are checked, so a table whose rows are all skipped below
            // still leaves an empty conversation.
            if (!chat) chat = AppendChat(entry.contact);
            const auto type = row.Integer32("Type"), localId = row.Integer32("MesLocalID"), des = row.Integer32("Des"),
                       time = row.Integer32("CreateTime");
            auto text = row.Text("Message");
            // Tests whether a value is there, not whether it is zero, except for the local id: a
            // row with Des 0 or an empty Message passes, one with MesLocalID 0 is skipped.
            if (!type || !localId || *localId == 0 || !des || !time || !text) return;
            WxMessageRow message;
            // Messages of the official-account store carry the deleted mark although their rows
            // are read live.
            message.bDelete = bBrand ? 1 : 0;
            message.nMesLocalID = *localId;
            message.lCreateTime = *time;
            message.nType = *type;
            message.nDes = *des;
            message.sMessage = std::move(*text);
            // For partners with "newsapp" in their user name the stored text type is not relied
            // on: the kind is guessed from the content, before the builder chooses how to read it.
            if (message.nType == wxkind::kText && news) message.nType = GuessWxMessageType(message.sMessage);
            if (auto node = m_builder.BuildMessage(message, entry.contact)) chat->MessageList.PushBack(std::move(node));
        });
    }
    return true;
}
