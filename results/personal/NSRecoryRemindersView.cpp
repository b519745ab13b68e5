/*
 * Builds the notes view with no right-to-left end gap and overrides the base's column sizing.
 */
#include "NSRecoryRemindersView.h"

#include <QHeaderView>

#include "RecoryDataType.h"

NSRecoryRemindersView::NSRecoryRemindersView(QObject* parent)
    : TitleContentView(RecoryDataType::Memo, {}, 0, parent) {}

void NSRecoryRemindersView::SetColumnWidths() {
    // The base sizing runs first, so the settings below have the last word.
    NSRecoryTableView::SetColumnWidths();
    // The title takes the room; the time keeps its width.
    QHeaderView* header = Table()->horizontalHeader();
    // Time is the last column; left on, this would stretch it too.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(NoteColumns::Title, QHeaderView::Stretch);
    header->resizeSection(NoteColumns::Time, 130);
}
