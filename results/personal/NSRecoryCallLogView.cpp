#include "NSRecoryCallLogView.h"

#include <QHeaderView>

#include "RecoryDataType.h"

namespace {
NSRecoryTableView::Rules CallLogRules() {
    NSRecoryTableView::Rules rules;
    rules.allSelect = NSRecoryTableView::AllSelectScope::ShownList;
    return rules;
}
}  // namespace

NSRecoryCallLogView::NSRecoryCallLogView(QObject* parent)
    : RecordListView(RecoryDataType::CallLog, CallLogRules(), parent) {}

void NSRecoryCallLogView::SetColumnWidths() {
    NSRecoryTableView::SetColumnWidths();
    QHeaderView* header = Table()->horizontalHeader();
    header->resizeSection(CallLogColumns::Name, 170);
    header->resizeSection(CallLogColumns::Phone, 160);
    header->resizeSection(CallLogColumns::Time, 170);
    header->resizeSection(CallLogColumns::Type, 110);
}
