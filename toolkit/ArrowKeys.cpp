/*
 * Reads the event's key and the view's selection model, and changes neither.
 */
#include "ArrowKeys.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace ArrowKeys {

bool IsUpOrDown(const QKeyEvent* event) { return event->key() == Qt::Key_Up || event->key() == Qt::Key_Down; }

int SelectedRow(const QAbstractItemView* view) {
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection || !selection->hasSelection()) return -1;
    // The current index can lie outside the selection, for instance after a Ctrl-click deselects
    // it; the last selected index then gives the row.
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current)) return current.row();
    const QModelIndexList picked = selection->selectedIndexes();
    return picked.isEmpty() ? -1 : picked.last().row();
}

}  // namespace ArrowKeys
