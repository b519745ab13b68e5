/*
 * Draws a ring of spokes whose opacity depends on a step counter that a timer advances. Each tick
 * only moves the counter and requests a repaint; stopping leaves the last step painted, and
 * starting again goes on from there.
 */
#include "ProgressSpinner.h"

#include <QPainter>

#include "Appearance.h"

namespace {
constexpr int kSpokes = 12;
// Twelve steps of 80 ms make one turn in 960 ms.
constexpr int kStepMs = 80;
}  // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void ProgressSpinner::startAnimation() { m_timer.start(); }

void ProgressSpinner::stopAnimation() { m_timer.stop(); }

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = Appearance::IsDark(this) ? QColor(230, 230, 230) : QColor(80, 80, 80);
    QPen pen(base, side / 10.0, Qt::SolidLine, Qt::RoundCap);
    // With m_step 3, spoke 3 gets alpha 0.15, spoke 4 about 0.23 and spoke 2 the full 1.0.
    for (int i = 0; i < kSpokes; ++i) {
        QColor c = base;
        // The spoke at the current step is the darkest; the ones behind it fade out.
        c.setAlphaF(0.15 + 0.85 * double((i - m_step + kSpokes) % kSpokes) / (kSpokes - 1));
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        p.rotate(360.0 * i / kSpokes);
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        p.restore();
    }
}
