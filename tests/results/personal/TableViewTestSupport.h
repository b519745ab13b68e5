// TableViewTestSupport: what the record table view tests share beyond ViewTestSupport: a view
// loaded with a delivery and shown at once (no timer wait), and the texts of one column of what
// the table shows. Test thread (the Qt main thread) only.
#pragma once

#include <QStringList>

#include "NSRecoryTableView.h"
#include "ViewTestSupport.h"

// StartUpdateUI, the delivery, the refresh and a language pass, in a view of this size.
template <class View>
void LoadView(View& view, const RecoryResults& delivered, QSize size = {800, 500}) {
    view.view()->resize(size);
    view.StartUpdateUI();
    view.AddRecoryFile(delivered);
    view.RefreshNow();
    view.UpdateLanguage();
}

// The display texts of a column, row by row, as the table shows them now.
inline QStringList ShownColumn(const NSRecoryTableView& view, int column) {
    QStringList texts;
    for (int r = 0; r < view.Proxy()->rowCount(); ++r) texts << view.Proxy()->index(r, column).data().toString();
    return texts;
}
