/*
 * Paints only the track; the fill and the text are child widgets placed by hand. A new value goes
 * through setProgress, which clamps and stores it, and then LayOutFill, which turns it into a
 * width. A resize repeats both layouts from the stored values, so the bar keeps its proportion.
 */
#include "ZZProgressView.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "Appearance.h"
#include "NSLanguage.h"
#include "NSProgressBlueColorView.h"
#include "UnflippedFrame.h"

namespace {

// The text over the bar: accent blue in the light appearance, white otherwise, decided when it
// draws.
class ProgressText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // QLabel's own painting is not called, so the colour comes from this pen, not the palette, and
    // the text direction from the program's language.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setLayoutDirection(NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        p.setPen(Appearance::IsLight(this) ? QColor(0, 156, 255) : QColor(Qt::white));
        p.drawText(contentsRect(), int(alignment()), text());
    }
};

}  // namespace

ZZProgressView::ZZProgressView(QWidget* parent) : QWidget(parent) { ZZInit(); }

void ZZProgressView::ZZInit() {
    m_fill = new NSProgressBlueColorView(this);  // owned by this view
    auto* text = new ProgressText(this);
    m_text = text;
    QFont font = text->font();
    font.setPixelSize(15);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    text->setText(Localized(QStringLiteral("扫描进度：0％")));
    text->raise();
    // Must precede setProgress below, which clamps against the total and returns early unless it
    // is above zero.
    m_fTotatProgress = 100;
    LayOutText();
    setProgress(0, Localized(QStringLiteral("正在开始扫描")));
}

void ZZProgressView::setProgress(double progress, const QString& scanText) {
    m_fProgress = progress;
    if (progress > m_fTotatProgress) {
        m_fProgress = qMax(0.0, m_fTotatProgress);
    } else if (progress < 0) {
        m_fProgress = 0;
    }
    if (m_fTotatProgress <= 0) return;
    m_text->setText(scanText);
    LayOutFill();
}

void ZZProgressView::LayOutFill() {
    if (m_fTotatProgress <= 0 || !m_fill) return;
    const double W = width();
    const double H = height();
    // 25 of 100 on a bar 400 wide gives 100, placed at x = 0, or at x = 300 when growing from the
    // right.
    const double w = float(m_fProgress / m_fTotatProgress * W);
    const bool rightToLeft = NSLanguage::shareInstance().Direction() == 1;
    UnflippedFrame::SetFrame(m_fill, {rightToLeft ? W - w : 0, 0, w, H});
}

// At 1000 wide the text gets 1000 - 480 = 520; below 780 the minimum of 300 applies and the text
// reaches into the side room.
void ZZProgressView::LayOutText() {
    // Centred, as wide as the bar allows beside the controls at both ends (long translations).
    const double w = std::max(300.0, width() - 2.0 * kSideControlsWidth);
    if (m_text) UnflippedFrame::SetFrame(m_text, {width() / 2.0 - w / 2, height() / 2.0 - 10, w, 20});
}

void ZZProgressView::ShowTitle(const QString& text) {
    m_text->show();
    m_text->setText(text);
    // Stored as 0 so that a later resize keeps the bar empty.
    m_fProgress = 0;
    UnflippedFrame::SetFrame(m_fill, {0, 0, 0, double(height())});
}

// Shows again what HiddenRogress hid, with an empty text; the progress and the fill's width stay
// as they were.
void ZZProgressView::InitProgressTitle() {
    m_text->show();
    m_text->setText(QString());
    m_fill->show();
}

void ZZProgressView::HiddenRogress() {
    m_fill->hide();
    m_text->hide();
}

void ZZProgressView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutFill();
    LayOutText();
}

void ZZProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF bounds(rect());
    if (!Appearance::IsLight(this)) {
        // Dark: an opaque track darker than the fill, so the white texts read on both.
        p.fillRect(bounds, QColor(58, 58, 60));
        return;
    }
    QColor track(222, 222, 222);
    track.setAlphaF(0.2f);
    p.fillRect(bounds, track);
    QColor inner(255, 255, 255);
    inner.setAlphaF(0.2f);
    // Inset by one pixel at top and bottom, so the grey alone shows there as thin edge lines.
    p.fillRect(bounds.adjusted(0, 1, 0, -1), inner);
}
