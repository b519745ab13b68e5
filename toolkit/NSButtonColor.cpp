/*
 * Draws a coloured panel and keeps one child button on top of it. Setters other than the
 * background's go straight to the button, which is held by a QPointer, so they do nothing once it
 * has been destroyed.
 */
#include "NSButtonColor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

NSButtonColor::NSButtonColor(QWidget* parent) : QWidget(parent), m_bt(new NSButton(this)) {
    m_bt->setImageScaling(NSButton::ImageScaling::ProportionallyDown);
    m_bt->setImagePosition(NSButton::ImagePosition::ImageLeft);
    m_bt->setLineBreakMode(NSButton::LineBreak::TruncatingMiddle);
    // A panel 200 wide gives a button at x 5, 190 wide; under 10 the width stays at 0 instead of
    // going negative.
    m_bt->setGeometry(5, 0, qMax(0, width() - 10), height());
}

void NSButtonColor::setBackgroundColor(std::optional<QColor> color) {
    m_backgroundColor = color;
    update();
}

void NSButtonColor::setTitle(const QString& title) {
    if (!m_bt) return;
    m_bt->setTitle(title);
    m_bt->setToolTip(title);
}
void NSButtonColor::setButtonFont(const QFont& font) {
    if (m_bt) m_bt->setFont(font);
}
void NSButtonColor::setTextColor(const QColor& color) {
    if (m_bt) m_bt->setTextColor(color);
}
void NSButtonColor::setImage(const QPixmap& image) {
    if (m_bt) m_bt->setImage(image);
}
void NSButtonColor::setAction(std::function<void()> action) {
    if (!m_bt) return;
    // The earlier connection goes first, or one click would run both the old and the new action.
    // An empty function just leaves the button without one.
    disconnect(m_action);
    if (action) m_action = connect(m_bt, &QAbstractButton::clicked, this, [a = std::move(action)] { a(); });
}

void NSButtonColor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_bt) m_bt->setGeometry(5, 0, qMax(0, width() - 10), height());
}

void NSButtonColor::paintEvent(QPaintEvent* event) {
    if (!m_backgroundColor) return;
    QPainter p(this);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        // The path follows the whole panel, not the exposed part, so a partial repaint keeps the
        // corners in place.
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(clip);
    }
    p.fillRect(event->rect(), *m_backgroundColor);
}
