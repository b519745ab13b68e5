// NSProgressBlueColorView: the fill of the scan progress bar: a light grey frame with a body of
// (210,233,255) in the light appearance or translucent (113,113,113) in the dark one, chosen at
// every draw. Owned by its ZZProgressView; main thread only.
#pragma once

#include <QWidget>

class NSProgressBlueColorView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
