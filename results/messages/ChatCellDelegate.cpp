/*
 * Painting and clicking both ask SceneAt to lay the row out again, so a click is tested against a
 * button computed from the row's current rectangle, with no scene kept between the two. The
 * `painting` argument tells the two uses apart.
 */
#include "ChatCellDelegate.h"

#include <QMouseEvent>

QSize ChatCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Rows take the list's width; the height is the message's own.
    return {1, index.data(Qt::SizeHintRole).toSize().height()};
}

void ChatCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    ChatCellScene scene;
    if (SceneAt(index, option, true, scene)) PaintScene(painter, QRectF(option.rect), scene);
}

bool ChatCellDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    ChatCellScene scene;
    if (!SceneAt(index, option, false, scene) || scene.button.isEmpty()) return false;
    // Scene rectangles are relative to the cell, so the row's corner is subtracted first: a
    // release at (130, 250) in a row starting at (0, 200) is tested as (130, 50).
    const QPointF at = static_cast<QMouseEvent*>(event)->position() - QRectF(option.rect).topLeft();
    if (!scene.button.contains(at)) return false;
    OpenAt(index, const_cast<QWidget*>(option.widget));
    return true;
}
