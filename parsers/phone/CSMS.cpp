// CSMS: opening, the live reads of both layouts, the carving of deleted messages and the
// grouping into conversations.
#include "CSMS.h"

#include "BackupFileGroup.h"
#include "CSMSHandel.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "PhoneTimes.h"
#include "ScanCategory.h"
#include "SmsThreadBuilder.h"
#include "TextHelpers.h"

namespace {

// Collects the text messages of a phone, live and deleted, from one SQLite database and groups
// them into conversations. Live rows are listed before the carving starts, and each one leaves a
// duplicate key, so a carved copy of a listed message is dropped. The scan takes its columns from
// BindColumns, has values judged and converted by AcceptColumn and passes records to
// OnRecordRecovered. Messages and handles stay in separate lists until JoinAndPublish, because a
// carved handle may name the sender of a live message as well as of a deleted one.
constexpr std::string_view kSmsPath = "/var/mobile/Library/SMS/sms.db";
constexpr const char* kMessageTable = "message";
constexpr const char* kHandleTable = "handle";
// iOS 5 brought the handle table; older databases keep the address in each message.
constexpr int32_t kFirstHandleLayoutIos = 5;
// An older-layout message whose flags have this value was sent by the phone's owner.
constexpr int64_t kSentFlags = 3;
// The keyed-archive header that every attributed body starts with.
constexpr std::string_view kStreamTyped("\x04\x0bstreamtyped", 13);

}  // namespace

CSMS::CSMS(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::Sms)) {}

bool CSMS::Run() {
    if (Stopped() || !Engine()->FileParser()) return false;
    // Must be settled before the first row is listed: queries, column roles and KeyOf all branch
    // on it, and keys made under different layouts would not match.
    m_handleLayout = Engine()->IosMajor() >= kFirstHandleLayoutIos;
    if (!OpenPhoneDatabase(kGroupMessages, kSmsPath)) return false;
    // Both layouts add up to five: with handles 1+1 for the reads and 1+1+1 for the carving,
    // without them 2 and 1+2. JoinAndPublish then starts a count of its own.
    SetStepCount(5);
    ReadMessages();
    RecoverDeleted();
    JoinAndPublish();
    return true;
}

// Messages count as the same when person, direction, time and text agree. bDelete is not part of
// the key, which is what lets a carved copy meet its live row. The person is the handle id or the
// address, depending on the layout, so live and carved rows must bring times and addresses in the
// same form.
std::string CSMS::KeyOf(const SmsRow& row) const {
    RowKey key;
    if (HandleLayout()) key.Add(row.nHandleId);
    key.Add(row.bFromMe).Add(row.lTime).Add(row.sText);
    if (!HandleLayout()) key.Add(row.sAddress);
    return key.Take();
}

// The result of Insert is ignored, so two live rows with equal keys are both listed; the key only
// holds back carved rows. It has to be taken before the row is moved away.
void CSMS::ListRow(SmsRow row) {
    m_rowKeys.Insert(KeyOf(row));
    m_rows.push_back(std::move(row));
}

// The map stores the position the handle is about to get, so it must be filled before push_back. A
// repeated row id keeps its first position.
void CSMS::ListHandle(SmsHandle handle) {
    m_handleByRowId.try_emplace(handle.nRowId, m_handles.size());
    m_handles.push_back(std::move(handle));
}

void CSMS::ReadMessages() {
    if (Stopped()) return;
    if (HandleLayout()) {
        ReadMessagesByHandle();
        AddFinishedSteps(1);
        if (Stopped()) return;
        ReadHandles();
        AddFinishedSteps(1);
    } else {
        ReadMessagesByAddress();
        AddFinishedSteps(2);
    }
}

void CSMS::ReadMessagesByHandle() {
    ReadLiveTable(pDb.get(), kMessageTable, "", "SELECT handle_id,date,is_from_me,text FROM %T ORDER BY handle_id",
                  [this](const LiveRow& row) {
                      const auto handleId = row.Integer32("handle_id");
                      const auto date = row.Integer("date");
                      const auto fromMe = row.Integer("is_from_me");
                      auto text = row.Bytes("text");
                      // A row needs a handle and some text to be listed. Id 0 is refused because
                      // JoinAndPublish reads it as "no handle".
                      if (!handleId || *handleId == 0 || !date || !fromMe || !text || text->empty()) return;
                      SmsRow r;
                      r.bFromMe = *fromMe != 0;
                      r.sText = std::move(*text);
                      r.lTime = LiveMessageDate(*date);
                      r.nHandleId = *handleId;
                      ListRow(std::move(r));
                  });
}

void CSMS::ReadHandles() {
    ReadLiveTable(pDb.get(), kHandleTable, "", "SELECT ROWID,id FROM %T", [this](const LiveRow& row) {
        const auto rowid = row.Integer32("ROWID");
        const auto id = row.Bytes("id");
        if (!rowid || *rowid == 0 || !id) return;
        // An e-mail address (even one with digits in it) or an id without digits stays the
        // conversation's address as it is; a phone number is normalised.
        std::string number = id->find('@') == std::string::npos ? NormalizePhoneNumber(*id) : *id;
        if (number.empty()) number = *id;
        if (number.empty()) return;
        ListHandle({0, *rowid, std::move(number)});
    });
}

void CSMS::ReadMessagesByAddress() {
    ReadLiveTable(pDb.get(), kMessageTable, "", "SELECT date,flags,address,text FROM %T ORDER BY address",
                  [this](const LiveRow& row) {
                      // Dates in this layout are taken over as Unix seconds without conversion,
                      // matching what AcceptColumn expects of carved ones.
                      const auto date = row.Integer32("date");
                      const auto flags = row.Integer("flags");
                      const auto address = row.Bytes("address");
                      auto text = row.Bytes("text");
                      if (!date || !flags || !address || !text || text->empty()) return;
                      SmsRow r;
                      // Any other value counts as received: flags 2 gives bFromMe 0.
                      r.bFromMe = *flags == kSentFlags;
                      // Carved addresses go through the same normalisation in AcceptColumn;
                      // otherwise KeyOf would give one message two keys.
                      r.sAddress = NormalizePhoneNumber(*address);
                      r.sText = std::move(*text);
                      r.lTime = *date;
                      ListRow(std::move(r));
                  });
}

void CSMS::RecoverDeleted() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    if (HandleLayout()) {
        if (Stopped()) return;
        // Works on the same database file and calls back AddHandle, so m_handles grows during this
        // call. The result is not needed: messages are carved even if no handle was found.
        CSMSHandel(Engine(), this, szDbPath).Run();
        AddFinishedSteps(1);
    }
    if (Stopped()) return;
    ScanTable(kMessageTable);
    AddFinishedSteps(HandleLayout() ? 1 : 2);
}

void CSMS::AddHandle(int64_t rowid, std::string_view id) {
    // The range check comes before the cast, since 4294967297 cut to 32 bits would become 1 and
    // pass for the handle with row id 1.
    if (Stopped() || rowid <= 0 || rowid > INT32_MAX || id.empty()) return;
    const auto rowId = static_cast<int32_t>(rowid);
    if (m_handleByRowId.count(rowId)) return;
    ListHandle({1, rowId, std::string(id)});
}

bool CSMS::BindColumns() {
    // Cleared first, so that a refused table leaves no index from an earlier binding.
    nHandleIdIndex = nTextIndex = nSenderIndex = nDateIndex = nAddressIndex = -1;
    if (szTableName != kMessageTable) return false;
    nTextIndex = ColumnIndex("text");
    nDateIndex = ColumnIndex("date");
    if (HandleLayout()) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"date", Role::Date}, {"text", Role::Text}, {"handle_id", Role::HandleId},
                                  {"is_from_me", Role::Flag}, {"is_read", Role::Flag}, {"service", Role::Service},
                                  {"guid", Role::Guid}, {"account_guid", Role::AccountGuid},
                                  {"attributedBody", Role::AttributedBody}},
                                 Role::Other);
        nHandleIdIndex = ColumnIndex("handle_id");
        nSenderIndex = ColumnIndex("is_from_me");
        // Only these four columns are required. The other roles just help AcceptColumn to turn
        // down bytes that are not a message.
        return nHandleIdIndex >= 0 && nTextIndex >= 0 && nSenderIndex >= 0 && nDateIndex >= 0;
    }
    m_roles = MapColumnRoles(lstColumns,
                             {{"date", Role::Date}, {"text", Role::Text}, {"address", Role::Address},
                              {"flags", Role::Flags}, {"group_id", Role::GroupId}, {"read", Role::Flag},
                              {"country", Role::Country}},
                             Role::Other);
    nAddressIndex = ColumnIndex("address");
    nSenderIndex = ColumnIndex("flags");
    return nAddressIndex >= 0 && nTextIndex >= 0 && nSenderIndex >= 0 && nDateIndex >= 0;
}

// Judges one value of a candidate record. Dates and addresses are also rewritten in place, and
// AddRecoveredMessage relies on the rewritten form.
bool CSMS::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::Date: {
            std::optional<int64_t> t;
            // Seconds since 2001 fit in 32 bits, nanoseconds need 64, so both kinds are let in.
            // For example, 600000000 seconds is 978307200 + 600000000 = 1578307200 in Unix time.
            if (HandleLayout() && (kind == sqlitefmt::kKindInt32 || kind == sqlitefmt::kKindInt64)) {
                t = AcceptCarvedTime(field.Number(), StoredTime::AppleSecondsOrNano);
            } else if (!HandleLayout() && kind == sqlitefmt::kKindInt32) {
                t = AcceptCarvedTime(field.Number(), StoredTime::UnixSeconds);
            }
            if (!t) return false;
            value.SetInt64(*t);  // Unix seconds from here on
            return true;
        }
        case Role::Text: return kind == sqlitefmt::kKindText && !value.bytes.empty();
        case Role::HandleId:
        case Role::GroupId: return field.IsNumber() && field.Low32() != 0;
        case Role::Flag: return field.IsNumber() && field.Low32() < 2;
        case Role::Service: return kind == sqlitefmt::kKindText;
        case Role::Guid: return field.IsBytes() && value.bytes.size() == 36;
        case Role::AccountGuid: return field.IsBytes() && (value.bytes.empty() || value.bytes.size() == 36);
        case Role::AttributedBody: return kind == sqlitefmt::kKindBlob && value.bytes.starts_with(kStreamTyped);
        case Role::Address:
            if (kind != sqlitefmt::kKindText || value.bytes.empty()) return false;
            value.bytes = NormalizePhoneNumber(value.bytes);
            return !value.bytes.empty() && LooksLikePhoneNumber(value.bytes);
        case Role::Flags: return field.IsNumber();
        case Role::Country: return kind == sqlitefmt::kKindText || kind == sqlitefmt::kKindNull;
        case Role::Other: return true;
    }
    return true;
}

bool CSMS::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped()) return false;
    return AddRecoveredMessage(record);
}

// Both layouts: the handle layout names the sender by handle id and is_from_me, the address
// layout by address and flags.
bool CSMS::AddRecoveredMessage(const CarvedRecord& record) {
    const CarvedField text = FieldOf(record, nTextIndex);
    if (!text.HasBytes()) return false;
    SmsRow row;
    row.bDelete = 1;
    row.sText = text.Bytes();
    const CarvedField sender = FieldOf(record, nSenderIndex);
    if (HandleLayout()) {
        const CarvedField handleId = FieldOf(record, nHandleIdIndex);
        // The same rule as in the live read: without a handle id the message cannot be attributed.
        if (!handleId.IsNumber() || static_cast<int32_t>(handleId.Low32()) == 0) return false;
        row.nHandleId = static_cast<int32_t>(handleId.Low32());
        if (sender.IsNumber()) row.bFromMe = sender.Number() != 0;
    } else {
        const CarvedField address = FieldOf(record, nAddressIndex);
        if (!address.HasBytes()) return false;
        row.sAddress = address.Bytes();
        if (sender.IsNumber()) row.bFromMe = sender.Number() == kSentFlags;
    }
    const CarvedField date = FieldOf(record, nDateIndex);
    if (!date.IsNumber() || !date.value || date.value->Int64() == 0) return false;
    row.lTime = date.value->Int64();  // AcceptColumn left Unix seconds as 64 bits
    // Insert tests and records the key in one go, so a second carved copy is dropped too. A
    // duplicate still returns true, as the record itself was usable.
    if (!m_rowKeys.Insert(KeyOf(row))) return true;  // a listed row (live or carved) has it
    m_rows.push_back(std::move(row));
    return true;
}

void CSMS::JoinAndPublish() {
    if (Stopped()) return;
    SetStepCount(2);
    CScanManager& engine = *Engine();
    SmsThreadBuilder threads(engine.SmsList, [&engine](std::string_view address) {
        return engine.FindContactName(address).value_or(std::string());
    });
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_rows.size());
    for (SmsRow& row : m_rows) {
        // A stop only ends the loop; the conversations begun so far are still finished and the
        // lists emptied.
        if (IsStopped()) break;
        StepProgress(3);
        // In the address layout the id is 0 and the row keeps its own address. A message whose
        // handle was not found is still published, with its handle id and an empty address.
        if (const auto h = m_handleByRowId.find(row.nHandleId); row.nHandleId != 0 && h != m_handleByRowId.end())
            row.sAddress = m_handles[h->second].sId;
        threads.Publish(row.bDelete != 0, row.bFromMe != 0, row.nHandleId, row.sAddress, row.sText, row.lTime);
    }
    threads.Finish();
    AddFinishedSteps(1);
    // The lists and their lookups are emptied together, because m_handleByRowId holds positions in
    // m_handles.
    m_rows.clear();
    m_handles.clear();
    m_handleByRowId.clear();
    m_rowKeys.Clear();
    AddFinishedSteps(1);
}
