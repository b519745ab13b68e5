/*
 * Reads the reminders of one calendar database, first the live rows and then deleted ones carved
 * from CalendarItem, and publishes both as ReminderNode objects. The live readers only fill
 * separate working lists, which MergeAndPublish joins by row id at the end. Live reading has to
 * come before carving, because each listed row leaves a key in m_rowKeys and a carved row with a
 * known key is dropped. For the carved table, BindColumns finds the columns, AcceptColumn tests
 * single values and OnRecordRecovered takes over whole records.
 */
#include "CReminder.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "PhoneTimes.h"
#include "ReminderPublisher.h"
#include "ScanCategory.h"

namespace {

constexpr std::string_view kCalendarPath = "/var/mobile/Library/Calendar/Calendar.sqlitedb";
constexpr const char* kItemTable = "CalendarItem";
constexpr const char* kListTable = "Calendar";
constexpr const char* kLocationTable = "Location";
constexpr const char* kAlarmTable = "Alarm";
constexpr int64_t kEventEntity = 2;
// 32 hex digits and 4 hyphens.
constexpr size_t kUuidLength = 36;

}  // namespace

CReminder::CReminder(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::Reminder)) {}

bool CReminder::Run() {
    if (Stopped() || !Engine()->FileParser()) return false;
    if (!OpenPhoneDatabase(kGroupCalendarReminders, kCalendarPath)) return false;
    // Four live readers plus the two steps of RecoverDeleted; MergeAndPublish sets its own count.
    // Each phase checks for a stop itself, so a scan stopped after the open still returns true.
    SetStepCount(6);
    ReadLive();
    RecoverDeleted();
    MergeAndPublish();
    return true;
}

// Row id, description and deleted flag are left out, so a carved copy that differs from a listed
// row only in its notes counts as the same reminder.
std::string CReminder::KeyOf(const ReminderRow& row) {
    return RowKey().Add(row.nCalendarId).Add(row.nPriority).Add(row.bComplete).Add(row.lStart).Add(row.sSummary).Take();
}

// Does not look for duplicates itself: two live rows with equal keys are both kept, and only
// AddRecoveredReminder checks first. The key must be built before the move, which takes the
// summary out of the row.
void CReminder::ListRow(ReminderRow row) {
    m_rowKeys.Insert(KeyOf(row));
    m_rows.push_back(std::move(row));
}

void CReminder::ReadLive() {
    for (void (CReminder::*read)() : {&CReminder::ReadReminders, &CReminder::ReadLists, &CReminder::ReadLocations,
                                      &CReminder::ReadAlarms}) {
        if (Stopped()) return;
        (this->*read)();
        AddFinishedSteps(1);
    }
}

void CReminder::ReadReminders() {
    ReadLiveTable(pDb.get(), kItemTable, "where entity_type=3",
                  "select ROWID,calendar_id,start_date,completion_date,priority,summary,description from %T "
                  "where entity_type=3",
                  [this](const LiveRow& row) {
                      const auto rowid = row.Integer32("ROWID");
                      const auto calendarId = row.Integer32("calendar_id");
                      auto summary = row.Text("summary");
                      // Row id, calendar id and summary are required; the remaining columns fall
                      // back to 0 or an empty string.
                      if (!rowid || *rowid == 0 || !calendarId || *calendarId == 0 || !summary) return;
                      ReminderRow r;
                      r.nRowId = *rowid;
                      r.nCalendarId = *calendarId;
                      r.lStart = LiveAppleDate(row, "start_date", false).value_or(0);
                      // Only the fact of completion is kept, not its date: a value that does not
                      // truncate to more than 0 leaves the reminder open.
                      if (const auto done = row.Float("completion_date"))
                          r.bComplete = TruncateSeconds(*done).value_or(0) > 0;
                      r.nPriority = row.Integer32("priority").value_or(0);
                      r.sSummary = std::move(*summary);
                      r.sDescription = row.Text("description").value_or(std::string());
                      ListRow(std::move(r));
                  });
}

void CReminder::ReadLists() {
    ReadLiveTable(pDb.get(), kListTable, "where flags=2304", "select ROWID,title from %T where flags=2304",
                  [this](const LiveRow& row) {
                      const auto rowid = row.Integer32("ROWID");
                      if (!rowid || *rowid == 0) return;
                      m_lists.try_emplace(*rowid, row.Text("title").value_or(std::string()));
                  });
}

void CReminder::ReadLocations() {
    ReadLiveTable(pDb.get(), kLocationTable, "", "select ROWID,title from %T", [this](const LiveRow& row) {
        const auto rowid = row.Integer32("ROWID");
        auto title = row.Bytes("title");
        if (!rowid || *rowid == 0 || !title || title->empty()) return;
        // The Location query yields no owner, so it stays 0 here and MergeAndPublish fills it in
        // from m_alarmOwners.
        m_locations.push_back({*rowid, std::move(*title), 0});
    });
}

void CReminder::ReadAlarms() {
    // The owner column goes by either of two names. The callback gets the index of the query that
    // produced the row and picks the column name by it, so the order here must match the test on
    // query below.
    const std::string_view queries[] = {
        "select location_id,calendaritem_owner_id from %T where location_id>0",
        "select location_id,owner_id from %T where location_id>0",
    };
    ReadLiveTable(pDb.get(), kAlarmTable, "where location_id>0", queries, [this](const LiveRow& row, size_t query) {
        const auto location = row.Integer32("location_id");
        const auto owner = row.Integer32(query == 0 ? "calendaritem_owner_id" : "owner_id");
        if (!location || *location == 0 || !owner || *owner == 0) return;
        m_alarmOwners.try_emplace(*location, *owner);
    });
}

void CReminder::RecoverDeleted() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    if (Stopped()) return;
    ScanTable(kItemTable);
    AddFinishedSteps(1);
}

bool CReminder::BindColumns() {
    // Reset first, so that a table that is refused or lacks a column does not keep the positions
    // of an earlier one.
    nSummaryIndex = nDescriptionIndex = nStartIndex = nCompletionIndex = nPriorityIndex = nCalendarIdIndex = -1;
    m_roles.clear();
    if (szTableName != kItemTable) return false;
    // priority and completion_date get no role and so pass AcceptColumn with any value.
    m_roles = MapColumnRoles(lstColumns,
                             {{"summary", Role::Summary}, {"description", Role::OptionalText}, {"UUID", Role::Uuid},
                              {"start_date", Role::StartDate}, {"calendar_id", Role::CalendarId},
                              {"entity_type", Role::EntityType}, {"location_id", Role::LocationId}},
                             Role::Other);
    nSummaryIndex = ColumnIndex("summary");
    nDescriptionIndex = ColumnIndex("description");
    nStartIndex = ColumnIndex("start_date");
    nCompletionIndex = ColumnIndex("completion_date");
    nPriorityIndex = ColumnIndex("priority");
    nCalendarIdIndex = ColumnIndex("calendar_id");
    // These six columns must exist. UUID, entity_type and location_id may be missing; they serve
    // only as extra tests on a carved row.
    return nSummaryIndex >= 0 && nDescriptionIndex >= 0 && nStartIndex >= 0 && nCompletionIndex >= 0 &&
           nPriorityIndex >= 0 && nCalendarIdIndex >= 0;
}

// Tests one carved value against the role of its column; false means that the value does not fit a
// reminder.
bool CReminder::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    // NULL is excluded explicitly, so the id columns below refuse it, while the start date tests
    // IsNumber alone.
    const bool number = field.IsNumber() && kind != sqlitefmt::kKindNull;
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::Summary: return kind == sqlitefmt::kKindText && !value.bytes.empty();
        case Role::OptionalText: return kind == sqlitefmt::kKindText || kind == sqlitefmt::kKindNull;
        case Role::Uuid: return kind == sqlitefmt::kKindText && value.bytes.size() == kUuidLength;
        case Role::StartDate: {
            if (!field.IsNumber()) return false;
            // 0 or less: no start, kept as it is; no upper bound.
            const auto t = AcceptCarvedOptionalTime(field.Number());
            if (!t) return false;
            // The converted time replaces the raw one in the record. AddRecoveredReminder copies
            // it unchanged, and it has to be in the same unit as a live row's lStart or KeyOf
            // would never match the two.
            value.SetInt64(*t);
            return true;
        }
        case Role::CalendarId: return number && field.Number() != 0;
        // Wider than the live query, which takes only 3: here a 3 or a 4 passes, while 2 and NULL
        // are refused.
        case Role::EntityType: return number && field.Number() != kEventEntity;  // events are not reminders
        case Role::LocationId: return number;
        case Role::Other: return true;
    }
    return true;
}

bool CReminder::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped() || szTableName != kItemTable) return false;
    return AddRecoveredReminder(record, rowid);
}

// Returns false only for a record without summary bytes; a duplicate is skipped but still returns
// true. ListRow also stores the key of a carved row, so a second carved copy of it is skipped as
// well.
bool CReminder::AddRecoveredReminder(const CarvedRecord& record, int64_t rowid) {
    const CarvedField summary = FieldOf(record, nSummaryIndex);
    if (!summary.HasBytes()) return false;
    ReminderRow row;
    row.bDelete = 1;
    row.sSummary = summary.Bytes();
    if (const CarvedField d = FieldOf(record, nDescriptionIndex); d.HasBytes()) row.sDescription = d.Bytes();
    if (const CarvedField c = FieldOf(record, nCalendarIdIndex); c.IsNumber()) row.nCalendarId = int32_t(c.Low32());
    if (const CarvedField s = FieldOf(record, nStartIndex); s.IsNumber()) row.lStart = s.Number();  // converted
    if (const CarvedField d = FieldOf(record, nCompletionIndex); d.IsNumber()) row.bComplete = d.Number() > 0;
    if (const CarvedField p = FieldOf(record, nPriorityIndex); p.IsNumber()) row.nPriority = int32_t(p.Low32());
    // Keyed by its rowid, so that the place of its location alarm can still be joined.
    row.nRowId = rowid > 0 && rowid <= INT32_MAX ? static_cast<int32_t>(rowid) : 0;
    if (m_rowKeys.Contains(KeyOf(row))) return true;  // a listed row (live or carved) has it
    ListRow(std::move(row));
    return true;
}

void CReminder::MergeAndPublish() {
    if (Stopped()) return;
    SetStepCount(2);
    // Each location's owner: the reminder of the first alarm that points at it.
    std::unordered_map<int32_t, const std::string*> placeOfOwner;
    // For example, location 7 "Home" with an alarm owned by item 12 gets nOwnerId 12, and
    // placeOfOwner maps 12 to "Home", which the reminder with row id 12 then receives. If location
    // 9 also belongs to 12, the first of the two in m_locations stays.
    for (LocationRow& l : m_locations) {
        if (l.nOwnerId == 0) {
            if (const auto a = m_alarmOwners.find(l.nRowId); a != m_alarmOwners.end()) l.nOwnerId = a->second;
        }
        // Holds a pointer into m_locations, so that vector must not change until the publishing
        // loop is done.
        if (l.nOwnerId != 0) placeOfOwner.try_emplace(l.nOwnerId, &l.sTitle);
    }
    ReminderPublisher publisher(Engine()->ReminderList, true);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_rows.size());
    for (ReminderRow& row : m_rows) {
        if (IsStopped()) break;
        StepProgress(3);
        auto node = std::make_unique<ReminderNode>();
        if (const auto list = m_lists.find(row.nCalendarId); list != m_lists.end()) node->sType = list->second;
        // A carved row of unknown row id has 0 here and gets no place. The title is copied, not
        // moved, since a live and a carved row can carry the same row id.
        if (row.nRowId > 0) {
            if (const auto place = placeOfOwner.find(row.nRowId); place != placeOfOwner.end())
                node->sLocation = *place->second;
        }
        node->bDelete = row.bDelete;
        node->sTitle = std::move(row.sSummary);
        node->sContent = std::move(row.sDescription);
        node->nPriority = row.nPriority;
        node->bComplete = row.bComplete;
        node->lDataTime = row.lStart;
        publisher.Publish(std::move(node));
    }
    AddFinishedSteps(1);
    // Also reached when a stop breaks the loop. The rows are used up by then, as their strings
    // have been moved into the nodes.
    m_rows.clear();
    m_rowKeys.Clear();
    m_lists.clear();
    m_locations.clear();
    m_alarmOwners.clear();
    AddFinishedSteps(1);
}
