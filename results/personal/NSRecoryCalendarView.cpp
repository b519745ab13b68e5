#include "NSRecoryCalendarView.h"

#include <QHeaderView>

#include "RecoryDataType.h"

namespace {
NSRecoryTableView::Rules CalendarRules() {
    NSRecoryTableView::Rules rules;
    rules.headerClick = NSRecoryTableView::HeaderClickRule::KeepHidden;
    return rules;
}
}  // namespace

NSRecoryCalendarView::NSRecoryCalendarView(QObject* parent)
    : TitleContentView(RecoryDataType::Calendar, CalendarRules(), 0, parent) {}

void NSRecoryCalendarView::SetColumnWidths() {
    NSRecoryTableView::SetColumnWidths();
    QHeaderView* header = Table()->horizontalHeader();
    header->resizeSection(CalendarColumns::Title, 170);
    header->resizeSection(CalendarColumns::Addres, 120);
    header->resizeSection(CalendarColumns::BeginTime, 125);
}
