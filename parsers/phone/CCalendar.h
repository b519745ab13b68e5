// CCalendar: the calendar parser. Reads the live events, carves deleted ones and publishes
// them into the engine's CalendarList, deleted events first, each group latest start first.
// From iOS 5 an event is a CalendarItem row of entity type 2 whose place is a Location row;
// before, an Event row that carries its place as text. Made, run once and destroyed by the
// scan engine's calendar step; owns its working lists; scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <string>
#include <unordered_map>
#include <vector>

class CCalendar : public PhoneParserBase {
public:
    explicit CCalendar(CScanManager* engine);

    // The whole parse; false when stopped, without an engine or manifest, or when the calendar
    // database does not open.
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    struct EventRow {
        uint8_t bDelete = 0;
        std::string sSummary;
        std::string sDescription;
        int64_t lStart = 0;  // Unix seconds
        int64_t lEnd = 0;
        int32_t nLocationId = 0;  // 0: none
        std::string sLocation;
    };
    enum class Role { Other, Summary, OptionalText, LocationId, Uuid, Date, CalendarId, EntityType };

    bool ItemLayout() const { return m_itemLayout; }
    void ReadLive();
    void ReadCalendarItems();
    void ReadLocations();
    void ReadEvents();
    void RecoverDeleted();
    bool AddRecoveredEvent(const CarvedRecord& record);
    void ListRow(EventRow row);
    std::string KeyOf(const EventRow& row) const;
    void PublishAll();

    bool m_itemLayout = true;  // CalendarItem (iOS 5 on) or Event
    std::vector<EventRow> m_rows;
    SeenKeys m_rowKeys;
    std::unordered_map<int32_t, std::string> m_locations;  // first title of each Location row id
    std::vector<Role> m_roles;
    int32_t nLocationIdIndex = -1, nSummaryIndex = -1, nDescriptionIndex = -1, nStartIndex = -1, nEndIndex = -1,
            nLocationIndex = -1;
};
