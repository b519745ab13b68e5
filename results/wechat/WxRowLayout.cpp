/*
 * Computes where the box, icon and name of a row go, and paints them there. Layout works from the
 * row's own top left corner and shifts the frames to the cell's position at the end; Paint takes
 * its frames from Layout, so both must be given the same box width, icon size and direction.
 */
#include "WxRowLayout.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace WxRowLayout {

// For a cell 200 wide with a box of 16 and an icon 30 wide, left to right gives box x 5, icon x 21
// and a name from 56, 134 wide. Right to left gives box x 179, icon x 144 and a name from 0, 139
// wide.
Frames Layout(const QRect& cell, int boxWidth, QSize iconSize, bool rightToLeft) {
    Frames f;
    const int w = cell.width();
    const int iconY = (cell.height() - iconSize.height()) / 2;
    const int boxY = (cell.height() - boxWidth) / 2;
    int iconX;
    if (!rightToLeft) {
        if (boxWidth > 0) f.box = QRect(kBoxX, boxY, boxWidth, boxWidth);
        iconX = boxWidth > 0 ? kBoxX + boxWidth : 0;
        f.icon = QRect(iconX, iconY, iconSize.width(), iconSize.height());
        const int nameX = iconX + iconSize.width() + kNameGap;
        f.name = QRect(nameX, 0, std::max(0, w - nameX - kNameEndGap), cell.height());
        // AlignAbsolute stops Qt from swapping left and right by layout direction, as the
        // mirroring is already done here.
        f.nameAlignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute;
    } else {
        const int boxX = w - (boxWidth + kBoxX);
        if (boxWidth > 0) f.box = QRect(boxX, boxY, boxWidth, boxWidth);
        iconX = boxWidth > 0 ? boxX - (iconSize.width() + kNameGap) : w - iconSize.width();
        f.icon = QRect(iconX, iconY, iconSize.width(), iconSize.height());
        f.name = QRect(0, 0, std::max(0, iconX - kNameGap), cell.height());
        f.nameAlignment = Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute;
    }
    for (QRect* r : {&f.box, &f.icon, &f.name})
        if (!r->isNull()) r->translate(cell.topLeft());
    return f;
}

void Paint(QPainter& painter, const QStyleOptionViewItem& option, const Parts& parts, int boxWidth, QSize iconSize,
           bool rightToLeft) {
    const Frames f = Layout(option.rect, boxWidth, iconSize, rightToLeft);
    painter.save();
    painter.setClipRect(option.rect);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!parts.box.isNull() && !f.box.isNull()) {
        const QSizeF s = parts.box.deviceIndependentSize();
        // QRect::center() rounds down: a box 16 wide at 5 gives 12 although its middle is 13,
        // hence the + 1. The mark keeps its own size.
        painter.drawPixmap(QPointF(f.box.center().x() + 1 - s.width() / 2, f.box.center().y() + 1 - s.height() / 2),
                           parts.box);
    }
    if (!parts.icon.isNull()) painter.drawPixmap(f.icon, parts.icon);
    painter.setFont(option.font);
    painter.setPen(parts.nameColor);
    QString name = parts.name;
    name.replace(u'\n', u' ').replace(u'\r', u' ');
    painter.drawText(f.name, int(f.nameAlignment), option.fontMetrics.elidedText(name, Qt::ElideRight, f.name.width()));
    painter.restore();
}

}  // namespace WxRowLayout
