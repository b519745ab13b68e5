/*
 * Forwards each resize to a stored layout callback, guarded by a QPointer that turns null once the
 * owner is destroyed.
 */
#include "PageRootView.h"

PageRootView::PageRootView(FixedColor look, QWidget* parent) : FixedColorView(look, parent) {}

void PageRootView::SetLayout(QObject* owner, std::function<void()> layout) {
    m_owner = owner;
    m_layout = std::move(layout);
}

void PageRootView::resizeEvent(QResizeEvent* event) {
    FixedColorView::resizeEvent(event);
    if (m_owner && m_layout) m_layout();
}
