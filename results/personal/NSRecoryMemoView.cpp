#include "NSRecoryMemoView.h"

#include <QHeaderView>

#include "RecoryDataType.h"
#include "TitleContentPane.h"

NSRecoryMemoView::NSRecoryMemoView(QObject* parent)
    : TitleContentView(RecoryDataType::Reminders, {}, TitleContentPane::kGap, parent) {}

void NSRecoryMemoView::SetColumnWidths() {
    NSRecoryTableView::SetColumnWidths();
    QHeaderView* header = Table()->horizontalHeader();
    header->resizeSection(ReminderColumns::Title, 140);
    header->resizeSection(ReminderColumns::List, 70);
    header->resizeSection(ReminderColumns::Location, 90);
    header->resizeSection(ReminderColumns::State, 100);
}
