// ProgressSpinner: the spinning progress indicator: twelve spokes, the darkest one turning round
// while it animates. Owned by its parent; its timer runs on the main thread, only
// between startAnimation and stopAnimation.
#pragma once

#include <QTimer>
#include <QWidget>

class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(QWidget* parent = nullptr);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
