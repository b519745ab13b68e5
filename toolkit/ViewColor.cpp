/*
 * Places itself once from the unflipped frame, then fills just the area being repainted; setting a
 * colour schedules a repaint.
 */
#include "ViewColor.h"

#include <QPaintEvent>
#include <QPainter>

#include "UnflippedFrame.h"

ViewColor::ViewColor(const NSRect& frame, const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    UnflippedFrame::SetFrame(this, frame);
}

void ViewColor::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ViewColor::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), m_color);
}
