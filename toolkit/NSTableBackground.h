// NSTableBackground: a table whose empty area and rows stand on a fixed background: white in the
// light appearance, (50,52,54) at half opacity in the dark one, chosen at every draw. Main
// thread only.
#pragma once

#include <QTableView>

class NSTableBackground : public QTableView {
    Q_OBJECT
public:
    explicit NSTableBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
