/*
 * Sets up the call history view with its select-all rule and column widths.
 */
#include "NSRecoryCallLogView.h"

#include "RecoryDataType.h"

namespace {
NSRecoryTableView::Rules CallLogRules() {
    NSRecoryTableView::Rules rules;
    rules.allSelect = NSRecoryTableView::AllSelectScope::ShownList;
    return rules;
}
}  // namespace

NSRecoryCallLogView::NSRecoryCallLogView(QObject* parent)
    : RecordListView(RecoryDataType::CallLog, CallLogRules(), parent) {
    // The last sample has the shape DurationText gives below 100 hours.
    SetPreferredWidths({{170, 60}, {160, 60}, {0, 48, kSecondsSample}, {110, 60}, {0, 48, QStringLiteral("00:00:00")}});
}
