/*
 * Replaces QLabel's painting: the text is measured wrapped to the contents width, then drawn in a
 * rectangle of that height centred in the contents.
 */
#include "VerticalTextField.h"

#include <QFontMetricsF>
#include <QPainter>
#include <limits>

VerticalTextField::VerticalTextField(QWidget* parent) : QLabel(parent) { setWordWrap(true); }

QSizeF VerticalTextField::cellSizeForWidth(double width) const {
    if (text().isEmpty()) return {0, 0};
    const QFontMetricsF fm(font());
    // The huge height leaves the width alone to decide the wrapping.
    return fm.boundingRect(QRectF(0, 0, width, std::numeric_limits<double>::max() / 4), Qt::TextWordWrap, text())
        .size();
}

void VerticalTextField::paintEvent(QPaintEvent*) {
    if (text().isEmpty()) return;
    const QRectF box = contentsRect();
    const QSizeF size = cellSizeForWidth(box.width());
    // Text 20 high in a box of 50 starts 15 down; taller text overflows equally above and below.
    const QRectF target(box.x(), box.y() + (box.height() - size.height()) / 2, box.width(), size.height());
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(target, int((alignment() & Qt::AlignHorizontal_Mask) | Qt::TextWordWrap), text());
}
