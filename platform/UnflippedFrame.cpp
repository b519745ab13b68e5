/*
 * Stores a bottom-up frame in a helper object that is a child of the view, and computes the view's
 * Qt geometry from it. The static setters find or create the helper, store the frame and apply it.
 * From then on the helper filters the events of the view and of its parent, and applies the frame
 * again when the parent is resized or replaced. The stored frame is not rounded, so repeated
 * resizes add up no rounding errors.
 */
#include "UnflippedFrame.h"

#include <QEvent>
#include <QtMath>

UnflippedFrame::UnflippedFrame(QWidget* view) : QObject(view), m_view(view) {
    setObjectName(QStringLiteral("UnflippedFrame"));
    view->installEventFilter(this);
}

// Looks at direct children only; otherwise the helper of a nested view could be taken for this
// view's own.
UnflippedFrame* UnflippedFrame::Of(const QWidget* view) {
    return view ? view->findChild<UnflippedFrame*>(QStringLiteral("UnflippedFrame"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void UnflippedFrame::SetFrame(QWidget* view, const NSRect& frame) {
    if (!view) return;
    UnflippedFrame* helper = Of(view);
    if (!helper) helper = new UnflippedFrame(view);  // owned by the view
    helper->m_frame = frame;
    helper->Apply();
}

NSRect UnflippedFrame::Frame(const QWidget* view) {
    if (const UnflippedFrame* helper = Of(view)) return helper->m_frame;
    if (!view) return {};
    const QRect g = view->geometry();
    const QWidget* parent = view->parentWidget();
    const bool flipped = parent && parent->property("NSFlipped").toBool();
    const double parentHeight = parent ? parent->height() : 0;
    // In a parent 200 high, a view at Qt y 150 with height 20 reads as 200 - 150 - 20 = 30.
    const double y = flipped || !parent ? g.y() : parentHeight - g.y() - g.height();
    return {double(g.x()), y, double(g.width()), double(g.height())};
}

NSRect UnflippedFrame::Bounds(const QWidget* view) {
    return view ? NSRect{0, 0, double(view->width()), double(view->height())} : NSRect{};
}

void UnflippedFrame::SetOrigin(QWidget* view, double x, double y) {
    NSRect f = Frame(view);
    f.x = x;
    f.y = y;
    SetFrame(view, f);
}

void UnflippedFrame::SetSize(QWidget* view, double width, double height) {
    NSRect f = Frame(view);
    f.width = width;
    f.height = height;
    SetFrame(view, f);
}

// Leaves the old parent first, so that its resizes no longer move the view.
void UnflippedFrame::Watch(QWidget* parent) {
    if (m_watched == parent) return;
    if (m_watched) m_watched->removeEventFilter(this);
    m_watched = parent;
    if (parent) parent->installEventFilter(this);
}

void UnflippedFrame::Apply() {
    if (!m_view) return;
    QWidget* parent = m_view->parentWidget();
    Watch(parent);
    const bool flipped = parent && parent->property("NSFlipped").toBool();
    const double top = (flipped || !parent) ? m_frame.y : parent->height() - m_frame.y - m_frame.height;
    // Edges are rounded, not the size, so neighbouring frames meet without gaps.
    const int left = qRound(m_frame.x);
    // With x 10.4 and width 5.3 the right edge 15.7 rounds to 16, just where a neighbour starting
    // at 15.7 begins.
    const int right = qRound(m_frame.x + m_frame.width);
    const int topEdge = qRound(top);
    const int bottomEdge = qRound(top + m_frame.height);
    const QRect target(left, topEdge, qMax(0, right - left), qMax(0, bottomEdge - topEdge));
    // A window without a parent takes only the size; its position on the screen is left alone.
    if (!parent && m_view->isWindow()) {
        m_view->resize(target.size());
        return;
    }
    if (m_view->geometry() != target) m_view->setGeometry(target);
}

bool UnflippedFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watched && event->type() == QEvent::Resize) {
        Apply();
    } else if (watched == m_view && event->type() == QEvent::ParentChange) {
        // The view already has its new parent at this point, so Apply both watches it and measures
        // from it.
        Apply();
    }
    return QObject::eventFilter(watched, event);
}
