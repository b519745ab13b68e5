/*
 * Collects calls from two sources into one working list and publishes the list at the end. Run
 * fixes the table layout once from the iOS version, and the live read, the column binding, the
 * value tests and the row building all branch on it. Live rows are listed first, so that a carved
 * fragment can be checked against their keys. For carved rows, BindColumns gives each column a
 * role, AcceptColumn tests values by role and rewrites dates and addresses in place, and
 * AddRecoveredCall relies on those rewritten values. PublishAll then drops exact repeats, looks up
 * contact names and empties the working list.
 */
#include "CCallHistory.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "PhoneTimes.h"
#include "ResultOrder.h"
#include "ScanCategory.h"
#include "TextHelpers.h"

namespace {

constexpr int32_t kFirstRecordLayoutIos = 9;
constexpr std::string_view kRecordDbPath = "/var/mobile/Library/CallHistoryDB/CallHistory.storedata";
constexpr std::string_view kCallDbPath = "/var/wireless/Library/CallHistory/call_history.db";
constexpr const char* kRecordTable = "ZCALLRECORD";
constexpr const char* kCallTable = "call";
// A call-table row whose flags have this value was dialled from the phone.
constexpr int64_t kOutgoingFlags = 5;

// Duration is left out of this key on purpose of matching: a carved fragment whose duration is
// lost or different still equals the listed call with the same direction, time and address.
std::string RowKeyOf(bool outgoing, int64_t time, std::string_view address) {
    return RowKey().Add(outgoing ? 1 : 0).Add(time).Add(address).Take();
}

}  // namespace

CCallHistory::CCallHistory(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::CallHistory)) {}

bool CCallHistory::Run() {
    if (Stopped() || !Engine()->FileParser()) return false;
    // Must be set before the path is chosen below, as every later layout test reads this flag.
    // Major version 9 selects ZCALLRECORD, 8 selects call.
    m_recordLayout = Engine()->IosMajor() >= kFirstRecordLayoutIos;
    if (!OpenPhoneDatabase(kGroupCallHistory, RecordLayout() ? kRecordDbPath : kCallDbPath)) return false;
    // One step is finished by ReadLive and two by RecoverDeleted; PublishAll sets a count of its
    // own. A new stage here needs the number raised.
    SetStepCount(3);
    ReadLive();
    RecoverDeleted();
    PublishAll();
    return true;
}

// The key is taken before the move, which would leave the address unusable. Repeats are not
// refused here: callers that care test m_rowKeys first, and PublishAll drops exact doubles.
void CCallHistory::ListRow(CallRow row) {
    m_rowKeys.Insert(RowKeyOf(row.bOutgoing, row.lTime, row.sAddress));
    m_rows.push_back(std::move(row));
}

void CCallHistory::ReadLive() {
    if (Stopped()) return;
    if (RecordLayout()) ReadCallRecords();
    else ReadCalls();
    AddFinishedSteps(1);
}

void CCallHistory::ReadCalls() {
    ReadLiveTable(pDb.get(), kCallTable, "", "SELECT flags,date,duration,address FROM %T ORDER BY date DESC",
                  [this](const LiveRow& row) {
                      const auto flags = row.Integer("flags");
                      const auto date = row.Integer32("date");
                      const auto duration = row.Integer32("duration");
                      const auto address = row.Bytes("address");
                      // A row that lacks one of the four values is skipped whole, so a listed live
                      // call has no defaulted fields.
                      if (!flags || !date || !duration || !address) return;
                      std::string number = NormalizePhoneNumber(*address);
                      if (number.empty()) return;  // a withheld or unknown number
                      // The values follow the member order of CallRow: 0 means not deleted, then
                      // direction, number, time, duration. Flags of 5 give outgoing 1, flags of 4
                      // give 0.
                      ListRow({0, *flags == kOutgoingFlags, std::move(number), *date, *duration});
                  });
}

void CCallHistory::ReadCallRecords() {
    ReadLiveTable(pDb.get(), kRecordTable, "",
                  "SELECT ZORIGINATED,ZDATE,ZDURATION,ZADDRESS FROM %T ORDER BY ZDATE DESC",
                  [this](const LiveRow& row) {
                      const auto originated = row.Integer("ZORIGINATED");
                      // A date at a whole second is stored as an INTEGER (the column's affinity is numeric).
                      const auto time = LiveAppleDate(row, "ZDATE", true);
                      const auto duration = row.Float("ZDURATION");
                      const auto address = row.Bytes("ZADDRESS");
                      if (!originated || !duration || !address) return;
                      const auto seconds = TruncateSeconds(*duration);
                      // Both conversions can fail even when the column holds a value, and the call
                      // is then skipped rather than listed with a zero.
                      if (!time || !seconds) return;
                      std::string number = NormalizePhoneNumber(*address);
                      if (number.empty()) return;
                      // Here any non-zero value means outgoing, unlike the call table, where the
                      // flags must equal kOutgoingFlags exactly.
                      ListRow({0, *originated != 0, std::move(number), *time, *seconds});
                  });
}

void CCallHistory::RecoverDeleted() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    if (Stopped()) return;
    ScanTable(RecordLayout() ? kRecordTable : kCallTable);
    AddFinishedSteps(1);
}

// Positions are looked up by column name, and a table without one of the four needed columns is
// refused. The reset comes first so that positions and roles of an earlier table cannot survive
// into this one.
bool CCallHistory::BindColumns() {
    nAddressIndex = nDateIndex = nDurationIndex = nDirectionIndex = -1;
    m_roles.clear();
    if (szTableName == kRecordTable) {
        // Only four of these columns end up in a call. The others, such as Z_ENT or ZREAD, are
        // listed so that AcceptColumn can turn down a value that is not a number there. Columns
        // not named get Role::Other, which accepts everything.
        m_roles = MapColumnRoles(lstColumns,
                                 {{"ZDATE", Role::Date}, {"ZADDRESS", Role::Address}, {"ZUNIQUE_ID", Role::UniqueId},
                                  {"ZDURATION", Role::Duration}, {"Z_ENT", Role::Number}, {"Z_OPT", Role::Number},
                                  {"ZANSWERED", Role::Number}, {"ZCALLTYPE", Role::Number}, {"ZREAD", Role::Number},
                                  {"ZORIGINATED", Role::Number}},
                                 Role::Other);
        nAddressIndex = ColumnIndex("ZADDRESS");
        nDateIndex = ColumnIndex("ZDATE");
        nDurationIndex = ColumnIndex("ZDURATION");
        nDirectionIndex = ColumnIndex("ZORIGINATED");
    } else if (szTableName == kCallTable) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"date", Role::Date}, {"address", Role::Address}, {"duration", Role::Duration},
                                  {"id", Role::Number}, {"flags", Role::Number}},
                                 Role::Other);
        nAddressIndex = ColumnIndex("address");
        nDateIndex = ColumnIndex("date");
        nDurationIndex = ColumnIndex("duration");
        // Shares its index with ZORIGINATED although the values mean different things;
        // AddRecoveredCall picks the reading by layout.
        nDirectionIndex = ColumnIndex("flags");
    } else {
        return false;
    }
    return nAddressIndex >= 0 && nDateIndex >= 0 && nDurationIndex >= 0 && nDirectionIndex >= 0;
}

// Tests one carved value by its column's role. Dates and addresses are also rewritten in place, so
// a value must pass through here once only: a second pass would convert an already converted time.
bool CCallHistory::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::Date: {
            // Apple seconds in ZCALLRECORD (a real, or an integer at a whole second), Unix seconds
            // as a 4-byte integer in call.
            std::optional<int64_t> t;
            // Apple time counts from 2001, which is 978307200 in Unix seconds, so a stored
            // 500000000 stands for 1478307200.
            if (RecordLayout() && IsStoredTimeKind(kind)) t = AcceptCarvedTime(field.Number(), StoredTime::AppleSeconds);
            if (!RecordLayout() && kind == sqlitefmt::kKindInt32) t = AcceptCarvedTime(field.Number(), StoredTime::UnixSeconds);
            // Empty both when the storage kind does not fit the layout and when the time itself
            // was refused.
            if (!t) return false;
            value.SetInt64(*t);
            return true;
        }
        case Role::Address:
            if (!field.HasBytes()) return false;
            // Normalized the same way as in the live reads; otherwise a carved copy of a live call
            // would not match its key.
            value.bytes = NormalizePhoneNumber(value.bytes);
            return !value.bytes.empty();
        case Role::UniqueId: return field.IsBytes();
        case Role::Duration: return field.IsNumber() && field.Number() >= 0;
        case Role::Number: return field.IsNumber();
        case Role::Other: return true;
    }
    // Each case returns, so this is reached only by a value outside the enum.
    return true;
}

bool CCallHistory::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped()) return false;
    if (szTableName != kRecordTable && szTableName != kCallTable) return false;
    return AddRecoveredCall(record);
}

// True means the record was a usable call, not that a row was added: a repeat of a listed call
// also gives true. False means it has no address or no time.
bool CCallHistory::AddRecoveredCall(const CarvedRecord& record) {
    const CarvedField address = FieldOf(record, nAddressIndex);
    if (!address.HasBytes()) return false;
    CallRow row;
    row.bDelete = 1;
    row.sAddress = address.Bytes();
    const CarvedField direction = FieldOf(record, nDirectionIndex);
    // Without a numeric direction the row keeps its default and counts as not outgoing.
    if (direction.IsNumber())
        row.bOutgoing = RecordLayout() ? direction.Number() != 0 : direction.Number() == kOutgoingFlags;
    const CarvedField date = FieldOf(record, nDateIndex);
    // Zero is treated as a missing time, since the call could be neither ordered nor compared by
    // it.
    if (!date.IsNumber() || !date.value || date.value->Int64() == 0) return false;
    row.lTime = date.value->Int64();  // Unix seconds, left by AcceptColumn
    const CarvedField duration = FieldOf(record, nDurationIndex);
    if (duration.IsNumber()) row.lDuration = duration.Number();
    // A whole row of an intact page comes out unless it equals a listed call in every field
    // (PublishAll); its key stays free for the rows carved after it.
    if (record.bWhole) {
        m_rows.push_back(std::move(row));
        return true;
    }
    // For partial rows the looser key decides: same direction, time and address is enough, even if
    // the durations differ.
    if (m_rowKeys.Contains(RowKeyOf(row.bOutgoing, row.lTime, row.sAddress))) return true;
    ListRow(std::move(row));
    return true;
}

void CCallHistory::PublishAll() {
    if (Stopped()) return;
    SetStepCount(2);
    CScanManager& engine = *Engine();
    ScanNodeList<CallRecordNode>& calls = engine.CallHistoryList;
    // A call equal in direction, time, duration and number to a published one is dropped.
    SeenKeys published;
    // Unlike RowKeyOf, this key includes the duration. Two whole rows alike but for durations of 0
    // and 35 seconds are both published.
    auto keyOf = [](bool outgoing, int64_t time, int64_t duration, std::string_view phone) {
        return RowKey().Add(outgoing ? 1 : 0).Add(time).Add(duration).Add(phone).Take();
    };
    // Calls already in the engine's list count as published, so they are not added again.
    for (const CallRecordNode& c : calls) published.Insert(keyOf(c.nType != 0, c.lDataTime, c.lDuration, c.sPhone));
    NewestFirstBatch<CallRecordNode> batch;
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_rows.size());
    for (CallRow& row : m_rows) {
        if (IsStopped()) break;
        StepProgress(3);
        // Insert tests and marks in one call, so the first of several equal rows wins. Live rows
        // stand before carved ones in m_rows, hence the live copy is kept and the deleted one
        // dropped.
        if (!published.Insert(keyOf(row.bOutgoing != 0, row.lTime, row.lDuration, row.sAddress))) continue;
        auto node = std::make_unique<CallRecordNode>();
        node->bDelete = row.bDelete;
        node->nType = row.bOutgoing;
        // The lookup has to come before the address is moved into the node. A number without a
        // contact gets an empty name.
        node->sName = engine.FindContactName(row.sAddress).value_or(std::string());
        node->sPhone = std::move(row.sAddress);
        node->lDataTime = row.lTime;
        node->lDuration = row.lDuration;
        batch.Add(std::move(node), {row.bDelete != 0, row.lTime});
    }
    // The key built here from existing nodes must match the one given to batch.Add, or old and new
    // calls would be ordered by different rules. After a stop in the loop, the calls batched so
    // far are still merged.
    batch.MergeInto(calls, [](const CallRecordNode& c) { return OrderKey{c.bDelete != 0, c.lDataTime}; });
    AddFinishedSteps(1);
    m_rows.clear();
    m_rowKeys.Clear();
    AddFinishedSteps(1);
}
