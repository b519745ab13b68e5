// UnflippedFrame: gives a widget the bottom-up frame of the design. Each view keeps its own NSRect;
// its Qt geometry is derived from the parent's height and re-derived whenever the parent is resized,
// so a view placed at y = 30 stays 30 points above the parent's bottom edge. A parent whose
// property "NSFlipped" is true measures y from its top instead. Right-to-left layouts are mirrored
// by the callers with MirroredX, as the design does. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "NSRect.h"

class UnflippedFrame : public QObject {
    Q_OBJECT
public:
    // Stores the frame of the view and applies it now and on every later resize of its parent.
    static void SetFrame(QWidget* view, const NSRect& frame);
    // The stored frame; for a view never given one, its geometry read bottom-up.
    static NSRect Frame(const QWidget* view);
    static void SetOrigin(QWidget* view, double x, double y);
    static void SetSize(QWidget* view, double width, double height);
    // The x that mirrors a box of the given width inside a parent of parentWidth.
    static double MirroredX(double parentWidth, double x, double width) { return parentWidth - x - width; }
    // Bounds of a view as an NSRect at the origin.
    static NSRect Bounds(const QWidget* view);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UnflippedFrame(QWidget* view);
    static UnflippedFrame* Of(const QWidget* view);
    void Apply();
    void Watch(QWidget* parent);

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_watched;
    NSRect m_frame;
};
