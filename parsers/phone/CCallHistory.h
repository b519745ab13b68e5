// CCallHistory: the call-history parser. Reads the live calls, carves deleted ones and
// publishes them with their contact names into the engine's CallHistoryList, deleted calls
// first, each group newest first. From iOS 9 the log is the ZCALLRECORD table of
// CallHistory.storedata (Apple times as floating seconds), before it the call table of
// call_history.db (Unix seconds). Made, run once and destroyed by the scan engine's call step;
// owns its working list; scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <string>
#include <vector>

class CCallHistory : public PhoneParserBase {
public:
    explicit CCallHistory(CScanManager* engine);

    // The whole parse; false when stopped, without an engine or manifest, or when the call
    // database does not open.
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    struct CallRow {
        uint8_t bDelete = 0;
        uint8_t bOutgoing = 0;
        std::string sAddress;  // digits only
        int64_t lTime = 0;     // Unix seconds
        int64_t lDuration = 0; // whole seconds
    };
    enum class Role { Other, Date, Address, UniqueId, Duration, Number };

    bool RecordLayout() const { return m_recordLayout; }
    void ReadLive();
    void ReadCalls();
    void ReadCallRecords();
    void RecoverDeleted();
    void PublishAll();
    bool AddRecoveredCall(const CarvedRecord& record);
    void ListRow(CallRow row);

    bool m_recordLayout = true;  // ZCALLRECORD (iOS 9 on) or call
    std::vector<CallRow> m_rows;
    SeenKeys m_rowKeys;  // time + direction + address of every listed row
    std::vector<Role> m_roles;
    int32_t nAddressIndex = -1, nDateIndex = -1, nDurationIndex = -1, nDirectionIndex = -1;
};
