// RowBackgroundDelegate: base of the delegates that stand in for the design's table row views:
// the subclass paints the row's background (the row's part under this cell), then the cell's
// content is drawn without the system's selection highlight. Owned by its view; main thread only.
#pragma once

#include <QStyledItemDelegate>

class RowBackgroundDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // `row` spans the whole row in the viewport; `cell` is this cell's part of it.
    virtual void PaintRowBackground(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& row,
                                    const QRectF& cell) const = 0;
};
