/*
 * Keeps an overlay child on a view, found or made by Of(). The overlay filters the view's events,
 * and Follow() refits it and the view's mask after a resize or a new child. It paints the border
 * itself, while mask and shadow are set on the view; the background colour is just stored for the
 * view's own painting to read.
 */
#include "ViewLayer.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

ViewLayer::ViewLayer(QWidget* view) : QWidget(view), m_view(view) {
    setObjectName(QStringLiteral("ViewLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    view->installEventFilter(this);
    Follow();
    show();
}

ViewLayer* ViewLayer::Of(QWidget* view, bool create) {
    if (!view) return nullptr;
    // Direct children only, so that the layer of a nested view is not taken for this one's.
    if (auto* layer = view->findChild<ViewLayer*>(QStringLiteral("ViewLayer"), Qt::FindDirectChildrenOnly))
        return layer;
    return create ? new ViewLayer(view) : nullptr;  // owned by the view
}

void ViewLayer::setBorderWidth(double width) {
    if (m_borderWidth == width) return;  // views set these while they draw: no needless repaint
    m_borderWidth = width;
    update();
}

void ViewLayer::setBorderColor(const QColor& color) {
    if (m_borderColor == color) return;
    m_borderColor = color;
    update();
}

void ViewLayer::setCornerRadius(double radius) {
    if (m_cornerRadius == radius) return;
    m_cornerRadius = radius;
    Follow();
    update();
}

void ViewLayer::setMasksToBounds(bool masks) {
    m_masksToBounds = masks;
    Follow();
}

void ViewLayer::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    if (m_view) m_view->update();
}

void ViewLayer::setShadow(const QColor& color, double opacity, double radius) {
    if (!m_view) return;
    auto* effect = new QGraphicsDropShadowEffect();  // owned by the view once set
    QColor c = color;
    // The opacity scales the colour's own alpha: 0.5 at opacity 0.5 gives 0.25.
    c.setAlphaF(float(c.alphaF() * opacity));
    effect->setColor(c);
    effect->setOffset(0, 0);
    effect->setBlurRadius(radius * 2);  // a blur radius here spans about two of the design's
    // The view deletes its previous effect here, so repeated calls do not pile up.
    m_view->setGraphicsEffect(effect);
}

void ViewLayer::Follow() {
    if (!m_view) return;
    setGeometry(m_view->rect());
    // A child added later is stacked on top, which would cover the border.
    raise();
    if (m_masksToBounds && m_cornerRadius > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(m_view->rect()), m_cornerRadius, m_cornerRadius);
        // The mask is a fixed shape in whole pixels, so it has to be rebuilt whenever the view's
        // size or the radius changes.
        m_view->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        m_view->clearMask();
    }
}

bool ViewLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) Follow();
    return QWidget::eventFilter(watched, event);
}

void ViewLayer::paintEvent(QPaintEvent*) {
    if (m_borderWidth <= 0 || !m_borderColor) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double half = m_borderWidth / 2;
    // A pen straddles its path, so the path moves in by half the width: a border of 2 on a view
    // 100 wide runs along 1 and 99 and covers 0 to 2 and 98 to 100. The radius shrinks by the same
    // half, 8 to 7, which keeps the outer curve at 8.
    const QRectF inner = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(QPen(*m_borderColor, m_borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner, qMax(0.0, m_cornerRadius - half), qMax(0.0, m_cornerRadius - half));
}
