/*
 * Each repaint passes the whole widget as the bounds and only the exposed part as the dirty area.
 */
#include "FixedColorView.h"

#include <QPaintEvent>
#include <QPainter>

#include "Appearance.h"

FixedColorView::FixedColorView(FixedColor look, QWidget* parent) : QWidget(parent), m_look(look) {}

void FixedColorView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    FixedColorPainter::Paint(p, m_look, QRectF(rect()), QRectF(event->rect()), Appearance::IsLight(this));
}
