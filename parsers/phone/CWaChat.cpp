// CWaChat: opening the store, the live reads and the carving of deleted messages. The
// publication is in CWaChatPublish.cpp.
#include "CWaChat.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "PhoneTimes.h"
#include "ScanCategory.h"
#include "TextHelpers.h"

#include <algorithm>
#include <array>

namespace {

// Loads a WhatsApp message store into member lists, adds deleted messages carved from its message
// table and then has everything published. Live and carved messages end up in the same list as the
// same row type, told apart by bDelete. Two key sets filled by the live read decide which carved
// messages are new: one identifies a message, the other a message together with its text.
// Sessions, names, members and media items are read live only, so a carved message can refer only
// to those that are still in the store.
constexpr std::string_view kStoreName = "ChatStorage.sqlite";
constexpr const char* kSessionTable = "ZWACHATSESSION";
constexpr const char* kPushNameTable = "ZWAPROFILEPUSHNAME";
constexpr const char* kMemberTable = "ZWAGROUPMEMBER";
constexpr const char* kMessageTable = "ZWAMESSAGE";
constexpr const char* kMediaTable = "ZWAMEDIAITEM";
// The message kinds a carved message may have.
constexpr std::array<int64_t, 10> kCarvedTypes = {0, 1, 2, 3, 4, 5, 6, 8, 10, 15};

// The text is left out, so a copy whose text differs or is damaged still counts as the same
// message.
std::string MessageKey(int64_t time, std::string_view stanza) { return RowKey().Add(time).Add(stanza).Take(); }
// A message's key with what it says: of two versions of one message, each its own.
std::string VersionKey(int64_t time, std::string_view stanza, std::string_view text) {
    return RowKey().Add(time).Add(stanza).Add(text).Take();
}

}  // namespace

CWaChat::CWaChat(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::WaSms)) {}

bool CWaChat::Run() {
    if (Stopped()) return false;
    const WaStoreRecord* store = Engine()->FindWaStore(0);  // only the first store is read
    if (!store) return false;
    // The file name is appended without a separator, so sFolder has to end with its own.
    const std::string path = Engine()->OpenDatabasePath(kGroupWhatsApp, store->sFolder + std::string(kStoreName));
    if (path.empty() || !OpenDatabase(path, false)) return false;
    // Five live reads and two steps of carving. Each phase checks for a stop itself, so Run
    // returns true even when one cut the work short.
    SetStepCount(7);
    ReadLive();
    RecoverDeletedMessages();
    PublishAll();
    return true;
}

// Both keys are taken before the row is moved. Version keys are consulted only for carved rows
// that are whole, so they are kept only when such rows can occur; AnyCellsGivenWhole must
// therefore answer alike during the live reads and the carving.
void CWaChat::ListMessage(MessageRow row) {
    m_messageKeys.Insert(MessageKey(row.lTime, row.sStanzaId));
    if (AnyCellsGivenWhole()) m_versionKeys.Insert(VersionKey(row.lTime, row.sStanzaId, row.sText));
    m_messages.push_back(std::move(row));
}

void CWaChat::ReadLive() {
    // The order matters for the group members: they are attached to sessions already listed and
    // take their names from the sessions and push names. Messages and media items look nothing up
    // here, but the messages must be listed before the carving compares against them.
    for (void (CWaChat::*read)() : {&CWaChat::ReadSessions, &CWaChat::ReadPushNames, &CWaChat::ReadGroupMembers,
                                    &CWaChat::ReadMessages, &CWaChat::ReadMediaItems}) {
        if (Stopped()) return;
        (this->*read)();
        AddFinishedSteps(1);
    }
}

// A hidden session is not read: its messages land in a placeholder conversation.
void CWaChat::ReadSessions() {
    ReadLiveTable(pDb.get(), kSessionTable, "where ZHIDDEN=0",
                  "select Z_PK,ZCONTACTJID,ZSESSIONTYPE,ZPARTNERNAME from %T where ZHIDDEN=0 ORDER BY Z_PK",
                  [this](const LiveRow& row) {
                      const auto key = row.Integer32("Z_PK");
                      auto jid = row.Text("ZCONTACTJID");
                      if (!key || *key <= 0 || !jid) return;
                      Session s;
                      s.nKey = *key;
                      s.sJid = std::move(*jid);
                      // Each column is read only while the ones before it had their type.
                      if (const auto type = row.Integer("ZSESSIONTYPE")) {
                          // Only type 1 makes a group; any other number, such as 0, is treated as
                          // a one-to-one chat. ReadGroupMembers depends on this choice.
                          s.eKind = *type == 1 ? kGroup : kOneToOne;
                          s.sName = row.Text("ZPARTNERNAME").value_or(std::string());
                      }
                      // Rows come in Z_PK order and try_emplace keeps the first, so the session
                      // with the lowest key names a jid that occurs twice.
                      m_sessionNameByJid.try_emplace(s.sJid, s.sName);
                      // Positions are stored rather than pointers, because m_sessions still grows
                      // and may move its elements. The position is the size before push_back.
                      m_sessionByKey.try_emplace(s.nKey, m_sessions.size());
                      m_sessions.push_back(std::move(s));
                  });
}

void CWaChat::ReadPushNames() {
    ReadLiveTable(pDb.get(), kPushNameTable, "", "select ZJID,ZPUSHNAME from %T ORDER BY Z_PK",
                  [this](const LiveRow& row) {
                      auto jid = row.Text("ZJID");
                      if (!jid) return;
                      m_pushNames.try_emplace(std::move(*jid), row.Text("ZPUSHNAME").value_or(std::string()));
                  });
}

void CWaChat::ReadGroupMembers() {
    ReadLiveTable(pDb.get(), kMemberTable, "where ZCHATSESSION>0",
                  "select Z_PK,ZCHATSESSION,ZMEMBERJID from %T where ZCHATSESSION>0 ORDER BY ZCHATSESSION",
                  [this](const LiveRow& row) {
                      const auto key = row.Integer32("Z_PK");
                      const auto chat = row.Integer32("ZCHATSESSION");
                      auto jid = row.Text("ZMEMBERJID");
                      if (!key || !chat || !jid) return;
                      const auto s = m_sessionByKey.find(*chat);
                      // Members of a hidden session find no entry here, as ReadSessions left it
                      // out, and are dropped. So are members of a one-to-one chat.
                      if (s == m_sessionByKey.end() || m_sessions[s->second].eKind != kGroup) return;
                      Member m{*key, std::move(*jid), {}};
                      // The name of a session with the same jid comes first; the push name is
                      // asked for only when no session has that jid. With neither, the name stays
                      // empty.
                      if (const auto named = m_sessionNameByJid.find(m.sJid); named != m_sessionNameByJid.end())
                          m.sName = named->second;
                      else if (const auto push = m_pushNames.find(m.sJid); push != m_pushNames.end())
                          m.sName = push->second;
                      Session& group = m_sessions[s->second];
                      // The position counts within this group's own list, not across all members.
                      group.memberByKey.try_emplace(m.nKey, group.members.size());
                      group.members.push_back(std::move(m));
                  });
}

void CWaChat::ReadMessages() {
    // Live rows arrive by chat and then by date. Carved rows are later appended behind them, so
    // m_messages as a whole is not in this order.
    ReadLiveTable(pDb.get(), kMessageTable, "where ZCHATSESSION>0",
                  "select ZCHATSESSION,ZMESSAGETYPE,ZISFROMME,ZMESSAGEDATE,ZGROUPMEMBER,ZMEDIAITEM,ZFROMJID,ZTEXT,"
                  "ZSTANZAID,ZGROUPEVENTTYPE from %T ORDER BY ZCHATSESSION,ZMESSAGEDATE",
                  [this](const LiveRow& row) {
                      const auto session = row.Integer32("ZCHATSESSION");
                      const auto type = row.Integer32("ZMESSAGETYPE");
                      const auto fromMe = row.Integer("ZISFROMME");
                      const auto event = row.Integer32("ZGROUPEVENTTYPE");
                      std::optional<int64_t> date;
                      // A positive whole number counts seconds from 2001 and is moved to Unix
                      // time: 600000000 becomes 1578307200. Zero and negative numbers are kept as
                      // they are. A date that does not read as a 32-bit integer goes to
                      // LiveAppleDate.
                      if (const auto i = row.Integer32("ZMESSAGEDATE")) date = *i > 0 ? MacAbsoluteToUnixTime(*i) : *i;
                      else date = LiveAppleDate(row, "ZMESSAGEDATE", false);
                      auto stanza = row.Text("ZSTANZAID");
                      // These columns are needed for the key or for telling what the message is.
                      // The ones read below are optional, with 0 or an empty string standing for
                      // none.
                      if (!session || !type || !fromMe || !event || !date || !stanza) return;
                      MessageRow m;
                      m.nSession = *session;
                      m.nType = *type;
                      m.bFromMe = *fromMe != 0;
                      m.nGroupEvent = *event;
                      m.lTime = *date;
                      m.nGroupMember = row.Integer32("ZGROUPMEMBER").value_or(0);
                      m.nMediaItem = row.Integer32("ZMEDIAITEM").value_or(0);
                      m.sFromJid = row.Text("ZFROMJID").value_or(std::string());
                      m.sText = row.Text("ZTEXT").value_or(std::string());
                      m.sStanzaId = std::move(*stanza);
                      ListMessage(std::move(m));
                  });
}

// Each column of a media item is read on its own: a missing place keeps the item its file.
void CWaChat::ReadMediaItems() {
    ReadLiveTable(pDb.get(), kMediaTable, "",
                  "select Z_PK,ZLATITUDE,ZLONGITUDE,ZVCARDSTRING,ZMEDIALOCALPATH,ZAUTHORNAME from %T ORDER BY Z_PK",
                  [this](const LiveRow& row) {
                      const auto key = row.Integer32("Z_PK");
                      if (!key) return;
                      MediaRow m;
                      // A missing coordinate is stored as 0 and can no longer be told from a real
                      // 0 afterwards.
                      m.fLatitude = row.Float("ZLATITUDE").value_or(0);
                      m.fLongitude = row.Float("ZLONGITUDE").value_or(0);
                      // Only the summary of the contact card is kept, not the card itself.
                      if (const auto vcard = row.Text("ZVCARDSTRING")) m.sVCardDigest = WaVCardSummary(*vcard);
                      m.sLocalPath = row.Text("ZMEDIALOCALPATH").value_or(std::string());
                      m.sAuthorName = row.Text("ZAUTHORNAME").value_or(std::string());
                      m_media.try_emplace(*key, std::move(m));
                  });
}

// Must run after ReadLive, since carved messages are compared with the keys of the live ones.
void CWaChat::RecoverDeletedMessages() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    if (Stopped()) return;
    ScanTable(kMessageTable);
    AddFinishedSteps(1);
}

bool CWaChat::BindColumns() {
    m_roles = MapColumnRoles(lstColumns,
                             {{"ZMESSAGEDATE", Role::Date}, {"ZISFROMME", Role::FromMe}, {"ZMESSAGETYPE", Role::Type},
                              {"ZSTANZAID", Role::StanzaId}, {"ZTEXT", Role::Text},
                              {"ZCHATSESSION", Role::ChatSession}, {"ZGROUPEVENTTYPE", Role::NonNegative},
                              {"ZGROUPMEMBER", Role::NonNegative}},
                             Role::Other);
    nChatSessionIndex = ColumnIndex("ZCHATSESSION");
    nMessageTypeIndex = ColumnIndex("ZMESSAGETYPE");
    nFromMeIndex = ColumnIndex("ZISFROMME");
    nDateIndex = ColumnIndex("ZMESSAGEDATE");
    nGroupEventIndex = ColumnIndex("ZGROUPEVENTTYPE");
    nMediaItemIndex = ColumnIndex("ZMEDIAITEM");
    nFromJidIndex = ColumnIndex("ZFROMJID");
    nTextIndex = ColumnIndex("ZTEXT");
    nStanzaIndex = ColumnIndex("ZSTANZAID");
    nGroupMemberIndex = ColumnIndex("ZGROUPMEMBER");
    // All ten columns are required, or the table is not carved. ZMEDIAITEM and ZFROMJID have no
    // role, so AcceptColumn lets any value through and AddRecoveredMessage checks their kind
    // instead.
    for (int32_t index : {nChatSessionIndex, nMessageTypeIndex, nFromMeIndex, nDateIndex, nGroupEventIndex,
                          nMediaItemIndex, nFromJidIndex, nTextIndex, nStanzaIndex, nGroupMemberIndex})
        if (index < 0) return false;
    return true;
}

bool CWaChat::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::Date: {
            // NULL is refused explicitly, so a record without a date is not accepted.
            if (!field.IsNumber() || kind == sqlitefmt::kKindNull) return false;
            const auto t = AcceptCarvedFutureTime(field.Number());  // no upper bound
            if (!t) return false;
            // The converted time replaces the stored one, because the keys of live messages are
            // made from Unix seconds too.
            value.SetInt64(*t);
            return true;
        }
        case Role::FromMe: return field.IsNumber() && field.Number() >= 0 && field.Number() < 2;
        // Stricter than the live read, which takes any type: a carved 7 or 9 is refused.
        case Role::Type:
            return field.IsNumber() &&
                   std::find(kCarvedTypes.begin(), kCarvedTypes.end(), field.Number()) != kCarvedTypes.end();
        case Role::StanzaId: return field.HasBytes();
        // NULL is allowed and leaves the message with an empty text.
        case Role::Text: return kind == sqlitefmt::kKindNull || field.HasBytes();
        // The same limit as in the live query, which asks for ZCHATSESSION>0.
        case Role::ChatSession: return field.IsNumber() && field.Number() > 0;
        case Role::NonNegative: return field.IsNumber() && field.Number() >= 0;
        case Role::Other: return true;
    }
    return true;
}

bool CWaChat::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped()) return false;
    return AddRecoveredMessage(record);
}

// False is returned only when the stanza id is missing. A message that is already listed returns
// true, because the record was good and there is just nothing to add.
bool CWaChat::AddRecoveredMessage(const CarvedRecord& record) {
    const CarvedField stanza = FieldOf(record, nStanzaIndex);
    if (!stanza.HasBytes()) return false;
    MessageRow m;
    m.bDelete = 1;
    m.sStanzaId = stanza.Bytes();
    if (const CarvedField d = FieldOf(record, nDateIndex); d.IsNumber()) m.lTime = d.Number();  // Unix seconds
    // A whole row of an intact page comes out unless a listed message is the very same; its key
    // stays free for the rows carved after it.
    const bool whole = record.bWhole != 0;
    if (!whole && m_messageKeys.Contains(MessageKey(m.lTime, m.sStanzaId))) return true;  // a listed message has it
    // Anything that is not a number becomes 0, the value the live read also uses for a missing
    // member or media item.
    auto number = [&](int32_t index) {
        const CarvedField f = FieldOf(record, index);
        return f.IsNumber() ? static_cast<int32_t>(f.Low32()) : 0;
    };
    m.nSession = number(nChatSessionIndex);
    m.nType = number(nMessageTypeIndex);
    m.nMediaItem = number(nMediaItemIndex);
    m.bFromMe = number(nFromMeIndex) != 0;
    m.nGroupEvent = number(nGroupEventIndex);
    m.nGroupMember = number(nGroupMemberIndex);
    if (const CarvedField j = FieldOf(record, nFromJidIndex); j.HasBytes()) m.sFromJid = j.Bytes();
    if (const CarvedField t = FieldOf(record, nTextIndex); t.HasBytes()) m.sText = t.Bytes();
    if (whole) {
        // If the live message says "A" and a whole carved row with the same time and stanza id
        // says "B", the version key is new and "B" is listed as a deleted version. A second whole
        // row with "B" is then dropped by Insert.
        if (m_versionKeys.Insert(VersionKey(m.lTime, m.sStanzaId, m.sText))) m_messages.push_back(std::move(m));
        return true;
    }
    // Going through ListMessage records the message key, so further partial copies of this message
    // are dropped by the check above.
    ListMessage(std::move(m));
    return true;
}
