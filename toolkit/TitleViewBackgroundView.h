// TitleViewBackgroundView: a view whose drawing is done by its delegate (an object implementing
// TitleViewBackgroundViewDelegate), which receives the painter and the area to redraw. The
// delegate is not owned; it is forgotten when it is destroyed. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;

class TitleViewBackgroundViewDelegate {
public:
    virtual ~TitleViewBackgroundViewDelegate() = default;
    virtual void drawRect(QPainter& painter, const QRect& dirtyRect) {}
};

class TitleViewBackgroundView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // `delegate` is a QObject that implements TitleViewBackgroundViewDelegate.
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* delegate() const { return m_delegate.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> m_delegate;
};
