// NSRecoryTypeListCell: paints one row of the results sidebar and takes clicks on its check box.
// A head shows its box and label; a kind row is indented 20 points and shows its icon between
// box and label. In right-to-left languages the row is mirrored: box at the right, icon mirrored,
// label right-aligned. A label too long for its row is cut at the end of its name with an
// ellipsis and keeps its count whole; the row's tooltip then gives the whole label. The selected
// row is drawn in the toolkit's row colour. A click on the box tells the delegate (the container)
// AllSelectEvent or RemoveSelectEvent with the row's type and does not change the selected row.
// Owned by the sidebar table; main thread only.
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
    // The font of a row's label: the list's own at the row's size, bold for a head.
    static QFont LabelFont(const QFont& base, bool isHead);
    // A label as it fits `width` in `font`: whole when it fits, else the name cut at its end with
    // an ellipsis, followed by the count suffix whole.
    static QString FittedLabel(const QString& name, const QString& countSuffix, const QFont& font,
                               double width);
    // The row width that shows every row's label of the model whole (box, icon and gaps included).
    static double WidthForLabels(const QAbstractItemModel& model, const QFont& font);

    using BDTableRowView::BDTableRowView;
    void setDelegate(NSRecoryTypeListCellDelegate* delegate) { m_delegate.Set(delegate); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The whole label as the tooltip of a row that shows it cut.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The row's own painting replaces the item's text, icon and check indicator.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // The label's place in the row of `option` (inside the row) and its text as shown there.
    static QRectF LabelRect(const QStyleOptionViewItem& option, bool isHead);
    static QString ShownLabel(const QStyleOptionViewItem& option, const QModelIndex& index);

    DelegateRef<NSRecoryTypeListCellDelegate> m_delegate;
};
