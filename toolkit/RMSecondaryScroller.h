// RMSecondaryScroller: a slim vertical scroller standing in for another scroll area's vertical
// scroll bar (the observed one): it hides that bar, mirrors its knob size and position, scrolls
// the area when dragged, and fades out 0.6 s after the last change unless the pointer rests on
// it. Only the knob is drawn (darker under the pointer). Main thread only; its timer runs on the
// main event loop.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "NSRect.h"

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class RMSecondaryScroller : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeDelayMs = 600;

    // Hugs the right edge of `frame` (unflipped, in the parent) at the standard scroller width.
    RMSecondaryScroller(const NSRect& frame, QWidget* parent);

    QAbstractScrollArea* observedScrollView() const { return m_observed.data(); }
    void setObservedScrollView(QAbstractScrollArea* area);
    bool hideObservedScrollViewScrollers() const { return m_hideObserved; }
    void setHideObservedScrollViewScrollers(bool hide);

    double floatValue() const { return m_value; }
    // A value change: shows the scroller and restarts the fade-out delay.
    void setFloatValue(double value);
    double knobProportion() const { return m_proportion; }
    void setKnobProportion(double proportion);
    bool hovered() const { return m_hovered; }
    bool fadeOutPending() const { return m_fadeOutTimer.isActive(); }
    double opacity() const;
    // Rect of the knob in this widget.
    QRectF KnobRect() const;

public slots:
    void fadeOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void scrollValueChanged();
    void FollowObserved();
    void DragTo(double y);

    QTimer m_fadeOutTimer;
    bool m_fadingOutDelayed = false;
    bool m_hovered = false;
    bool m_hideObserved = false;
    QPointer<QAbstractScrollArea> m_observed;
    QMetaObject::Connection m_valueLink, m_rangeLink;
    double m_value = 0.5;
    double m_proportion = 0.5;
    double m_dragOffset = 0;
    QGraphicsOpacityEffect* m_opacity = nullptr;  // owned by this widget as its graphics effect
    QPointer<QPropertyAnimation> m_fade;
};
