// PaintedContrast: measures how readable painted text is in a picture: the contrast ratio between
// a background colour and the pixel of a region that stands out most from it (the full-strength
// text pixel; anti-aliased edges lie between), and a one-column table painted with a delegate
// over a given base colour, its first row chosen. Header-only test helper.
#pragma once

#include <QAbstractItemModel>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QRect>

#include "TextContrast.h"

inline double PaintedContrast(const QImage& picture, const QRect& region, const QColor& background) {
    double best = 1;
    const QRect r = region.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, TextContrast::Ratio(picture.pixelColor(x, y), background));
    return best;
}

// Paints `model` in `table` with `delegate` (taken by the table) on `base`, row 0 chosen.
inline QImage PaintedTable(QTableView& table, QAbstractItemModel& model, QStyledItemDelegate* delegate,
                           const QColor& base) {
    QPalette palette = table.palette();
    palette.setColor(QPalette::Base, base);
    table.setPalette(palette);
    table.setModel(&model);
    delegate->setParent(&table);
    table.setItemDelegate(delegate);
    table.setColumnWidth(0, 300);
    table.resize(340, 120);
    table.selectRow(0);
    table.show();
    return table.viewport()->grab().toImage();
}
