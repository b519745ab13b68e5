#include "CSMSHandel.h"

#include "CSMS.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "ScanCategory.h"
#include "TextHelpers.h"

#include <algorithm>

namespace {
constexpr const char* kHandleTable = "handle";
}  // namespace

CSMSHandel::CSMSHandel(CScanManager* engine, CSMS* sms, std::string databasePath)
    : CCommonInterFace(engine, ToMask(ScanCategory::Sms)), m_sms(sms), m_path(std::move(databasePath)) {}

bool CSMSHandel::Run() {
    if (!m_sms || IsStopped()) return false;
    szTableName = kHandleTable;
    if (m_path.empty() || !OpenDatabase(m_path, false)) return true;
    nColumnCount = ReadColumns(kHandleTable);
    if (nColumnCount > 0) {
        pColumnKinds.assign(static_cast<size_t>(nColumnCount), 0);
        pColumnSizes.assign(static_cast<size_t>(nColumnCount), 0);
        if (BindColumns()) {
            const int32_t root = TableRootpage(kHandleTable);
            std::vector<uint64_t> leaves;
            if (root > 0) CollectLeafPages(static_cast<uint32_t>(root), leaves);
            // A handle deleted in a write-ahead log may be whole only in a page version the log
            // superseded; its copy in the file, when any, has lost its row id. Those versions
            // come first, so that the row they gave is not reported again.
            const std::vector<const OlderPageVersion*> older = OlderVersionsOfBoundTable();
            nProgressPos = 0;
            nProgressTotal = static_cast<int32_t>(std::min<size_t>(leaves.size() + older.size(), INT32_MAX));
            ScanOlderVersions(older);
            for (uint64_t leaf : leaves) {
                if (IsStopped()) break;
                StepProgress(2);
                const auto page = static_cast<uint32_t>(leaf);
                // Every offset, live cells included: a row id already listed keeps its live row.
                if (ReadPage(page)) ScanPage(page, false);
            }
        }
    }
    Close();
    return true;
}

bool CSMSHandel::BindColumns() {
    m_roles = MapColumnRoles(lstColumns,
                             {{"id", Role::Id}, {"service", Role::Service},
                              {"uncanonicalized_id", Role::UncanonicalizedId}, {"country", Role::Country}},
                             Role::Other);
    nIdIndex = ColumnIndex("id");
    return nIdIndex >= 0;
}

bool CSMSHandel::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::Id:
            if (kind != sqlitefmt::kKindText || value.bytes.empty()) return false;
            value.bytes = NormalizePhoneNumber(value.bytes);
            return !value.bytes.empty();
        case Role::Service: return kind == sqlitefmt::kKindText && value.bytes == "SMS";
        case Role::UncanonicalizedId:
            return kind == sqlitefmt::kKindNull ||
                   (kind == sqlitefmt::kKindText && !value.bytes.empty() && IsAllDigits(value.bytes));
        case Role::Country: return kind == sqlitefmt::kKindText;
        case Role::Other: return true;
    }
    return true;
}

bool CSMSHandel::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    const CarvedField id = FieldOf(record, nIdIndex);
    if (!id.HasBytes()) return false;
    m_sms->AddHandle(rowid, id.Bytes());
    return true;
}
