/*
 * Passes each repaint to the delegate; without one that implements the interface, nothing is
 * drawn.
 */
#include "TitleViewBackgroundView.h"

#include <QPaintEvent>
#include <QPainter>

void TitleViewBackgroundView::paintEvent(QPaintEvent* event) {
    auto* d = dynamic_cast<TitleViewBackgroundViewDelegate*>(m_delegate.data());
    if (!d) return;
    QPainter p(this);
    d->drawRect(p, event->rect());
}
