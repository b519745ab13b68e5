#include "NSProgressBlueColorView.h"

#include <QPainter>

#include "Appearance.h"

void NSProgressBlueColorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF bounds(rect());
    p.fillRect(bounds, QColor(222, 222, 222));
    QColor body = Appearance::IsLight(this) ? QColor(210, 233, 255) : QColor(113, 113, 113);
    if (!Appearance::IsLight(this)) body.setAlphaF(0.5f);
    p.fillRect(bounds.adjusted(0, 1, 0, -1), body);
}
