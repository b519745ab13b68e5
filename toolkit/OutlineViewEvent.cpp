/*
 * QTreeView handles the key first, so the delegate is told after the selection has moved.
 */
#include "OutlineViewEvent.h"

#include <QKeyEvent>

#include "ArrowKeys.h"

void OutlineViewEvent::keyPressEvent(QKeyEvent* event) {
    QTreeView::keyPressEvent(event);
    if (!ArrowKeys::IsUpOrDown(event)) return;
    // The cast yields null for a missing delegate or one without the interface.
    auto* d = dynamic_cast<OutlineViewEventDelegate*>(m_delegate.data());
    if (ArrowKeys::SelectedRow(this) != -1 && d) d->OutlineViewSelectRowEvent(this);
}
