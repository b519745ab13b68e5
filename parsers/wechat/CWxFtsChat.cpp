/*
 * Adds the messages of a full-text index to an account's conversations as deleted ones. Run loads
 * the user entries and the list of deleted ids first, because the later passes look up partners
 * and the live pass checks that list. The live pass remembers the rows it reads, so that carving,
 * which comes last, drops copies of them. Both passes ask the session reader for a record of the
 * same time and text, which can replace a placeholder partner and name the sender. They check and
 * insert messages through one time index per conversation.
 */
#include "CWxFtsChat.h"

#include "CScanManager.h"
#include "CWxFtsUser.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "RowKey.h"
#include "ScanCategory.h"
#include "TextHelpers.h"
#include "WxChatMerge.h"
#include "WxDatabasePath.h"
#include "WxMessageContent.h"

namespace {

constexpr int kIndexTables = 10;
std::string IndexTable(int i) { return "fts_message_table_" + std::to_string(i) + "_content"; }

// The two column layouts of the index tables: user id, local id, time, text.
struct IndexLayout {
    const char* user;
    const char* time;
    const char* text;
};
// The position in this array is also the query number in ReadIndexTables, so the two must keep the
// same order. The local id is c1MesLocalID in both layouts and therefore has no member.
constexpr IndexLayout kLayouts[] = {{"c0usernameid", "c2CreateTime", "c3Message"},
                                    {"c5usernameid", "c0CreateTime", "c2Message"}};

// Sorting by user and then time brings the rows of one user together, which lets ReadIndexTables
// look up the partner and conversation once per run of rows.
std::string LayoutSql(const IndexLayout& l) {
    return std::string("select ") + l.user + ",c1MesLocalID," + l.time + "," + l.text + " from %T ORDER BY " + l.user +
           "," + l.time + " ASC";
}

}  // namespace

CWxFtsChat::CWxFtsChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex)
    : PhoneParserBase(engine, ToMask(ScanCategory::WxSms)), m_session(session), m_accountIndex(nAccountIndex) {
    if (const WxAccountRecord* account = engine->FindWxAccount(nAccountIndex)) m_ownerName = account->sWxId;
}

// Defined here because the header only forward-declares CWxFtsUser, and the unique_ptr needs the
// full type to destroy it.
CWxFtsChat::~CWxFtsChat() = default;

bool CWxFtsChat::Run() {
    if (Stopped()) return false;
    const WxAccountRecord* account = Engine()->FindWxAccount(m_accountIndex);
    if (!account || account->sFtsDb.empty()) return false;
    const std::string path = WxDatabasePath(*Engine(), account->sFtsDb);
    if (path.empty() || !OpenDatabase(path, false)) return false;
    m_users = std::make_unique<CWxFtsUser>(Engine(), m_accountIndex);
    // The result is not checked: without a readable user table, FindOrAddUser can still make a
    // placeholder for an id it is asked for.
    m_users->Run(path);
    AddFinishedSteps(1);
    ReadDeletedList();
    AddFinishedSteps(1);
    ReadIndexTables();
    AddFinishedSteps(1);
    BuildLiveCellMap();
    AddFinishedSteps(1);
    ScanTable(IndexTable(0));
    AddFinishedSteps(1);
    m_users.reset();
    return true;
}

void CWxFtsChat::ReadDeletedList() {
    ReadLiveTable(pDb.get(), "fts_msg_delete_table", "", "select userNameId,localId from %T ORDER BY userNameId ASC",
                  [this](const LiveRow& row) {
                      const auto user = row.Integer32("userNameId");
                      const auto local = row.Integer32("localId");
                      if (user && local && *user != 0 && *local != 0) m_deleted.insert({*user, *local});
                  });
}

// Returns true only the first time a key is seen. The text is not part of the key, so a carved row
// with the same time, user and local id counts as a repeat even if its text differs.
bool CWxFtsChat::Remember(const Entry& e) {
    return m_seen.insert(RowKey().Add(e.lTime).Add(e.nUserId).Add(e.nMesLocalID).Take()).second;
}

WxChatMessageIndex& CWxFtsChat::MessagesOf(WxChatNode& chat) {
    auto& index = m_indexes[&chat];
    if (!index) index = std::make_unique<WxChatMessageIndex>(chat);
    return *index;
}

void CWxFtsChat::Insert(WxChatNode& chat, std::unique_ptr<WxMessageNode> m) { MessagesOf(chat).InsertBeforeSameTime(std::move(m)); }

WxChatNode* CWxFtsChat::FirstChatOf(const WxContactNode* partner) {
    const auto& chats = ChatsOf(partner);
    return chats.empty() ? nullptr : chats.front();
}

WxChatNode& CWxFtsChat::NewChatAtHead(WxContactNode* partner) {
    auto made = std::make_unique<WxChatNode>();
    made->pContact = partner;
    WxChatNode* chat = Engine()->WxChatLists[m_accountIndex].PushFront(std::move(made));
    // Before the map is built nothing is recorded here, since ChatsOf will find the new
    // conversation in the engine's list; adding it now as well would list it twice.
    if (m_chatsIndexed) {
        auto& chats = m_chatsOf[partner];
        chats.insert(chats.begin(), chat);
    }
    return *chat;
}

const std::vector<WxChatNode*>& CWxFtsChat::ChatsOf(const WxContactNode* partner) {
    static const std::vector<WxChatNode*> kNone;
    if (!m_chatsIndexed) {
        for (WxChatNode& c : Engine()->WxChatLists[m_accountIndex]) m_chatsOf[c.pContact].push_back(&c);
        m_chatsIndexed = true;
    }
    const auto it = m_chatsOf.find(partner);
    return it == m_chatsOf.end() ? kNone : it->second;
}

void CWxFtsChat::ReadIndexTables() {
    // Each table in the layout it has: a first-layout table after a second-layout one is read too.
    const std::string layouts[] = {LayoutSql(kLayouts[0]), LayoutSql(kLayouts[1])};
    const std::string_view queries[] = {layouts[0], layouts[1]};
    for (int i = 0; i < kIndexTables && !IsStopped(); ++i) {
        const WxIndexUser* user = nullptr;
        WxChatNode* chat = nullptr;
        bool madeHere = false;
        bool sessionFound = false;
        ReadLiveTable(pDb.get(), IndexTable(i), "", queries, [&](const LiveRow& row, size_t query) {
            const IndexLayout* layout = &kLayouts[query];
            const auto userId = row.Integer32(layout->user);
            const auto localId = userId ? row.Integer32("c1MesLocalID") : std::nullopt;
            const auto time = localId ? row.Integer32(layout->time) : std::nullopt;
            auto text = time ? row.Text(layout->text) : std::nullopt;
            // A missing value drops the row before Remember, so a carved copy of it can still be
            // taken.
            if (!text) return;
            Entry e;
            e.eType = IsRedPacketGreeting(*text) ? wxkind::kRedPacket : wxkind::kText;
            e.nUserId = *userId;
            e.nMesLocalID = *localId;
            e.lTime = *time;
            e.sText = std::move(*text);
            const bool listedDeleted = m_deleted.count({e.nUserId, e.nMesLocalID}) > 0;
            bool add = false;
            // Same user as the row before, so chat was set together with user and is not null. In
            // a conversation that existed before this run, a message at 1000 makes a row at 1000
            // be skipped unless it is listed as deleted, while a row at 1060 is added. A
            // conversation made for this run takes every row.
            if (user && user->nId == e.nUserId) {
                e.pContact = user->pContact;
                add = madeHere || listedDeleted || !MessagesOf(*chat).HasAt(e.lTime);
            } else {
                WxIndexUser* u = m_users ? m_users->FindOrAddUser(e.nUserId) : nullptr;
                if (!u || !u->pContact) return;
                sessionFound = false;
                // A session record of the same time and text names the partner behind a
                // placeholder. Writing it into the user entry sends later rows of that id, carved
                // ones included, to the same contact.
                if (u->pContact->eType == wxcontact::kUnknown && m_session) {
                    if (const WxSessionRecord* s = m_session->FindSessionByIndexText(e.lTime, e.sText); s && s->pSessionContact) {
                        u->pContact = s->pSessionContact;
                        e.pSession = s;
                        sessionFound = true;
                    }
                }
                user = u;
                e.pContact = u->pContact;
                chat = FirstChatOf(e.pContact);
                madeHere = chat == nullptr;
                if (!chat) chat = &NewChatAtHead(e.pContact);
                add = madeHere || listedDeleted || !MessagesOf(*chat).HasAt(e.lTime);
            }
            Remember(e);
            if (!add) return;
            // Looked up only once the row is to be added, as look-ups draw on the session reader's
            // comparison budget. After a hit on the first row of a run, its other rows do without.
            if (!e.pSession && !sessionFound && m_session) e.pSession = m_session->FindSessionByIndexText(e.lTime, e.sText);
            AddIndexMessage(e, *chat);
        });
    }
}

// A sender is set only when a session record supplies one. A red packet gets no text here, so
// AddCarvedIndexMessage has to compare red packets by kind alone.
std::unique_ptr<WxMessageNode> CWxFtsChat::BuildIndexMessage(const Entry& e) const {
    auto m = std::make_unique<WxMessageNode>();
    m->bDelete = 1;
    m->nAccountIndex = m_accountIndex;
    m->lTime = e.lTime;
    m->eType = e.eType;
    if (e.pSession && e.pSession->pUserContact) {
        m->pSender = e.pSession->pUserContact;
        m->bFromMe = !m_ownerName.empty() && m->pSender->sUserName == m_ownerName;
    }
    if (e.eType == wxkind::kText) m->sContent = e.sText;
    return m;
}

void CWxFtsChat::AddIndexMessage(const Entry& e, WxChatNode& chat) {
    if (!e.pContact) return;
    Insert(chat, BuildIndexMessage(e));
}

// Takes the first layout whose four columns all exist and leaves m_roles set for it. The carving
// callbacks go by role, not by column name, and so serve both layouts.
bool CWxFtsChat::BindColumns() {
    for (const IndexLayout& l : kLayouts) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{l.user, Column::UserId}, {"c1MesLocalID", Column::LocalId}, {l.time, Column::Time},
                                  {l.text, Column::Message}},
                                 Column::Other);
        bool all = true;
        for (Column c : {Column::UserId, Column::LocalId, Column::Time, Column::Message})
            all = all && std::find(m_roles.begin(), m_roles.end(), c) != m_roles.end();
        if (all) {
            m_now = CurrentUnixTime();
            return true;
        }
    }
    return false;
}

bool CWxFtsChat::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t) {
    if (index < 0 || index >= nColumnCount) return false;
    const CarvedField f{kind, &value};
    switch (RoleAt(m_roles, index, Column::Other)) {
        case Column::Time: return kind == sqlitefmt::kKindInt32 && IsPlausibleTimeAt(f.Number(), m_now);
        case Column::Message: return f.IsBytes() && !value.bytes.empty();
        // An id must be a stored number whose low 32 bits are not zero; OnRecordRecovered keeps
        // only those 32 bits.
        case Column::UserId:
        case Column::LocalId: return kind >= sqlitefmt::kKindOne && kind <= sqlitefmt::kKindInt64 && kind != sqlitefmt::kKindNull && f.Low32() != 0;
        default: return true;
    }
}

bool CWxFtsChat::OnRecordRecovered(CarvedRecord& record, int64_t) {
    if (IsStopped()) return false;
    auto column = [&](Column role) {
        for (size_t i = 0; i < m_roles.size(); ++i)
            if (m_roles[i] == role) return FieldOf(record, static_cast<int32_t>(i));
        return CarvedField{};
    };
    auto number = [](const CarvedField& f) { return f.IsBytes() ? 0 : static_cast<int32_t>(f.Low32()); };
    Entry e;
    e.nUserId = number(column(Column::UserId));
    e.nMesLocalID = number(column(Column::LocalId));
    e.lTime = number(column(Column::Time));
    const CarvedField text = column(Column::Message);
    if (!text.HasBytes()) return false;
    if (!Remember(e)) return false;  // a live index row, or carved before
    e.sText = text.Bytes();
    e.eType = IsRedPacketGreeting(e.sText) ? wxkind::kRedPacket : wxkind::kText;
    WxIndexUser* u = m_users ? m_users->FindOrAddUser(e.nUserId) : nullptr;
    const WxSessionRecord* s = m_session ? m_session->FindSessionByIndexText(e.lTime, e.sText) : nullptr;
    // The user entry's own contact wins. Only a missing or placeholder one gives way to the
    // session's contact, which the entry then keeps for later rows; with no session match the row
    // stays with the placeholder.
    if (u && u->pContact && u->pContact->eType != wxcontact::kUnknown) {
        e.pContact = u->pContact;
    } else if (s && s->pSessionContact) {
        e.pContact = s->pSessionContact;
        if (u) u->pContact = s->pSessionContact;
    } else if (u) {
        e.pContact = u->pContact;
    }
    if (!e.pContact) return false;
    e.pSession = s;
    AddCarvedIndexMessage(e);
    return true;
}

void CWxFtsChat::AddCarvedIndexMessage(const Entry& e) {
    // The text before the first comma is enough for a repeat: in "Hello, world" the comma is at 5,
    // so a text message of the same second starting with "Hello" counts as the same.
    const size_t comma = e.sText.find(',');
    auto repeats = [&](WxChatNode& chat) {
        return MessagesOf(chat).FirstAt(e.lTime, [&](const WxMessageNode& m) {
            if (e.eType == wxkind::kRedPacket) return m.eType == wxkind::kRedPacket;
            if (m.eType == wxkind::kLink && LooseStringEqual(m.sContent, e.sText, 3)) return true;
            return m.eType == wxkind::kText &&
                   (LooseStringEqual(m.sContent, e.sText, 3) ||
                    (comma != std::string::npos && std::string_view(m.sContent).starts_with(std::string_view(e.sText).substr(0, comma))));
        }) != nullptr;
    };
    // A placeholder partner may be anyone: every conversation is looked at.
    if (e.pContact->eType == wxcontact::kUnknown) {
        for (WxChatNode& chat : Engine()->WxChatLists[m_accountIndex])
            if (repeats(chat)) return;
    } else {
        for (WxChatNode* chat : ChatsOf(e.pContact))
            if (repeats(*chat)) return;
    }
    const auto& own = ChatsOf(e.pContact);
    // Carved rows go to the partner's last conversation in list order, live rows to the first.
    WxChatNode& target = own.empty() ? NewChatAtHead(e.pContact) : *own.back();
    Insert(target, BuildIndexMessage(e));
}
