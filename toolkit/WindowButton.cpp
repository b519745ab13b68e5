/*
 * Paints a round title-bar button by hand from its kind, the hover flag kept by the enter and
 * leave events, and the pressed and enabled states held by QAbstractButton, which also handles the
 * clicks. The kind decides the colour, the sign and the name, used both for accessibility and as
 * object name.
 */
#include "WindowButton.h"

#include <QPainter>
#include <QPainterPath>

namespace {
QColor Fill(WindowButtonRule::Button kind) {
    switch (kind) {
    case WindowButtonRule::Close: return QColor(0xff, 0x5f, 0x57);
    case WindowButtonRule::Minimise: return QColor(0xfe, 0xbc, 0x2e);
    case WindowButtonRule::Zoom: return QColor(0x28, 0xc8, 0x40);
    }
    // Reached just for a value outside the enum.
    return Qt::gray;
}

QString Name(WindowButtonRule::Button kind) {
    switch (kind) {
    case WindowButtonRule::Close: return QStringLiteral("close");
    case WindowButtonRule::Minimise: return QStringLiteral("minimise");
    case WindowButtonRule::Zoom: return QStringLiteral("zoom");
    }
    return {};
}
}  // namespace

WindowButton::WindowButton(WindowButtonRule::Button kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind) {
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(Name(kind));
    setObjectName(Name(kind));
    resize(kSize, kSize);
}

void WindowButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the outline inside the widget: at 14 wide the circle is 13, and the 0.8 pen
    // adds 0.4 on each side.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = isEnabled() ? Fill(m_kind) : QColor(0xc8, 0xc8, 0xc8);
    // Done before the outline and sign colours are derived, so both darken along with a pressed
    // button.
    if (isDown()) fill = fill.darker(120);
    p.setPen(QPen(fill.darker(125), 0.8));
    p.setBrush(fill);
    p.drawEllipse(circle);
    // A disabled button shows no sign, even under the pointer.
    if ((!m_hover && !isDown()) || !isEnabled()) return;
    // The sign, in a dark tone of the button's colour.
    p.setPen(QPen(fill.darker(300), 1.3, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    // On a 13-wide circle r is 3.12. The cross's diagonal arms reach about 4.4 from the centre and
    // the straight strokes, lengthened by 1.3, about 4.1, so the signs look alike in size.
    const double r = circle.width() * 0.24;
    switch (m_kind) {
    case WindowButtonRule::Close:
        p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        break;
    case WindowButtonRule::Minimise: p.drawLine(c + QPointF(-r * 1.3, 0), c + QPointF(r * 1.3, 0)); break;
    case WindowButtonRule::Zoom:
        p.drawLine(c + QPointF(-r * 1.3, 0), c + QPointF(r * 1.3, 0));
        p.drawLine(c + QPointF(0, -r * 1.3), c + QPointF(0, r * 1.3));
        break;
    }
}
