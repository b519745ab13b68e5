// PageRootView: the root view of a page made in code: it paints the page's background look and
// runs the page's layout (the design's viewWillLayout) whenever its size changes, for as long as
// the page's controller lives. Owned by its controller until handed to a parent widget; main
// thread only.
#pragma once

#include <QPointer>
#include <functional>

#include "FixedColorView.h"

class PageRootView : public FixedColorView {
    Q_OBJECT
public:
    explicit PageRootView(FixedColor look = FixedColor::NSBlueAquaDark, QWidget* parent = nullptr);
    // layout runs on every resize while owner exists.
    void SetLayout(QObject* owner, std::function<void()> layout);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QObject> m_owner;
    std::function<void()> m_layout;
};
