// ChatBubbleLayout: the one layout of a chat message row that the message, WhatsApp and WeChat
// cells share: which side a message takes (the partner's on the reading side, so the sides swap
// in right-to-left languages), where the sender's picture, the name line and the content stand
// for a message of either side, and the painting of the bubble around the content (outline from
// BubblePath).
// Each cell kind gives its own measures (ChatRowMetrics). Rectangles are top-down and relative to
// the cell. Pure layout; PaintBubble paints on the caller's painter. Main thread (painting).
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include "BubblePath.h"

class QPainter;

struct ChatRowMetrics {
    double headSize = 0;    // the square sender picture; 0 for rows without one
    double headEdge = 0;    // picture from the cell's side edge
    double headTop = 0;     // picture's top from the cell's top
    double nameTop = 0;     // name line's top
    double nameHeight = 0;  // name line's height (0: no name line)
    double nameGap = 0;     // between the picture and the name line
    double contentTop = 0;  // between the name line's bottom and the content's top
    double contentGap = 0;  // between the picture and the content
};

struct ChatRowLayout {
    bool onLeft = true;
    QRectF head;     // sender picture
    QRectF name;     // name line; its text aligns towards the picture (nameAlignment)
    Qt::Alignment nameAlignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    QRectF content;  // the message's content (the bubble grows around it)
};

namespace ChatBubbleLayout {
// Whether a message stands at the left: a received one on the reading side (the left for left
// to right, the right for right to left), a sent one on the other.
bool OnLeft(bool received, bool rightToLeft);
// Lays a row out in a cell `width` wide for a content of `content` size on the given side.
ChatRowLayout Layout(double width, const ChatRowMetrics& metrics, bool onLeft, QSizeF content);
// The tail position of a bubble: towards the picture at the top, or at the bottom.
qint64 TailPosition(bool onLeft, bool tailAtTop);
// Fills and strokes a bubble around `rect` (top-down, relative to `cell`) grown by `grow` on
// every side, in one colour, with the tail at `position`. Nothing for an empty rectangle.
void PaintBubble(QPainter* painter, const QRectF& cell, const QRectF& rect, double grow, qint64 position,
                 const QColor& color, double corner = 5);
}  // namespace ChatBubbleLayout
