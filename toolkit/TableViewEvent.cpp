/*
 * Reports the selected row to the delegate once the base table has handled an up or down key.
 */
#include "TableViewEvent.h"

#include <QKeyEvent>

#include "ArrowKeys.h"

qint64 TableViewEvent::selectedRow() const { return ArrowKeys::SelectedRow(this); }

void TableViewEvent::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);  // the selection moves as usual first
    if (!ArrowKeys::IsUpOrDown(event)) return;
    const qint64 row = selectedRow();
    // Null when the delegate is gone or lacks the interface.
    auto* d = dynamic_cast<TableViewEventDelegate*>(m_delegate.data());
    if (row != -1 && d) d->SelectRowEvent(row);
}
