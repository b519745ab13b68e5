// OutlineViewEvent: an outline (tree) that tells its delegate, with itself as argument, that the
// up or down arrow key moved its selection. The delegate is a QObject that implements
// OutlineViewEventDelegate; not owned, forgotten when destroyed. Main thread only.
#pragma once

#include <QPointer>
#include <QTreeView>

class OutlineViewEvent;

class OutlineViewEventDelegate {
public:
    virtual ~OutlineViewEventDelegate() = default;
    virtual void OutlineViewSelectRowEvent(OutlineViewEvent* outline) {}
};

class OutlineViewEvent : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    void setEventdelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* Eventdelegate() const { return m_delegate.data(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QObject> m_delegate;
};
