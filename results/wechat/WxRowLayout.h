// WxRowLayout: the one row layout of the WeChat contacts view's two lists: a tick box, an icon
// and a name, placed from the leading edge of the reading direction (left to right: box at 5,
// icon right after it, name 5 further and ending 10 before the edge; right to left the mirror,
// name right-aligned), and the painting of those parts over a row that its delegate has drawn.
// Pure geometry and painting; main thread (QPainter on widgets).
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

namespace WxRowLayout {
inline constexpr int kBoxX = 5;
inline constexpr int kNameGap = 5;
inline constexpr int kNameEndGap = 10;

struct Frames {
    QRect box;  // empty when the row has no box
    QRect icon;
    QRect name;
    Qt::Alignment nameAlignment;
};
// The frames of a row `cell` (view coordinates), with a box of `boxWidth` (0: no box) and an
// icon of `iconSize`, both centred on the row's height.
Frames Layout(const QRect& cell, int boxWidth, QSize iconSize, bool rightToLeft);

struct Parts {
    QPixmap box;   // the tick mark; null for none
    QPixmap icon;  // scaled into the icon frame
    QString name;  // one line, elided at the end
    QColor nameColor;
};
// Paints the parts into their frames of `cell`.
void Paint(QPainter& painter, const QStyleOptionViewItem& option, const Parts& parts, int boxWidth, QSize iconSize,
           bool rightToLeft);
}  // namespace WxRowLayout
