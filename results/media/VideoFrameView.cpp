/*
 * Keeps the latest frame and repaints it scaled and centred on black; with no frame, only the
 * black shows.
 */
#include "VideoFrameView.h"

#include <QPainter>

// Qt no longer clears the background, so paintEvent must fill the whole widget.
VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void VideoFrameView::SetFrame(const QImage& frame) {
    m_frame = frame;
    update();
}

void VideoFrameView::Clear() {
    m_frame = {};
    update();
}

QSize VideoFrameView::PixelSize() const { return size() * devicePixelRatioF(); }

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull()) return;
    // A 1920 by 1080 frame in a 480 by 300 view becomes 480 by 270, leaving 15 black rows above
    // and below.
    QSizeF shown = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(), shown);
    target.moveCenter(QRectF(rect()).center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_frame);
}
