/*
 * Paints the fixed background on the viewport, then lets QTableView draw its cells over it.
 */
#include "NSTableBackground.h"

#include <QPaintEvent>
#include <QPainter>

#include "Appearance.h"
#include "FixedColor.h"

NSTableBackground::NSTableBackground(QWidget* parent) : QTableView(parent) {
    viewport()->setAutoFillBackground(false);
}

void NSTableBackground::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before QTableView opens its own on the same viewport.
        QPainter p(viewport());
        FixedColorPainter::Paint(p, FixedColor::NSTableBackground, QRectF(viewport()->rect()),
                                 QRectF(event->rect()), Appearance::IsLight(this));
    }
    QTableView::paintEvent(event);
}
