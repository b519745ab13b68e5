/*
 * Shows another scroll area's vertical position as a fading knob and sends drags of that knob back
 * to it. Signals of the observed bar pass through FollowObserved into setKnobProportion and
 * setFloatValue; a drag passes through DragTo and scrollValueChanged to the bar, whose signal then
 * comes back the same way. The position is held as a fraction from 0 to 1 in m_value, and KnobRect
 * turns it into pixels for both painting and hit testing.
 */
#include "RMSecondaryScroller.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

#include "Appearance.h"
#include "UnflippedFrame.h"

namespace {
// Least knob length in pixels before the inset, so a very long document still leaves something to
// grab.
constexpr double kMinKnob = 18;
}

RMSecondaryScroller::RMSecondaryScroller(const NSRect& frame, QWidget* parent)
    : QWidget(parent), m_opacity(new QGraphicsOpacityEffect(this)) {
    const double w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    UnflippedFrame::SetFrame(this, {frame.x + frame.width - w, frame.y, w, frame.height});
    m_opacity->setOpacity(1.0);
    // The effect fades the whole widget, so paintEvent needs no opacity of its own.
    setGraphicsEffect(m_opacity);
    m_fadeOutTimer.setSingleShot(true);
    m_fadeOutTimer.setInterval(kFadeDelayMs);
    connect(&m_fadeOutTimer, &QTimer::timeout, this, &RMSecondaryScroller::fadeOut);
    setMouseTracking(false);
}

double RMSecondaryScroller::opacity() const { return m_opacity->opacity(); }

void RMSecondaryScroller::setObservedScrollView(QAbstractScrollArea* area) {
    // Without this the former bar would go on triggering FollowObserved, which reads the new area.
    // On the first call the links are empty and nothing happens.
    disconnect(m_valueLink);
    disconnect(m_rangeLink);
    m_observed = area;
    m_proportion = 0.5;
    m_value = 0.5;
    if (area) {
        setHideObservedScrollViewScrollers(true);
        QScrollBar* bar = area->verticalScrollBar();
        m_valueLink = connect(bar, &QScrollBar::valueChanged, this, &RMSecondaryScroller::FollowObserved);
        m_rangeLink = connect(bar, &QScrollBar::rangeChanged, this, &RMSecondaryScroller::FollowObserved);
    }
    update();
}

void RMSecondaryScroller::setHideObservedScrollViewScrollers(bool hide) {
    m_hideObserved = hide;
    if (m_observed)
        m_observed->setVerticalScrollBarPolicy(hide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

// With a bar from 0 to 900, page step 100 and value 450, the proportion is 100 / 1000 = 0.1 and
// the value 0.5. With no range the knob fills the height and the value is 0.
void RMSecondaryScroller::FollowObserved() {
    if (!m_observed) return;
    const QScrollBar* bar = m_observed->verticalScrollBar();
    const double range = double(bar->maximum()) - bar->minimum();
    const double page = bar->pageStep();
    setKnobProportion(range + page > 0 ? page / (range + page) : 1.0);
    setFloatValue(range > 0 ? (bar->value() - bar->minimum()) / range : 0.0);
}

void RMSecondaryScroller::setKnobProportion(double proportion) {
    m_proportion = qBound(0.0, proportion, 1.0);
    update();
}

void RMSecondaryScroller::setFloatValue(double value) {
    m_value = qBound(0.0, value, 1.0);
    // A fade still running would overwrite the full opacity at its next step.
    if (m_fade) m_fade->stop();
    m_opacity->setOpacity(1.0);
    m_fadeOutTimer.start();  // restarts a pending delay
    update();
}

void RMSecondaryScroller::fadeOut() {
    m_fadeOutTimer.stop();
    if (!m_fade) {
        m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
        m_fade->setDuration(250);
    }
    m_fade->stop();
    // Starts from the present opacity, so a call in the middle of a fade causes no jump.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void RMSecondaryScroller::scrollValueChanged() {
    if (!m_observed) return;  // nothing to scroll
    QScrollBar* bar = m_observed->verticalScrollBar();
    // The scrollable distance (document height less the visible height) rounded up.
    const float distance = std::ceil(float(double(bar->maximum()) - bar->minimum()));
    const float y = float(m_value) * distance;
    bar->setValue(bar->minimum() + int(std::lround(y)));
}

// Only a delay still pending is held back; the flag tells leaveEvent to start it afresh.
void RMSecondaryScroller::enterEvent(QEnterEvent* event) {
    if (m_fadeOutTimer.isActive()) {
        m_fadeOutTimer.stop();
        m_fadingOutDelayed = true;
    }
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void RMSecondaryScroller::leaveEvent(QEvent* event) {
    if (m_fadingOutDelayed) {
        m_fadeOutTimer.start();
        m_fadingOutDelayed = false;
    }
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// At height 200, proportion 0.1 and value 0.5 the knob takes 20 pixels from y = 90; the inset
// leaves a rect from 91, 18 high.
QRectF RMSecondaryScroller::KnobRect() const {
    const double h = height();
    const double knob = qMin(h, qMax(kMinKnob, m_proportion * h));
    const double y = m_value * (h - knob);
    return QRectF(2, y + 1, qMax(0.0, width() - 4.0), qMax(0.0, knob - 2));
}

// Inverse of KnobRect: the 2 restores the inset. With that knob, y = 100 and an offset of 10 give
// 90 / 180 = 0.5.
void RMSecondaryScroller::DragTo(double y) {
    const double knob = KnobRect().height() + 2;
    const double travel = height() - knob;
    m_value = travel > 0 ? qBound(0.0, (y - m_dragOffset) / travel, 1.0) : 0.0;
    setFloatValue(m_value);
    scrollValueChanged();
}

void RMSecondaryScroller::mousePressEvent(QMouseEvent* event) {
    const QRectF knob = KnobRect();
    // On the knob the grabbed point stays under the pointer, the 1 making up for the top inset;
    // elsewhere the knob jumps to about its middle.
    m_dragOffset = knob.contains(event->position()) ? event->position().y() - knob.top() + 1 : knob.height() / 2;
    DragTo(event->position().y());
}

void RMSecondaryScroller::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) DragTo(event->position().y());
}

void RMSecondaryScroller::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF knob = KnobRect();
    const double radius = knob.width() / 2;
    // The knob is laid over itself: twice normally, four times under the pointer.
    const int layers = m_hovered ? 4 : 2;
    const bool light = Appearance::IsLight(this);  // the knob follows the appearance as the system's does
    // Two layers of alpha 45 cover about 32%, four about 54%.
    for (int i = 0; i < layers; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(light ? QColor(0, 0, 0, 45) : QColor(255, 255, 255, 45));
        p.drawRoundedRect(knob, radius, radius);
    }
}
