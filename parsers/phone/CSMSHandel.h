// CSMSHandel: carves the handle table of the message database (iOS 5 on) for CSMS, so that a
// recovered message can still be attributed to a phone number. It opens the database a second
// time on its own, carves the handle table's page versions that a write-ahead log superseded,
// tries every offset of the table's leaf pages (live cells included: CSMS keeps the live row of
// a row id) and hands each carved SMS handle to CSMS::AddHandle.
// Made, run and destroyed by CSMS; the CSMS and the engine are borrowed. Scan worker only.
#pragma once

#include "CCommonInterFace.h"

#include <string>
#include <vector>

class CSMS;
class CScanManager;

class CSMSHandel : public CCommonInterFace {
public:
    CSMSHandel(CScanManager* engine, CSMS* sms, std::string databasePath);

    // False only without a CSMS or when stopped on entry; a database that does not open ends
    // the run as a success with nothing carved.
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    enum class Role { Other, Id, Service, UncanonicalizedId, Country };

    CSMS* m_sms;
    std::string m_path;
    std::vector<Role> m_roles;
    int32_t nIdIndex = -1;
};
