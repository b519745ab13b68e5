// NSRecoryTypeListCell: paints one row of the results sidebar and takes clicks on its check box.
// A head shows its box and label; a kind row is indented 20 points and shows its icon between
// box and label. In right-to-left languages the row is mirrored: box at the right, icon mirrored,
// label right-aligned. The selected row is drawn in the toolkit's row colour. A click on the box
// tells the delegate (the container) AllSelectEvent or RemoveSelectEvent with the row's type and
// does not change the selected row. Owned by the sidebar table; main thread only.
#pragma once

#include <QRectF>

#include "BDTableRowView.h"
#include "DelegateLifetime.h"
#include "NSRecoryTypeListCellDelegate.h"

class NSRecoryTypeListCell : public BDTableRowView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 24;

    struct Layout {
        QRectF box;
        QRectF icon;  // empty for heads
        QRectF label;
        Qt::Alignment alignment;
    };
    // Where box, icon and label stand in a cell of the given width (top-down, in the cell).
    static Layout CellLayout(double width, bool isHead, bool rightToLeft);
    // The row width that shows every row's label of the model whole (box, icon and gaps included).
    static double WidthForLabels(const QAbstractItemModel& model, const QFont& font);

    using BDTableRowView::BDTableRowView;
    void setDelegate(NSRecoryTypeListCellDelegate* delegate) { m_delegate.Set(delegate); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The row's own painting replaces the item's text, icon and check indicator.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    DelegateRef<NSRecoryTypeListCellDelegate> m_delegate;
};
