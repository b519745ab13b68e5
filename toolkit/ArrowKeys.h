// ArrowKeys: the one test the table and outline helpers share: was this key the up or the down
// arrow, and does the view have a selected row afterwards. Stateless; main thread only.
#pragma once

class QAbstractItemView;
class QKeyEvent;

namespace ArrowKeys {
bool IsUpOrDown(const QKeyEvent* event);
// The selected row (the current one when several are selected), -1 without a selection.
int SelectedRow(const QAbstractItemView* view);
}  // namespace ArrowKeys
