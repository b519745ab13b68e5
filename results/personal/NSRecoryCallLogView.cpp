#include "NSRecoryCallLogView.h"

#include <QHeaderView>

#include "CsvRecordsExport.h"
#include "RecoryDataType.h"

namespace {
NSRecoryTableView::Rules CallLogRules() {
    NSRecoryTableView::Rules rules;
    rules.allSelect = NSRecoryTableView::AllSelectScope::ShownList;
    return rules;
}
}  // namespace

NSRecoryCallLogView::NSRecoryCallLogView(QObject* parent)
    : NSRecoryTableView(RecoryDataType::CallLog, CallLogRules(), parent) {
    m_calls = new CallLogModel(this);
    SetModel(m_calls);
}

void NSRecoryCallLogView::AddRecoryFile(const RecoryResults& results) {
    m_calls->SetRecords(SharedRecords<NSCallLogData>(RecoryResultsAs<Delivered<NSCallLogData>>(results)));
    RecordsStored();
}

void NSRecoryCallLogView::SetColumnWidths() {
    NSRecoryTableView::SetColumnWidths();
    QHeaderView* header = Table()->horizontalHeader();
    header->resizeSection(CallLogColumns::Name, 170);
    header->resizeSection(CallLogColumns::Phone, 160);
    header->resizeSection(CallLogColumns::Time, 170);
    header->resizeSection(CallLogColumns::Type, 110);
}

std::unique_ptr<RecoryExport> NSRecoryCallLogView::MakeExport(const std::vector<int>& rows) const {
    return std::make_unique<CsvRecordsExport<NSCallLogData>>(m_calls->RecordsAt(rows), QStringLiteral("CallLog"),
                                                             QStringLiteral("CallLogDataStruct"), &CallLogColumns::Row);
}
