/*
 * Places one message row and paints its bubble. OnLeft() picks the side, Layout() sets picture,
 * name and content inwards from that edge, and TailPosition() turns the side into the position
 * that PaintBubble() hands to BubblePath. The functions share no state, so the caller carries the
 * side from one to the next.
 */
#include "ChatBubbleLayout.h"

#include <QPainter>

namespace ChatBubbleLayout {

bool OnLeft(bool received, bool rightToLeft) { return rightToLeft ? !received : received; }

ChatRowLayout Layout(double width, const ChatRowMetrics& m, bool onLeft, QSizeF content) {
    ChatRowLayout row;
    row.onLeft = onLeft;
    const double headX = onLeft ? m.headEdge : width - m.headEdge - m.headSize;
    row.head = QRectF(headX, m.headTop, m.headSize, m.headSize);
    const double nameTop = m.nameTop;
    if (onLeft) {
        const double x = row.head.right() + m.nameGap;
        row.name = QRectF(x, nameTop, std::max(0.0, width - x), m.nameHeight);
    } else {
        row.name = QRectF(0, nameTop, std::max(0.0, row.head.left() - m.nameGap), m.nameHeight);
    }
    // Absolute: the line keeps to its picture whatever the direction its text is laid out in.
    row.nameAlignment = (onLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const double top = nameTop + m.nameHeight + m.contentTop;
    // With width 320, edge 10, picture 40, gap 8 and content 100, x is 58 on the left and 162 on
    // the right, where the content ends 8 before the picture at 270.
    const double x = onLeft ? row.head.right() + m.contentGap : row.head.left() - m.contentGap - content.width();
    row.content = QRectF(x, top, content.width(), content.height());
    return row;
}

qint64 TailPosition(bool onLeft, bool tailAtTop) {
    if (onLeft) return tailAtTop ? kBubbleLeftTop : kBubbleLeftBottom;
    return tailAtTop ? kBubbleRightTop : kBubbleRightBottom;
}

void PaintBubble(QPainter* painter, const QRectF& cell, const QRectF& rect, double grow, qint64 position,
                 const QColor& color, double corner) {
    // Tested before growing, as grow would give an empty rectangle a size and paint a bubble
    // around nothing.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const QRectF outline = rect.adjusted(-grow, -grow, grow, grow);
    const QPainterPath path =
        BubblePath::makeBubble(BubblePath::TopDown(outline, cell.height()), corner, position).Path();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Combined with the painter's own transform, not replacing it; it flips the bottom-up path
    // back to top-down.
    painter->setTransform(BubblePath::CellTransform(cell), true);
    painter->fillPath(path, color);
    painter->strokePath(path, QPen(color, 1));
    painter->restore();
}

}  // namespace ChatBubbleLayout
