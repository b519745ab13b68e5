/*
 * Sets up the calendar view with its header click rule and column widths.
 */
#include "NSRecoryCalendarView.h"

#include "RecoryDataType.h"

namespace {
NSRecoryTableView::Rules CalendarRules() {
    NSRecoryTableView::Rules rules;
    rules.headerClick = NSRecoryTableView::HeaderClickRule::KeepHidden;
    return rules;
}
}  // namespace

NSRecoryCalendarView::NSRecoryCalendarView(QObject* parent)
    : TitleContentView(RecoryDataType::Calendar, CalendarRules(), 0, parent) {
    // One entry for each column after the tick column; both times share a sample text.
    SetPreferredWidths({{170, 60}, {130, 60}, {0, 48, kMinutesSample}, {0, 48, kMinutesSample}});
}
