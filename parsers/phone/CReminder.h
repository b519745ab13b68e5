// CReminder: the reader of the reminders that older iOS versions keep in the calendar database:
// CalendarItem rows of entity type 3, live and carved, with the title of their list (Calendar
// rows flagged 2304) and the place of their location alarm (Alarm -> Location). Publishes into
// the engine's ReminderList, deleted ones at the head. Made, run once and destroyed by the scan
// engine's first reminders step; owns its working lists; scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <string>
#include <unordered_map>
#include <vector>

class CReminder : public PhoneParserBase {
public:
    explicit CReminder(CScanManager* engine);

    // The whole parse; false when stopped, without an engine or manifest, or when the calendar
    // database does not open.
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    struct ReminderRow {
        uint8_t bDelete = 0;
        std::string sSummary;
        std::string sDescription;
        int32_t nPriority = 0;
        uint8_t bComplete = 0;
        int64_t lStart = 0;    // Unix seconds
        int32_t nRowId = 0;    // the carver's rowid for a carved row, 0 when unknown
        int32_t nCalendarId = 0;
    };
    struct LocationRow {
        int32_t nRowId = 0;
        std::string sTitle;
        int32_t nOwnerId = 0;  // the reminder whose alarm points here; 0 until known
    };
    enum class Role { Other, Summary, OptionalText, Uuid, StartDate, CalendarId, EntityType, LocationId };

    void ReadLive();
    void ReadReminders();
    void ReadLists();
    void ReadLocations();
    void ReadAlarms();
    void RecoverDeleted();
    bool AddRecoveredReminder(const CarvedRecord& record, int64_t rowid);
    void ListRow(ReminderRow row);
    static std::string KeyOf(const ReminderRow& row);
    void MergeAndPublish();

    std::vector<ReminderRow> m_rows;
    SeenKeys m_rowKeys;
    std::unordered_map<int32_t, std::string> m_lists;  // first title of each list row id
    std::vector<LocationRow> m_locations;
    std::unordered_map<int32_t, int32_t> m_alarmOwners;  // location id -> owner of its first alarm
    std::vector<Role> m_roles;
    int32_t nSummaryIndex = -1, nDescriptionIndex = -1, nStartIndex = -1, nCompletionIndex = -1, nPriorityIndex = -1,
            nCalendarIdIndex = -1;
};
