/*
 * Gives a frameless window what a frame would supply: buttons, moving, resizing and a first
 * position. UpdateWindowsBt is the shared layout step, run after a resize, a new menu bar or a
 * change of its titles; it places buttons, menu bar and grips in that order, each raised above the
 * last. Moves and resizes are first offered to the window system and, if it declines, follow the
 * pointer from the state saved at the press.
 */
#include "ShellWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "Appearance.h"
#include "NSLanguage.h"

namespace {

// Thickness in pixels of the edge strips and side of the square corners.
constexpr int kGripWidth = 5;

// An invisible strip along an edge or corner that resizes its window: through the window
// system where it offers that, else by following the pointer.
class EdgeGrip : public QWidget {
public:
    EdgeGrip(Qt::Edges edges, QWidget* window) : QWidget(window), m_edges(edges) {
        // Qt fills no background here, so the window's content shows through the strip.
        setAttribute(Qt::WA_NoSystemBackground);
        // A corner carries two edge flags and so equals neither single edge; it falls through to
        // one of the diagonal cursors.
        const bool horizontal = edges == Qt::LeftEdge || edges == Qt::RightEdge;
        const bool vertical = edges == Qt::TopEdge || edges == Qt::BottomEdge;
        const bool mainDiagonal = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        setCursor(horizontal ? Qt::SizeHorCursor
                  : vertical ? Qt::SizeVerCursor
                  : mainDiagonal ? Qt::SizeFDiagCursor
                                 : Qt::SizeBDiagCursor);
    }

    // Edges stop short of the corners, so grips do not overlap. In a window of 400 by 300 the left
    // one is at (0, 5), 5 by 290, and the bottom right one at (395, 295), 5 by 5. Must run again
    // after each change of the window's size.
    void Place() {
        const QRect r = parentWidget()->rect();
        const int g = kGripWidth;
        const int x = (m_edges & Qt::LeftEdge) ? 0 : (m_edges & Qt::RightEdge) ? r.width() - g : g;
        const int y = (m_edges & Qt::TopEdge) ? 0 : (m_edges & Qt::BottomEdge) ? r.height() - g : g;
        const int w = (m_edges & (Qt::LeftEdge | Qt::RightEdge)) ? g : r.width() - 2 * g;
        const int h = (m_edges & (Qt::TopEdge | Qt::BottomEdge)) ? g : r.height() - 2 * g;
        setGeometry(x, y, w, h);
        raise();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        QWidget* w = window();
        // When the system takes over, m_following stays false and mouseMoveEvent does nothing.
        if (w->windowHandle() && w->windowHandle()->startSystemResize(m_edges)) return;
        // Global coordinates, since the grip itself moves along with the window it resizes.
        m_start = event->globalPosition().toPoint();
        m_startGeometry = w->geometry();
        m_following = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_following) return;
        QWidget* w = window();
        const QPoint d = event->globalPosition().toPoint() - m_start;
        // Worked out from the geometry at the press and not from the last step, so a pointer that
        // goes past the minimum and comes back meets the edge where it left it.
        QRect g = m_startGeometry;
        const QSize min = w->minimumSize();
        // The opposite edge stays put while the dragged one is held at the limit. With left 100,
        // right 499 and a minimum width of 300, a drag of 150 to the right gives the smaller of
        // 250 and 199, so 199.
        if (m_edges & Qt::LeftEdge) g.setLeft(qMin(g.left() + d.x(), g.right() - min.width()));
        if (m_edges & Qt::RightEdge) g.setRight(qMax(g.right() + d.x(), g.left() + min.width()));
        if (m_edges & Qt::TopEdge) g.setTop(qMin(g.top() + d.y(), g.bottom() - min.height()));
        if (m_edges & Qt::BottomEdge) g.setBottom(qMax(g.bottom() + d.y(), g.top() + min.height()));
        w->setGeometry(g);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_following = false; }

private:
    Qt::Edges m_edges;
    bool m_following = false;
    QPoint m_start;
    QRect m_startGeometry;
};

}  // namespace

ShellWindow::ShellWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_StyledBackground, false);
    for (auto kind : {WindowButtonRule::Close, WindowButtonRule::Minimise, WindowButtonRule::Zoom})
        m_buttons[kind] = new WindowButton(kind, this);
    connect(m_buttons[WindowButtonRule::Close], &QAbstractButton::clicked, this, [this] { PressCloseButton(); });
    connect(m_buttons[WindowButtonRule::Minimise], &QAbstractButton::clicked, this, [this] { showMinimized(); });
    connect(m_buttons[WindowButtonRule::Zoom], &QAbstractButton::clicked, this, [this] { ToggleZoom(); });
}

void ShellWindow::PressCloseButton() {
    // close() from here is not spontaneous, so closeEvent lets it through.
    if (m_closeAction) m_closeAction();
    else close();
}

void ShellWindow::ToggleZoom() {
    if (isMaximized()) showNormal();
    else showMaximized();
}

void ShellWindow::SetMenuBar(QMenuBar* bar) {
    delete m_menuBar.data();
    m_menuBar = bar;
    if (!bar) return;
    bar->setParent(this);
    // Keeps the bar inside this window on desktops that would move it to a global menu bar.
    bar->setNativeMenuBar(false);
    bar->setAutoFillBackground(false);
    bar->setAttribute(Qt::WA_TranslucentBackground);
    bar->setStyleSheet(QStringLiteral("QMenuBar { background: transparent; border: none; }"
                                      "QMenuBar::item { background: transparent; padding: 2px 8px; }"
                                      "QMenuBar::item:selected { background: rgba(128,128,128,60); border-radius: 4px; }"));
    bar->installEventFilter(this);  // its titles change with the language: it is placed again
    // setParent hides a widget, so it has to be shown again.
    bar->show();
    UpdateWindowsBt();
}

// The filter sees the event before the menu bar does. The layout is queued so that the bar is
// measured after it has taken in the change, and the event itself is passed on.
bool ShellWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menuBar && (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded ||
                                 event->type() == QEvent::ActionRemoved))
        QMetaObject::invokeMethod(this, [this] { UpdateWindowsBt(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void ShellWindow::UpdateWindowsBt() {
    const bool rightToLeft = NSLanguage::shareInstance().Direction() != 0;
    std::array<double, 3> widths{};
    for (size_t i = 0; i < m_buttons.size(); ++i) widths[i] = m_buttons[i]->width();
    const auto origins = WindowButtonRule::Origins(width(), rightToLeft, widths);
    // Start at the opposite ends, so the loop narrows them to the outer bounds of the button
    // group. Hidden buttons count too, and the menu bar keeps its place without them.
    double left = width(), right = 0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        WindowButton* b = m_buttons[i];
        // The rule's y is measured upwards from the title bar's bottom edge.
        b->move(qRound(origins[i].x()), qRound(kTitleBarHeight - origins[i].y() - b->height()));
        b->raise();
        left = qMin(left, origins[i].x());
        right = qMax(right, origins[i].x() + b->width());
    }
    if (m_menuBar) {
        m_menuBar->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        m_menuBar->adjustSize();
        const QSize hint = m_menuBar->sizeHint();
        // Leaves at least 2 pixels above and below: a hint 30 high is cut to 24 and placed at y =
        // 2. The bar starts 12 pixels beyond the buttons, or ends 12 before them when written
        // right to left.
        const int h = qMin(hint.height(), kTitleBarHeight - 4);
        const int x = rightToLeft ? qRound(left) - 12 - hint.width() : qRound(right) + 12;
        m_menuBar->setGeometry(x, (kTitleBarHeight - h) / 2, hint.width(), h);
        m_menuBar->raise();
    }
    // Last, so that the grips lie on top and still get the mouse where they overlap a button or
    // the menu bar. The cast relies on m_grips being filled by SetResizable alone.
    for (QWidget* grip : m_grips) static_cast<EdgeGrip*>(grip)->Place();
}

void ShellWindow::KeepOnlyCloseButton() {
    StandardWindowButton(WindowButtonRule::Minimise)->hide();
    // This also turns off zooming by double click, which checks whether this button is hidden.
    StandardWindowButton(WindowButtonRule::Zoom)->hide();
}

void ShellWindow::SetResizable(bool resizable) {
    // Old grips go first, so a repeated call does not stack a second set. An empty m_grips also
    // tells mouseDoubleClickEvent that the window is not resizable.
    for (QWidget* grip : m_grips) delete grip;
    m_grips.clear();
    if (!resizable) return;
    for (Qt::Edges edges : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                            Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                            Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge}) {
        auto* grip = new EdgeGrip(edges, this);
        grip->Place();
        // A child added to a window already on screen stays hidden until shown.
        grip->show();
        m_grips.push_back(grip);
    }
}

void ShellWindow::SetBackgroundColors(const QColor& light, const QColor& dark) {
    m_light = light;
    m_dark = dark;
    update();
}

void ShellWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Appearance::IsDark(this) ? m_dark : m_light);
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Controllers lay out their content first; the buttons, menu bar and grips are then raised
    // above it.
    emit Resized();
    UpdateWindowsBt();
}

void ShellWindow::showEvent(QShowEvent* event) {
    // Shown for the first time: in the middle of its screen (no window manager places it).
    if (!m_placed) {
        // Set once, so hiding and showing the window again keeps the place the user gave it.
        m_placed = true;
        if (QScreen* screen = this->screen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    // Spontaneous events come from the window system. A close() made by the action itself is not
    // one, so it closes the window and does not run the action again.
    if (event->spontaneous() && m_closeAction) {
        event->ignore();
        m_closeAction();
        return;
    }
    QWidget::closeEvent(event);
}

void ShellWindow::mousePressEvent(QMouseEvent* event) {
    // With the default strip of 28 pixels a press at y = 27 drags and one at y = 28 does not.
    if (event->button() != Qt::LeftButton || event->position().y() >= m_dragHeight) return QWidget::mousePressEvent(event);
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    m_dragging = true;
    // The pointer's distance from the frame's corner, subtracted again at each move: a press at
    // (510, 310) on a window at (500, 300) keeps (10, 10).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void ShellWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void ShellWindow::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void ShellWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Zooms only where the zoom button would be on offer: inside the drag strip, with that button
    // not hidden and the window resizable.
    if (event->position().y() < m_dragHeight && !m_buttons[WindowButtonRule::Zoom]->isHidden() && !m_grips.empty())
        ToggleZoom();
    QWidget::mouseDoubleClickEvent(event);
}
