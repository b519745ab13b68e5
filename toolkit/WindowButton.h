// WindowButton: one of the three buttons a window of the program draws in its own title bar
// (close, minimise, zoom): a small coloured circle that shows its sign while the pointer is over
// it, the same under every window manager. Owned by its window; main thread only.
#pragma once

#include <QAbstractButton>

#include "WindowButtonRule.h"

class WindowButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 14;

    WindowButton(WindowButtonRule::Button kind, QWidget* parent);
    WindowButtonRule::Button Kind() const { return m_kind; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WindowButtonRule::Button m_kind;
    bool m_hover = false;
};
