// VideoFrameView: where a video's frames show: the latest frame its player handed over (already
// scaled by the media helper to about this view's size in pixels), drawn centred with its
// proportions kept on black. Owned by its parent (XSMediaPlayer); main thread only.
#pragma once

#include <QImage>
#include <QWidget>

class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget* parent = nullptr);

    void SetFrame(const QImage& frame);
    const QImage& Frame() const { return m_frame; }
    void Clear();
    // The size of frames that fill it: its size in device pixels.
    QSize PixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
};
