/*
 * Collects calendar events from one of two table layouts, chosen by the iOS major version, and
 * publishes them sorted into the engine's CalendarList. Live rows are listed first, then carved
 * records that pass the column checks and match no listed row. In the newer layout a row holds
 * only a location id; the titles are gathered apart in m_locations and joined to the rows at
 * publication. Duplicates are therefore tested twice, by KeyOf while listing and by the final
 * place text while publishing. The layout flag must be set before anything is read, as it selects
 * the tables, the key and the place field.
 */
#include "CCalendar.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "PhoneTimes.h"
#include "ResultOrder.h"
#include "ScanCategory.h"

namespace {

constexpr std::string_view kCalendarPath = "/var/mobile/Library/Calendar/Calendar.sqlitedb";
constexpr const char* kItemTable = "CalendarItem";
constexpr const char* kLocationTable = "Location";
constexpr const char* kEventTable = "Event";
// iOS 5 moved events into CalendarItem, shared with reminders.
constexpr int32_t kFirstItemLayoutIos = 5;
// The live queries in ReadCalendarItems spell this value out as entity_type=2; the two have to
// change together.
constexpr int64_t kEventEntity = 2;
// The usual text form of a UUID: 32 hexadecimal digits and 4 hyphens.
constexpr size_t kUuidLength = 36;

}  // namespace

CCalendar::CCalendar(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::Calendar)) {}

bool CCalendar::Run() {
    if (Stopped() || !Engine()->FileParser()) return false;
    m_itemLayout = Engine()->IosMajor() >= kFirstItemLayoutIos;
    if (!OpenPhoneDatabase(kGroupCalendar, kCalendarPath)) return false;
    // ReadLive adds two steps in either layout (1 + 1 or 2 at once) and RecoverDeleted adds two
    // more; PublishAll sets its own count.
    SetStepCount(4);
    ReadLive();
    RecoverDeleted();
    PublishAll();
    return true;
}

std::string CCalendar::KeyOf(const EventRow& row) const {
    RowKey key;
    key.Add(row.lStart).Add(row.lEnd).Add(row.sSummary).Add(row.sDescription);
    // While rows are being listed the newer layout has no place text yet, so the id stands in for
    // it. Rows with ids 3 and 7 that are both titled "Office" get different keys here and are
    // recognised as equal only in PublishAll.
    if (ItemLayout()) key.Add(row.nLocationId);
    else key.Add(row.sLocation);
    return key.Take();
}

void CCalendar::ListRow(EventRow row) {
    // Has to precede the move, since the key is built from the row's strings.
    m_rowKeys.Insert(KeyOf(row));
    m_rows.push_back(std::move(row));
}

void CCalendar::ReadLive() {
    if (Stopped()) return;
    if (ItemLayout()) {
        ReadCalendarItems();
        AddFinishedSteps(1);
        if (Stopped()) return;
        // The order of the two reads does not matter: ids are resolved only in PublishAll, once
        // both lists are filled.
        ReadLocations();
        AddFinishedSteps(1);
    } else {
        ReadEvents();
        AddFinishedSteps(2);
    }
}

void CCalendar::ReadCalendarItems() {
    ReadLiveTable(pDb.get(), kItemTable, "where entity_type=2",
                  "select summary,location_id,start_date,end_date,description from %T where entity_type=2",
                  [this](const LiveRow& row) {
                      auto summary = row.Text("summary");
                      if (!summary) return;
                      EventRow r;
                      r.sSummary = std::move(*summary);
                      // A row without a location gets 0, which PublishAll does not look up.
                      r.nLocationId = row.Integer32("location_id").value_or(0);
                      r.lStart = LiveAppleDate(row, "start_date", false).value_or(0);
                      r.lEnd = LiveAppleDate(row, "end_date", false).value_or(0);
                      r.sDescription = row.Text("description").value_or(std::string());
                      ListRow(std::move(r));
                  });
}

void CCalendar::ReadLocations() {
    ReadLiveTable(pDb.get(), kLocationTable, "", "select ROWID,title from %T", [this](const LiveRow& row) {
        const auto rowid = row.Integer32("ROWID");
        auto title = row.Text("title");
        // Id 0 is left out because it means "no location" in an event row; an empty title would
        // add nothing to the event.
        if (!rowid || *rowid == 0 || !title || title->empty()) return;
        m_locations.try_emplace(*rowid, std::move(*title));
    });
}

void CCalendar::ReadEvents() {
    ReadLiveTable(pDb.get(), kEventTable, "",
                  "select summary,start_date,end_date,location,description from %T", [this](const LiveRow& row) {
                      auto summary = row.Text("summary");
                      if (!summary) return;
                      EventRow r;
                      r.sSummary = std::move(*summary);
                      r.lStart = LiveAppleDate(row, "start_date", false).value_or(0);
                      r.lEnd = LiveAppleDate(row, "end_date", false).value_or(0);
                      // The place is stored as text at once; nLocationId stays 0, so the join in
                      // PublishAll passes this row by.
                      r.sLocation = row.Text("location").value_or(std::string());
                      r.sDescription = row.Text("description").value_or(std::string());
                      ListRow(std::move(r));
                  });
}

void CCalendar::RecoverDeleted() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    if (Stopped()) return;
    // AddRecoveredEvent compares each carved event with the keys listed so far, so the live rows
    // of this same table must already have been read.
    ScanTable(ItemLayout() ? kItemTable : kEventTable);
    AddFinishedSteps(1);
}

bool CCalendar::BindColumns() {
    // Cleared before the table is checked, and needed for the place columns in particular: each
    // layout binds only one of them, and the other has to stay -1.
    nLocationIdIndex = nSummaryIndex = nDescriptionIndex = nStartIndex = nEndIndex = nLocationIndex = -1;
    m_roles.clear();
    const bool items = szTableName == kItemTable;
    if (!items && szTableName != kEventTable) return false;
    if (items) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"summary", Role::Summary}, {"description", Role::OptionalText},
                                  {"location_id", Role::LocationId}, {"UUID", Role::Uuid}, {"start_date", Role::Date},
                                  {"end_date", Role::Date}, {"calendar_id", Role::CalendarId},
                                  {"entity_type", Role::EntityType}},
                                 Role::Other);
        nLocationIdIndex = ColumnIndex("location_id");
    } else {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"summary", Role::Summary}, {"description", Role::OptionalText},
                                  {"location", Role::OptionalText}, {"unique_identifier", Role::Uuid},
                                  {"start_date", Role::Date}, {"end_date", Role::Date},
                                  {"calendar_id", Role::CalendarId}},
                                 Role::Other);
        nLocationIndex = ColumnIndex("location");
    }
    nSummaryIndex = ColumnIndex("summary");
    nDescriptionIndex = ColumnIndex("description");
    nStartIndex = ColumnIndex("start_date");
    nEndIndex = ColumnIndex("end_date");
    // All five columns must exist, with the place column that belongs to this table; without one
    // of them the table is refused.
    return (items ? nLocationIdIndex : nLocationIndex) >= 0 && nSummaryIndex >= 0 && nDescriptionIndex >= 0 &&
           nStartIndex >= 0 && nEndIndex >= 0;
}

bool CCalendar::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    // Null is excluded explicitly, so a null location id, date, calendar id or entity type is
    // refused.
    const bool number = field.IsNumber() && kind != sqlitefmt::kKindNull;
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::Summary: return kind == sqlitefmt::kKindText && !value.bytes.empty();
        // Null passes here, unlike in the summary: an event may lack notes or, in the older
        // layout, a place.
        case Role::OptionalText: return kind == sqlitefmt::kKindText || kind == sqlitefmt::kKindNull;
        case Role::LocationId: return number;
        case Role::Uuid: return kind == sqlitefmt::kKindText && value.bytes.size() == kUuidLength;
        case Role::Date: {
            if (!number) return false;
            // No upper bound: events may lie in the future.
            const auto t = AcceptCarvedFutureTime(field.Number());
            // A date that cannot be accepted is refused, whereas a live row with an unusable date
            // is kept with 0.
            if (!t) return false;
            // The accepted time replaces the raw number in the record, so AddRecoveredEvent takes
            // it as it is and must not convert it again.
            value.SetInt64(*t);
            return true;
        }
        case Role::CalendarId: return number && field.Number() != 0;
        case Role::EntityType: return number && field.Number() == kEventEntity;  // carved reminders are not events
        case Role::Other: return true;
    }
    return true;
}

bool CCalendar::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped()) return false;
    if (szTableName != kItemTable && szTableName != kEventTable) return false;
    return AddRecoveredEvent(record);
}

// Both layouts: CalendarItem names its place by location id, Event carries it as text.
bool CCalendar::AddRecoveredEvent(const CarvedRecord& record) {
    // The title is the one field a carved event cannot do without; the others keep their defaults
    // when missing. False is returned only in this case, while a duplicate further down still
    // gives true.
    const CarvedField summary = FieldOf(record, nSummaryIndex);
    if (!summary.HasBytes()) return false;
    EventRow row;
    row.bDelete = 1;
    row.sSummary = summary.Bytes();
    if (const CarvedField d = FieldOf(record, nDescriptionIndex); d.HasBytes()) row.sDescription = d.Bytes();
    if (const CarvedField s = FieldOf(record, nStartIndex); s.IsNumber()) row.lStart = s.Number();  // Unix seconds
    if (const CarvedField e = FieldOf(record, nEndIndex); e.IsNumber()) row.lEnd = e.Number();
    if (ItemLayout()) {
        if (const CarvedField l = FieldOf(record, nLocationIdIndex); l.IsNumber())
            row.nLocationId = static_cast<int32_t>(l.Low32());
    } else if (const CarvedField l = FieldOf(record, nLocationIndex); l.HasBytes()) {
        row.sLocation = l.Bytes();
    }
    // All five key fields must agree. If an event was moved from start 1000 to 2000, a carved copy
    // with 1000 differs from the live row and is listed as deleted.
    if (m_rowKeys.Contains(KeyOf(row))) return true;  // a listed row (live or carved) has it
    ListRow(std::move(row));
    return true;
}

void CCalendar::PublishAll() {
    if (Stopped()) return;
    SetStepCount(2);
    ScanNodeList<CalendarEventNode>& events = Engine()->CalendarList;
    // An event equal in start, end, title, notes and place to a published one is dropped.
    auto keyOf = [](int64_t start, int64_t end, std::string_view title, std::string_view content,
                    std::string_view address) { return RowKey().Add(start).Add(end).Add(title).Add(content).Add(address).Take(); };
    // Seeded with the events already in CalendarList, so those win over rows of this run. Among
    // the rows the first wins, and live rows stand before carved ones.
    SeenKeys published;
    for (const CalendarEventNode& e : events)
        published.Insert(keyOf(e.lStartTime, e.lEndTime, e.sTitle, e.sContent, e.sAddress));
    NewestFirstBatch<CalendarEventNode> batch;
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_rows.size());
    for (EventRow& row : m_rows) {
        // Ends only the loop: events batched so far are still merged and the working lists are
        // still cleared.
        if (IsStopped()) break;
        StepProgress(3);
        // The place must be filled in before the key below is built, because the key compares its
        // text. An id without a known title leaves the place empty.
        if (row.nLocationId > 0) {
            if (const auto found = m_locations.find(row.nLocationId); found != m_locations.end())
                row.sLocation = found->second;
        }
        if (!published.Insert(keyOf(row.lStart, row.lEnd, row.sSummary, row.sDescription, row.sLocation))) continue;
        auto node = std::make_unique<CalendarEventNode>();
        node->bDelete = row.bDelete;
        node->sTitle = std::move(row.sSummary);
        node->sContent = std::move(row.sDescription);
        node->sAddress = std::move(row.sLocation);
        node->lStartTime = row.lStart;
        node->lEndTime = row.lEnd;
        // The moves above took only the strings; the deletion mark and the start are plain numbers
        // and still valid in the row.
        batch.Add(std::move(node), {row.bDelete != 0, row.lStart});
    }
    // Existing events are given the same kind of order key as the batch, deletion mark and start.
    // A deleted event at 100 and live ones at 200 and 300 thus end up as deleted 100, live 300,
    // live 200.
    batch.MergeInto(events, [](const CalendarEventNode& e) { return OrderKey{e.bDelete != 0, e.lStartTime}; });
    AddFinishedSteps(1);
    m_rows.clear();
    m_rowKeys.Clear();
    m_locations.clear();
    AddFinishedSteps(1);
}
