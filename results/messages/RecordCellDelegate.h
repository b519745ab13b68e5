// RecordCellDelegate: paints the cells of a record table: the selected row in the page's
// selection colour (BDTableRowView; a darker grey in the dark appearance), the tick column as the
// "check_ok" / "check_no" mark (dark variants in the dark appearance), and text on one line (line
// breaks shown as spaces), in red for a deleted record (reading at 4.5:1 on its row), else black
// in the light appearance and white in the dark one, aligned to the table's reading side and read
// in its own direction. It paints only; clicks are the view's. Owned by its table; main thread only.
#pragma once

#include "BDTableRowView.h"

class RecordCellDelegate : public BDTableRowView {
    Q_OBJECT
public:
    explicit RecordCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text colour of a cell: red for a deleted record, else by appearance.
    static QColor TextColor(bool deleted, bool light);
    // The chosen row's colour in the dark appearance wherever deleted records show: the default
    // grey would leave their red at 1.5:1, or turn it pale pink to read; on this one a clear red
    // of the same hue reaches 4.5:1, and the row still stands out from the table.
    static QColor SelectionDark() { return {54, 55, 57}; }
    // The tick mark's bundle image name for the state and appearance.
    static QString CheckImageName(bool ticked, bool dark);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
