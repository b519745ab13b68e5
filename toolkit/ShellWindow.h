// ShellWindow: the program's top-level window without a window-manager frame. It draws its own
// title bar buttons (close, minimise, zoom) placed by WindowButtonRule, may carry the shared menu
// bar beside them, moves when dragged by its title strip and resizes from its edges when
// resizable, so it looks and behaves the same under every window manager. The close button runs
// the controller's action (by default the window closes). Owned by its window controller; main
// thread only.
#pragma once

#include <QColor>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "WindowButton.h"

class ShellWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 28;

    explicit ShellWindow(QWidget* parent = nullptr);

    WindowButton* StandardWindowButton(WindowButtonRule::Button which) const { return m_buttons.at(which); }
    // The close button, and a close asked for by the window system, run this instead of closing
    // (empty: the window closes). Closes from code always close.
    void SetCloseButtonAction(std::function<void()> action) { m_closeAction = std::move(action); }
    void PressCloseButton();

    // A menu bar in the title bar beside the buttons; the window takes it.
    void SetMenuBar(QMenuBar* bar);
    QMenuBar* MenuBar() const { return m_menuBar; }

    // Places the buttons by the rule for the current width and writing direction, the menu bar
    // beside them, and keeps all of them above the window's content.
    void UpdateWindowsBt();

    // Hides the minimise and zoom buttons (small windows that only close).
    void KeepOnlyCloseButton();

    void SetResizable(bool resizable);
    // Height of the strip along the top edge that drags the window (default: the title bar).
    void SetDragHeight(int height) { m_dragHeight = height; }
    // Background, light and dark, chosen at every draw.
    void SetBackgroundColors(const QColor& light, const QColor& dark);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After every change of size: controllers lay out their content.
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ToggleZoom();

    std::array<WindowButton*, 3> m_buttons{};
    QPointer<QMenuBar> m_menuBar;
    std::vector<QWidget*> m_grips;
    std::function<void()> m_closeAction;
    int m_dragHeight = kTitleBarHeight;
    bool m_dragging = false;
    bool m_placed = false;
    QPoint m_dragOffset;
    QColor m_light{Qt::white};
    QColor m_dark{0x34, 0x35, 0x36};
};
