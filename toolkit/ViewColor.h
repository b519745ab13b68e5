// ViewColor: a view filled with one colour, made in code with its frame and colour. Owned by its
// parent widget; main thread only.
#pragma once

#include <QColor>
#include <QWidget>

#include "NSRect.h"

class ViewColor : public QWidget {
    Q_OBJECT
public:
    // initColorFrame:Color: — the frame is unflipped, in the parent's coordinates.
    ViewColor(const NSRect& frame, const QColor& color, QWidget* parent);

    QColor Color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
