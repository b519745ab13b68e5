/*
 * Reads every reminder store of the backup in turn and publishes the reminders of all of them
 * together. For each store, ReadStore opens the database, looks up its entity numbers, lists the
 * live rows and then carves both tables. Rows of all stores gather in m_rows, tagged with m_store,
 * and are joined and published only after the last store. Two orders matter: the entity numbers
 * come before the rows that are filtered by them, and live rows come before carved ones, which are
 * dropped when their key is already in m_rowKeys.
 */
#include "CReminderEx.h"

#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "PhoneTimes.h"
#include "ReminderPublisher.h"
#include "ScanCategory.h"

#include <unordered_map>

namespace {

constexpr const char* kPrimaryKeyTable = "Z_PRIMARYKEY";
constexpr const char* kObjectTable = "ZREMCDOBJECT";
constexpr const char* kReminderTable = "ZREMCDREMINDER";
constexpr std::string_view kStoreSuffix = ".sqlite";
constexpr size_t kUuidLength = 36;

// Matches the end of the path, so "x.sqlite-wal" and "x.sqlite-shm" in the same file list are not
// taken for stores; CompanionOf finds those.
bool IsStoreFile(std::string_view devicePath) { return devicePath.ends_with(kStoreSuffix); }

// The backup location of the store's companion (devicePath + suffix) among the store files.
std::string CompanionOf(const BackupFileList& files, std::string_view devicePath, std::string_view suffix,
                        int iosMajor) {
    for (const BackupFileRecord* f : files) {
        const std::string_view path = f->DevicePath();
        // Length, start and end together mean that the path is exactly devicePath + suffix,
        // without building that string: "/a/S.sqlite" has 11 characters and "-wal" 4, so only a
        // path of 15 can match.
        if (path.size() == devicePath.size() + suffix.size() && path.starts_with(devicePath) && path.ends_with(suffix))
            return f->Location(iosMajor);
    }
    // An empty location stands for a store without this companion.
    return {};
}

// The key of a row within the scan: store, table and Z_PK.
int64_t PlaceKey(int32_t store, bool reminderTable, int32_t key) {
    // Bits 0 to 31 hold the key, bit 32 the table and the bits above it the store, so the parts
    // cannot overlap. Store 1, ZREMCDREMINDER, key 5 gives 8589934592 + 4294967296 + 5 =
    // 12884901893. The cast to uint32_t keeps a negative key from spreading its sign into the
    // upper bits.
    return (int64_t(store) << 33) | (int64_t(reminderTable ? 1 : 0) << 32) | uint32_t(key);
}

}  // namespace

CReminderEx::CReminderEx(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::Reminder)) {}

bool CReminderEx::Run() {
    if (Stopped() || !Engine()->FileParser()) return false;
    const BackupFileList& files = Engine()->FileParser()->GetReminderStoreFiles();
    std::vector<const BackupFileRecord*> stores;
    for (const BackupFileRecord* f : files)
        if (f && IsStoreFile(f->DevicePath())) stores.push_back(f);
    // Per store, three live readers, the cell map and two table scans.
    SetStepCount(6 * static_cast<int32_t>(stores.size()));
    bool opened = true;
    for (size_t i = 0; i < stores.size() && !Stopped(); ++i) {
        // Set before the store is read, because each row copies it as its nStore.
        m_store = static_cast<int32_t>(i);
        opened = ReadStore(*stores[i], files);
    }
    // Runs once for all stores, also when one of them did not open, so the rows of the others are
    // still published.
    MergeAndPublish();
    return opened;
}

bool CReminderEx::ReadStore(const BackupFileRecord& store, const std::vector<const BackupFileRecord*>& files) {
    const int ios = Engine()->IosMajor();
    const std::string_view devicePath = store.DevicePath();
    // SQLite keeps committed changes in the -wal file until a checkpoint, so the companions are
    // handed over with the store; without them its newest rows could be missing. The name includes
    // the device path, which keeps the stores apart.
    const std::string path = Engine()->OpenDatabasePathAt("reminders:" + std::string(devicePath), store.Location(ios),
                                                          CompanionOf(files, devicePath, "-wal", ios),
                                                          CompanionOf(files, devicePath, "-shm", ios));
    if (path.empty() || !OpenDatabase(path, false)) return false;
    ReadLive();
    RecoverDeleted();
    return true;
}

// Store, table, notes and address are not part of the key, and m_rowKeys is kept across stores. A
// carved row is therefore dropped even when its match was listed from the other table or from an
// earlier store.
std::string CReminderEx::KeyOf(const StoreRow& row) const {
    return RowKey().Add(row.lDue).Add(row.nPriority).Add(row.bComplete).Add(row.lCreation).Add(row.sTitle).Take();
}

void CReminderEx::ListRow(StoreRow row) {
    m_rowKeys.Insert(KeyOf(row));
    m_rows.push_back(std::move(row));
}

void CReminderEx::ReadLive() {
    // ReadEntityIds has to come first: ReadRows builds its filter from the numbers it finds.
    for (void (CReminderEx::*read)() : {&CReminderEx::ReadEntityIds, &CReminderEx::ReadObjects,
                                        &CReminderEx::ReadReminders}) {
        if (Stopped()) return;
        (this->*read)();
        AddFinishedSteps(1);
    }
}

void CReminderEx::ReadEntityIds() {
    // Core Data numbers the entities per store, so the numbers of the previous store must not
    // remain when a name is missing in this one.
    nReminderEntity = nTriggerEntity = nAlarmEntity = -1;
    ReadLiveTable(pDb.get(), kPrimaryKeyTable, "",
                  "select Z_ENT,Z_NAME from %T where Z_NAME='REMCDReminder' or "
                  "Z_NAME='REMCDAlarmLocationTrigger' or Z_NAME='REMCDAlarm'",
                  [this](const LiveRow& row) {
                      const auto entity = row.Integer32("Z_ENT");
                      const auto name = row.Text("Z_NAME");
                      if (!entity || *entity <= 0 || !name) return;
                      if (*name == "REMCDReminder") nReminderEntity = *entity;
                      else if (*name == "REMCDAlarmLocationTrigger") nTriggerEntity = *entity;
                      else if (*name == "REMCDAlarm") nAlarmEntity = *entity;
                  });
}

void CReminderEx::ReadObjects() {
    // The second query asks for fewer columns, for a table without ZTITLE1, notes, priority,
    // completion or due date. ReadRows gives the fields that were not selected their defaults and
    // takes the title from ZTITLE.
    const std::string_view queries[] = {
        "select ZTITLE1,ZNOTES,ZADDRESS,ZMARKEDFORDELETION,ZPRIORITY,ZCREATIONDATE,ZCOMPLETIONDATE,ZDUEDATE,Z_PK,"
        "Z_ENT,ZREMINDER,ZTRIGGER from %T %W",
        "select ZTITLE,ZADDRESS,ZMARKEDFORDELETION,ZCREATIONDATE,Z_PK,Z_ENT,ZREMINDER,ZTRIGGER from %T %W",
    };
    ReadRows(kObjectTable, queries);
}

void CReminderEx::ReadReminders() {
    // ZREMINDER, ZTRIGGER and ZADDRESS are not selected, so rows of this table cannot act as
    // alarms in JoinTriggerAddresses, and a reminder here gets an address only through that join.
    const std::string_view queries[] = {
        "select ZTITLE,ZNOTES,ZMARKEDFORDELETION,ZPRIORITY,ZCREATIONDATE,ZCOMPLETIONDATE,ZDUEDATE,Z_PK,Z_ENT "
        "from %T %W",
    };
    ReadRows(kReminderTable, queries);
}

// Every row of the three entities becomes a live row; no column is required.
void CReminderEx::ReadRows(const char* table, std::span<const std::string_view> queries) {
    // One missing number skips the live rows of both tables in this store. Carving does not use
    // the numbers and still runs.
    if (nReminderEntity <= 0 || nTriggerEntity <= 0 || nAlarmEntity <= 0) return;
    const std::string where = "where Z_ENT=" + std::to_string(nReminderEntity) + " or Z_ENT=" +
                              std::to_string(nTriggerEntity) + " or Z_ENT=" + std::to_string(nAlarmEntity);
    std::vector<std::string> sql;
    for (std::string_view q : queries) {
        std::string s(q);
        // With entities 12, 5 and 3, %W becomes "where Z_ENT=12 or Z_ENT=5 or Z_ENT=3"; %T is left
        // in place for ReadLiveTable. Each query must contain %W, as replace throws when find
        // returns npos.
        s.replace(s.find("%W"), 2, where);
        sql.push_back(std::move(s));
    }
    // Made only once sql is complete: a push_back that reallocates could leave earlier views
    // pointing at moved strings.
    const std::vector<std::string_view> views(sql.begin(), sql.end());
    const bool reminderTable = std::string_view(table) == kReminderTable;
    ReadLiveTable(pDb.get(), table, where, views, [&](const LiveRow& row, size_t) {
        StoreRow r;
        r.nStore = m_store;
        r.bReminderTable = reminderTable;
        r.sTitle = row.Text("ZTITLE1").value_or(row.Text("ZTITLE").value_or(std::string()));
        r.sNotes = row.Text("ZNOTES").value_or(std::string());
        r.sAddress = row.Text("ZADDRESS").value_or(std::string());
        // A row still in the table but marked for deletion is published as deleted.
        if (const auto marked = row.Integer("ZMARKEDFORDELETION")) r.bDelete = *marked == 1;
        r.nPriority = row.Integer32("ZPRIORITY").value_or(0);
        r.lCreation = LiveAppleDate(row, "ZCREATIONDATE", true).value_or(0);
        r.lDue = LiveAppleDate(row, "ZDUEDATE", true).value_or(0);
        // A completion at a whole second is stored as an INTEGER (numeric affinity).
        if (const auto done = row.Number("ZCOMPLETIONDATE")) r.bComplete = *done > 0.0;
        r.nKey = row.Integer32("Z_PK").value_or(0);
        r.nReminderKey = row.Integer32("ZREMINDER").value_or(0);
        r.nTriggerKey = row.Integer32("ZTRIGGER").value_or(0);
        // The filter admits just three entities, so whatever is neither alarm nor trigger is a
        // reminder.
        if (const auto entity = row.Integer32("Z_ENT")) {
            r.eKind = *entity == nAlarmEntity     ? Kind::Alarm
                      : *entity == nTriggerEntity ? Kind::LocationTrigger
                                                  : Kind::Reminder;
        }
        ListRow(std::move(r));
    });
}

// Relies on ReadLive having listed this store's rows, against whose keys the carved ones are
// compared.
void CReminderEx::RecoverDeleted() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    for (const char* table : {kObjectTable, kReminderTable}) {
        if (Stopped()) return;
        ScanTable(table);
        AddFinishedSteps(1);
    }
}

bool CReminderEx::BindColumns() {
    // Called for two tables with different columns: without the reset, ZREMCDREMINDER would keep
    // the address position bound for ZREMCDOBJECT.
    nTitleIndex = nNotesIndex = nCreationIndex = nCompletionIndex = nPriorityIndex = nAddressIndex = nDueIndex =
        nMarkedIndex = -1;
    m_roles.clear();
    const bool objects = szTableName == kObjectTable;
    if (!objects && szTableName != kReminderTable) return false;
    m_roles = MapColumnRoles(lstColumns,
                             {{"ZTITLE1", Role::Title}, {"ZTITLE", Role::Title}, {"ZNOTES", Role::Notes},
                              {"ZDACALENDARITEMUNIQUEIDENTIFIER", Role::Uuid}, {"Z_ENT", Role::Entity},
                              {"ZPRIORITY", Role::Priority}, {"ZCREATIONDATE", Role::CreationDate},
                              {"ZDUEDATE", Role::DueDate}},
                             Role::Other);
    nTitleIndex = objects && ColumnIndex("ZTITLE1") >= 0 ? ColumnIndex("ZTITLE1") : ColumnIndex("ZTITLE");
    // Where ZREMCDOBJECT has both title columns, a reminder's ZTITLE (the title of other
    // entities) is NULL: only the bound one must hold text.
    for (size_t i = 0; i < m_roles.size(); ++i)
        if (m_roles[i] == Role::Title && static_cast<int32_t>(i) != nTitleIndex) m_roles[i] = Role::Notes;
    nNotesIndex = ColumnIndex("ZNOTES");
    nCreationIndex = ColumnIndex("ZCREATIONDATE");
    nCompletionIndex = ColumnIndex("ZCOMPLETIONDATE");
    nPriorityIndex = ColumnIndex("ZPRIORITY");
    nDueIndex = ColumnIndex("ZDUEDATE");
    nMarkedIndex = ColumnIndex("ZMARKEDFORDELETION");
    if (objects) {
        nAddressIndex = ColumnIndex("ZADDRESS");
        // Notes, due date, completion and priority may be missing here, as in the shorter query of
        // ReadObjects; AddRecoveredRow then leaves their defaults.
        return nTitleIndex >= 0 && nCreationIndex >= 0 && nAddressIndex >= 0 && nMarkedIndex >= 0;
    }
    // ZMARKEDFORDELETION must exist but its value is not read from carved rows, which are all
    // flagged as deleted.
    return nTitleIndex >= 0 && nNotesIndex >= 0 && nCreationIndex >= 0 && nCompletionIndex >= 0 &&
           nPriorityIndex >= 0 && nDueIndex >= 0 && nMarkedIndex >= 0;
}

bool CReminderEx::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::Title: return kind == sqlitefmt::kKindText && !value.bytes.empty();
        case Role::Notes: return kind == sqlitefmt::kKindText || kind == sqlitefmt::kKindNull;
        case Role::Uuid: return kind == sqlitefmt::kKindText && value.bytes.size() == kUuidLength;
        case Role::Entity: return field.IsNumber() && kind != sqlitefmt::kKindNull && field.Number() != 0;
        case Role::Priority: {
            // SQLite can store 0 and 1 in the record header alone, and 5 and 9 fit in one byte, so
            // wider integers, NULL and text are refused before the value is looked at.
            if (kind != sqlitefmt::kKindZero && kind != sqlitefmt::kKindOne && kind != sqlitefmt::kKindInt8) return false;
            const int64_t p = field.Number();
            return p == 0 || p == 1 || p == 5 || p == 9;
        }
        case Role::CreationDate:
            // A creation date must be present and not 0, whereas a due date may be 0. What passes
            // goes through the same conversion as a due date.
            if (!IsStoredTimeKind(kind) || field.Number() == 0) return false;
            [[fallthrough]];
        case Role::DueDate: {
            if (!field.IsNumber()) return false;
            const auto t = AcceptCarvedOptionalTime(field.Number());  // 0 or less kept as it is
            if (!t) return false;
            // Stored back in the record, so AddRecoveredRow and KeyOf work with the converted
            // time, as they do for live rows.
            value.SetInt64(*t);
            return true;
        }
        case Role::Other: return true;
    }
    return true;
}

// The rowid is not passed on: a carved row keeps nKey 0 and so stays out of the lookup in
// JoinTriggerAddresses.
bool CReminderEx::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped()) return false;
    if (szTableName != kObjectTable && szTableName != kReminderTable) return false;
    return AddRecoveredRow(record);
}

// A carved row is always a reminder without keys: no alarm can point at it.
bool CReminderEx::AddRecoveredRow(const CarvedRecord& record) {
    const CarvedField title = FieldOf(record, nTitleIndex);
    if (!title.HasBytes()) return false;
    StoreRow row;
    row.bDelete = 1;
    row.nStore = m_store;
    row.sTitle = title.Bytes();
    if (const CarvedField n = FieldOf(record, nNotesIndex); n.HasBytes()) row.sNotes = n.Bytes();
    if (const CarvedField a = FieldOf(record, nAddressIndex); a.HasBytes()) row.sAddress = a.Bytes();
    // The index tests here and below are for ZREMCDOBJECT, where these columns can be unbound; the
    // field then keeps its 0.
    if (const CarvedField d = FieldOf(record, nDueIndex); nDueIndex >= 0 && d.IsNumber()) row.lDue = d.Number();
    if (const CarvedField c = FieldOf(record, nCreationIndex); c.IsNumber()) row.lCreation = c.Number();
    if (const CarvedField c = FieldOf(record, nCompletionIndex); nCompletionIndex >= 0 && c.IsNumber())
        row.bComplete = c.Number() > 0;
    if (const CarvedField p = FieldOf(record, nPriorityIndex); nPriorityIndex >= 0 && p.IsNumber())
        row.nPriority = int32_t(p.Low32());
    if (m_rowKeys.Contains(KeyOf(row))) return true;  // a listed row (live or carved) has it
    ListRow(std::move(row));
    return true;
}

// Each location alarm gives its reminder the address of its trigger, both of the alarm's store.
void CReminderEx::JoinTriggerAddresses() {
    std::unordered_map<int64_t, size_t> byPlace;  // last live row of each (store, table, key)
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].nKey > 0) byPlace[PlaceKey(m_rows[i].nStore, m_rows[i].bReminderTable, m_rows[i].nKey)] = i;
    // Returns null also when the key leads to a row of another kind, so an alarm cannot take a
    // title row for its trigger.
    auto find = [&](int32_t store, bool reminderTable, int32_t key, Kind kind) -> StoreRow* {
        const auto it = byPlace.find(PlaceKey(store, reminderTable, key));
        return it != byPlace.end() && m_rows[it->second].eKind == kind ? &m_rows[it->second] : nullptr;
    };
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_rows.size());
    for (const StoreRow& alarm : m_rows) {
        if (IsStopped()) return;
        StepProgress(3);
        if (alarm.eKind != Kind::Alarm || alarm.nReminderKey <= 0 || alarm.nTriggerKey <= 0) continue;
        // An alarm gives the key of its reminder but not the table, so ZREMCDREMINDER is tried
        // before ZREMCDOBJECT. An alarm in ZREMCDOBJECT of store 0 with ZREMINDER 4 and ZTRIGGER 9
        // looks for reminder 4 in both tables, but for trigger 9 only in its own.
        StoreRow* reminder = find(alarm.nStore, true, alarm.nReminderKey, Kind::Reminder);
        if (!reminder) reminder = find(alarm.nStore, false, alarm.nReminderKey, Kind::Reminder);
        const StoreRow* trigger = find(alarm.nStore, alarm.bReminderTable, alarm.nTriggerKey, Kind::LocationTrigger);
        // Replaces an address the reminder had from its own row; with several location alarms, the
        // last one in m_rows counts. Only the string changes and m_rows does not grow, so the
        // loop's references stay valid.
        if (reminder && trigger) reminder->sAddress = trigger->sAddress;
    }
}

void CReminderEx::MergeAndPublish() {
    if (Stopped()) return;
    SetStepCount(3);
    // Must precede the loop below, which moves the addresses out of the rows.
    JoinTriggerAddresses();
    AddFinishedSteps(1);
    ReminderPublisher publisher(Engine()->ReminderList, false);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_rows.size());
    for (StoreRow& row : m_rows) {
        if (IsStopped()) break;
        StepProgress(3);
        if (row.eKind != Kind::Reminder) continue;  // alarms and triggers are not shown
        auto node = std::make_unique<ReminderNode>();
        node->bDelete = row.bDelete;
        node->sTitle = std::move(row.sTitle);
        node->sContent = std::move(row.sNotes);
        node->sLocation = std::move(row.sAddress);
        node->nPriority = row.nPriority;
        node->bComplete = row.bComplete;
        // The main time here is the creation date, with the due date in a field of its own;
        // CReminder fills lDataTime with the start date instead.
        node->lDataTime = row.lCreation;
        node->lDueTime = row.lDue;
        publisher.Publish(std::move(node));
    }
    AddFinishedSteps(1);
    // A stop inside the loop still leads here, so the lists are emptied either way.
    m_rows.clear();
    m_rowKeys.Clear();
    AddFinishedSteps(1);
}
