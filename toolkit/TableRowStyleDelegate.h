// TableRowStyleDelegate: a table row painted in one fixed-colour look over the whole row, with no
// system selection highlight; the design's row views are its aliases (NSTableRowViewWhite,
// NSTableRowViewGray, NSTableRowViewGraybox, NSTableRowViewWhitebox). Main thread only.
#pragma once

#include "FixedColor.h"
#include "RowBackgroundDelegate.h"

class TableRowStyleDelegate : public RowBackgroundDelegate {
    Q_OBJECT
public:
    TableRowStyleDelegate(FixedColor look, QObject* parent = nullptr);

protected:
    void PaintRowBackground(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& row,
                            const QRectF& cell) const override;

private:
    FixedColor m_look;
};

template <FixedColor kLook>
class TableRowStyleDelegateOf : public TableRowStyleDelegate {
public:
    explicit TableRowStyleDelegateOf(QObject* parent = nullptr) : TableRowStyleDelegate(kLook, parent) {}
};

using NSTableRowViewWhite = TableRowStyleDelegateOf<FixedColor::NSTableRowViewWhite>;
using NSTableRowViewGray = TableRowStyleDelegateOf<FixedColor::NSTableRowViewGray>;
using NSTableRowViewGraybox = TableRowStyleDelegateOf<FixedColor::NSTableRowViewGraybox>;
using NSTableRowViewWhitebox = TableRowStyleDelegateOf<FixedColor::NSTableRowViewWhitebox>;
