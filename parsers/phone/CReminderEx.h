// CReminderEx: the reader of the newer reminder stores (Core Data databases below the manifest's
// reminder stores folder). Per store it reads the reminders, alarms and location triggers of
// ZREMCDOBJECT and ZREMCDREMINDER, told apart by their entity numbers, and carves deleted rows
// of both tables; then gives each reminder the address of its location trigger and adds the
// reminders to the engine's ReminderList after those of CReminder. Rows are keyed by store,
// table and Z_PK, so an alarm joins only rows of its own store. Made, run once and destroyed
// by the scan engine's second reminders step; scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

class BackupFileRecord;

class CReminderEx : public PhoneParserBase {
public:
    explicit CReminderEx(CScanManager* engine);

    // The whole parse; false when stopped or without an engine or manifest; otherwise whether
    // the last store opened (true when there is none).
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    enum class Kind { Reminder = 0, Alarm = 1, LocationTrigger = 2 };
    struct StoreRow {
        uint8_t bDelete = 0;
        std::string sTitle;
        std::string sNotes;
        std::string sAddress;
        int32_t nPriority = 0;
        uint8_t bComplete = 0;
        int64_t lCreation = 0;  // Unix seconds, 0 when absent
        int64_t lDue = 0;
        Kind eKind = Kind::Reminder;
        int32_t nStore = 0;       // index of the store in the scan
        bool bReminderTable = false;  // ZREMCDREMINDER (else ZREMCDOBJECT)
        int32_t nKey = 0;         // Z_PK; 0 for a carved row
        int32_t nReminderKey = 0; // ZREMINDER
        int32_t nTriggerKey = 0;  // ZTRIGGER
    };
    enum class Role { Other, Title, Notes, Uuid, Entity, Priority, CreationDate, DueDate };

    bool ReadStore(const BackupFileRecord& store, const std::vector<const BackupFileRecord*>& files);
    void ReadLive();
    void ReadEntityIds();
    void ReadObjects();
    void ReadReminders();
    void ReadRows(const char* table, std::span<const std::string_view> queries);
    void RecoverDeleted();
    bool AddRecoveredRow(const CarvedRecord& record);
    std::string KeyOf(const StoreRow& row) const;
    void ListRow(StoreRow row);
    void JoinTriggerAddresses();
    void MergeAndPublish();

    std::vector<StoreRow> m_rows;
    SeenKeys m_rowKeys;
    int32_t m_store = -1;
    std::vector<Role> m_roles;
    int32_t nTitleIndex = -1, nNotesIndex = -1, nCreationIndex = -1, nCompletionIndex = -1, nPriorityIndex = -1,
            nAddressIndex = -1, nDueIndex = -1, nMarkedIndex = -1;
    int32_t nReminderEntity = -1, nTriggerEntity = -1, nAlarmEntity = -1;
};
