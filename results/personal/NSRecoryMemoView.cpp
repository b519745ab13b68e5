/*
 * Sets up the reminders table with a right-to-left end gap of kGap and five widths, as many as
 * ReminderColumns has columns after the tick.
 */
#include "NSRecoryMemoView.h"

#include "RecoryDataType.h"
#include "TitleContentPane.h"

NSRecoryMemoView::NSRecoryMemoView(QObject* parent)
    : TitleContentView(RecoryDataType::Reminders, {}, TitleContentPane::kGap, parent) {
    SetPreferredWidths({{140, 60},
                        {80, 48},
                        {100, 48},
                        {0, 48, {}, QStringLiteral("NotCompleteCell")},
                        {0, 48, kSecondsSample}});
}
