#include "NSProgressBlueColorView.h"

#include <QPainter>

#include "Appearance.h"

void NSProgressBlueColorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF bounds(rect());
    if (Appearance::IsLight(this)) {
        p.fillRect(bounds, QColor(222, 222, 222));
        p.fillRect(bounds.adjusted(0, 1, 0, -1), QColor(210, 233, 255));
        return;
    }
    // In the dark appearance the design's light grey would leave the white texts over the fill
    // (device name, progress line) near 2:1; the same grey, darker, keeps them above 4.5:1.
    p.fillRect(bounds, QColor(120, 120, 120));
    p.fillRect(bounds.adjusted(0, 1, 0, -1), QColor(96, 96, 96));
}
