// The chat-table reader's carving: one pass over the store's pages with the chat tables' shared
// schema, the plausibility test of each column, the duplicate test against the rows already
// read (MesSvrID, CreateTime) and the placement of each carved message.
#include "CWxChatTableReader.h"

#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "SqlHelpers.h"
#include "TextHelpers.h"
#include "WxChatMerge.h"
#include "WxMessageContent.h"

namespace {

// The chat tables' layout, declared as a temporary table when only dropped tables are left.
constexpr const char* kChatLayout =
    "(TableVer integer default 1, MesLocalID integer primary key autoincrement, MesSvrID integer default 0, "
    "CreateTime integer default 0, Message text, Status integer default 0, ImgStatus integer default 0, "
    "Type integer, Des integer)";

// The kinds a carved row may hold: every kind a live row is read with, system lines included.
bool IsCarvedKind(int32_t type) {
    switch (type) {
        case wxkind::kText:
        case wxkind::kPicture:
        case wxkind::kVoice:
        case wxkind::kCard:
        case wxkind::kVideo:
        case wxkind::kSticker:
        case wxkind::kLocation:
        case wxkind::kLink:
        case wxkind::kCall:
        case wxkind::kShortVideo: return true;
        default: return wxkind::IsSystem(type);
    }
}

bool IsBytesKind(uint32_t kind) { return kind == sqlitefmt::kKindBlob || kind == sqlitefmt::kKindText; }

}  // namespace

std::optional<std::string> CWxChatTableReader::CarvingTable() {
    const ChatTable* firstDropped = nullptr;
    for (const ChatTable& t : m_tables) {
        if (!t.bDropped && ReadColumns(t.info.pszName) > 0) return t.info.pszName;
        if (t.bDropped && !firstDropped) firstDropped = &t;
    }
    if (!firstDropped) return std::nullopt;
    // The name passed rule D1 and is quoted; the temporary table lives in this connection only.
    const std::string sql = "CREATE TEMP TABLE IF NOT EXISTS " + QuoteIdentifier(firstDropped->info.pszName) + kChatLayout;
    if (sqlite3_exec(pDb.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
    return firstDropped->info.pszName;
}

void CWxChatTableReader::CarveMessages() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    if (!m_tables.empty()) {
        if (const auto table = CarvingTable()) ScanTable(*table);
        PlacePendingRows();
    }
    m_firstChat.clear();
    AddFinishedSteps(1);
}

bool CWxChatTableReader::BindColumns() {
    m_roles = MapColumnRoles(lstColumns,
                             {{"Type", Column::Type},
                              {"Des", Column::Des},
                              {"CreateTime", Column::CreateTime},
                              {"Message", Column::Message},
                              {"MesLocalID", Column::MesLocalID},
                              {"MesSvrID", Column::MesSvrID},
                              {"Status", Column::Status},
                              {"ImgStatus", Column::Status}},
                             Column::Other);
    for (Column c : {Column::Type, Column::Des, Column::CreateTime, Column::Message, Column::MesLocalID, Column::MesSvrID}) {
        if (std::find(m_roles.begin(), m_roles.end(), c) == m_roles.end()) return false;
    }
    m_now = CurrentUnixTime();
    return true;
}

bool CWxChatTableReader::AcceptsKind(int32_t index, uint32_t kind) const {
    switch (RoleAt(m_roles, index, Column::Other)) {
        case Column::CreateTime: return kind == sqlitefmt::kKindInt32;
        case Column::Des:
        case Column::Type: return !IsBytesKind(kind);
        case Column::Status: return kind == sqlitefmt::kKindRowidAlias || (kind >= sqlitefmt::kKindZero && kind <= sqlitefmt::kKindReal);
        case Column::Message: return IsBytesKind(kind);
        case Column::MesSvrID: return kind == sqlitefmt::kKindZero || kind == sqlitefmt::kKindInt64;
        default: return true;
    }
}

bool CWxChatTableReader::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t) {
    if (index < 0 || index >= nColumnCount) return false;
    if (!AcceptsKind(index, kind)) return false;
    const CarvedField field{kind, &value};
    switch (RoleAt(m_roles, index, Column::Other)) {
        case Column::CreateTime: return IsPlausibleTimeAt(field.Number(), m_now);
        case Column::Des: {
            // NULL and the constants count as 0 and 1.
            const uint32_t v = kind == sqlitefmt::kKindOne ? 1 : field.Low32();
            return v <= 1;
        }
        case Column::Type: return IsCarvedKind(static_cast<int32_t>(field.Low32()));
        case Column::Message: return !value.bytes.empty();
        default: return true;
    }
}

bool CWxChatTableReader::OnRecordRecovered(CarvedRecord& record, int64_t) {
    if (IsStopped()) return false;
    auto column = [&](Column role) {
        for (size_t i = 0; i < m_roles.size(); ++i)
            if (m_roles[i] == role) return FieldOf(record, static_cast<int32_t>(i));
        return CarvedField{};
    };
    const CarvedField time = column(Column::CreateTime);
    const CarvedField svrId = column(Column::MesSvrID);
    const int64_t createTime = time.IsBytes() ? 0 : time.Number();
    const int64_t mesSvrId = svrId.IsBytes() ? 0 : svrId.Number();
    // A row of an older page version belongs to the table that held the page then; a whole row to
    // the table the page check judged its page.
    const uint32_t owner = OlderVersionOwner() ? OlderVersionOwner() : record.bWhole ? GivenCellsRoot(record.nPage) : 0;
    const ChatTable* table = owner ? FindTableByPage(owner) : nullptr;
    if (!table) table = FindTableByPage(record.nPage);
    // A whole row of an intact page comes out unless a listed row is the very same; its key stays
    // free for the rows carved after it.
    const bool whole = record.bWhole != 0;
    if (const auto seen = m_rowKeys.find({mesSvrId, createTime}); seen != m_rowKeys.end()) {
        // A live row, or carved before. On a freed page it tells whose page that was.
        if (!table && seen->second >= 0) m_freedPageTable.try_emplace(record.nPage, seen->second);
        if (!whole) return false;
    }
    const CarvedField message = column(Column::Message);
    if (!message.HasBytes()) return false;
    if (AnyCellsGivenWhole() && !m_versionKeys.Insert(VersionKey(mesSvrId, createTime, message.Bytes()))) return false;
    if (!whole)
        m_rowKeys.emplace(std::pair{mesSvrId, createTime}, table ? static_cast<int32_t>(table - m_tables.data()) : -1);
    auto low32 = [](const CarvedField& f) { return f.IsBytes() ? 0 : static_cast<int32_t>(f.Low32()); };
    WxMessageRow row;
    row.bDelete = 1;
    row.nPage = record.nPage;
    row.lCreateTime = createTime;
    row.nMesSvrID = mesSvrId;
    row.nMesLocalID = low32(column(Column::MesLocalID));
    row.nType = low32(column(Column::Type));
    const CarvedField des = column(Column::Des);
    row.nDes = des.kind == sqlitefmt::kKindOne ? 1 : low32(des);
    row.sMessage = message.Bytes();
    if (!table) {
        m_pending.push_back(std::move(row));  // its page may still tell its table
        return true;
    }
    row.sTableName = table->info.pszName;
    AddCarvedMessage(row);
    return true;
}

void CWxChatTableReader::PlacePendingRows() {
    for (WxMessageRow& row : m_pending) {
        if (IsStopped()) break;
        if (const auto it = m_freedPageTable.find(row.nPage); it != m_freedPageTable.end())
            row.sTableName = m_tables[static_cast<size_t>(it->second)].info.pszName;
        AddCarvedMessage(row);
    }
    m_pending.clear();
}

WxContactNode* CWxChatTableReader::CarvedRowPartner(const WxMessageRow& row) {
    if (!row.sTableName.empty()) {
        if (const ChatTable* t = FindTableByName(row.sTableName)) return t->contact;
    }
    if (const auto it = m_pageGroups.find(row.nPage); it != m_pageGroups.end()) return it->second;
    // A page of no known table: one page group per page, its partner from a session record
    // of the same message, else a placeholder.
    WxContactNode* partner = nullptr;
    if (m_session) {
        if (const WxSessionRecord* s = m_session->FindSessionByContent(row.lCreateTime, row.sMessage))
            partner = s->pSessionContact;
    }
    if (!partner) partner = Engine()->AddUnknownContact(m_accountIndex);
    if (!partner) return nullptr;
    m_pageGroups.emplace(row.nPage, partner);
    return partner;
}

WxChatNode& CWxChatTableReader::ConversationForCarved(WxContactNode* partner) {
    auto& chats = Engine()->WxChatLists[m_accountIndex];
    if (m_firstChat.empty()) {
        for (WxChatNode& c : chats) m_firstChat.try_emplace(c.pContact, &c);
    }
    if (const auto it = m_firstChat.find(partner); it != m_firstChat.end()) return *it->second;
    auto made = std::make_unique<WxChatNode>();
    made->pContact = partner;
    WxChatNode* chat = chats.PushFront(std::move(made));
    m_firstChat[partner] = chat;
    return *chat;
}

void CWxChatTableReader::AddCarvedMessage(WxMessageRow& row) {
    if (!IsCarvedKind(row.nType)) return;
    WxContactNode* partner = CarvedRowPartner(row);
    if (!partner) return;
    std::unique_ptr<WxMessageNode> m = m_builder.BuildMessage(row, partner);
    if (m) InsertAfterSameTime(ConversationForCarved(partner), std::move(m));
}
