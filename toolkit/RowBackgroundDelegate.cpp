#include "RowBackgroundDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

void RowBackgroundDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    QRectF row(option.rect);
    if (view) row = QRectF(0, option.rect.top(), view->viewport()->width(), option.rect.height());
    painter->save();
    painter->setClipRect(option.rect);
    // Some styles paint the selection under the cell before the delegate runs: cover it with the
    // unselected look, so only the row's own background shows.
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    PaintRowBackground(*painter, option, row, QRectF(option.rect));
    painter->restore();
    QStyleOptionViewItem content = option;
    content.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, content, index);
}
