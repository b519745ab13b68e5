// PaintedContrast: measures how readable painted text is in a picture: the contrast ratio between
// a background colour and the pixel of a region that stands out most from it (the full-strength
// text pixel; anti-aliased edges lie between), whether a text colour still reads as the deleted
// records' red, the average colour of a region, and a one-column table painted with a delegate over a given base colour, its first
// row chosen. Header-only test helper.
#pragma once

#include <QAbstractItemModel>
#include <QImage>
#include <algorithm>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QRect>

#include "TextContrast.h"

// The pixel of the region that stands out most from the background (the background itself when
// nothing does).
inline QColor StrongestPixel(const QImage& picture, const QRect& region, const QColor& background) {
    double best = 1;
    QColor strongest = background;
    const QRect r = region.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const double ratio = TextContrast::Ratio(c, background);
            if (ratio > best) best = ratio, strongest = c;
        }
    return strongest;
}

inline double PaintedContrast(const QImage& picture, const QRect& region, const QColor& background) {
    return TextContrast::Ratio(StrongestPixel(picture, region, background), background);
}

// Whether a text colour still reads as the red that marks a deleted record: a red hue, strong,
// not washed out to pink or deepened to brown.
inline bool ReadsAsRed(const QColor& colour) {
    const QColor hsl = colour.toHsl();
    const int hue = hsl.hslHue();
    return (hue <= 12 || hue >= 348) && hsl.hslSaturationF() >= 0.6 && hsl.lightnessF() >= 0.35 &&
           hsl.lightnessF() <= 0.75;
}

// The average colour of a region: what the eye takes in at a glance (a tick box's square).
inline QColor MeanColour(const QImage& picture, const QRect& region) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    const QRect area = region.intersected(picture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++n) {
            const QColor c = picture.pixelColor(x, y);
            r += c.redF(), g += c.greenF(), b += c.blueF();
        }
    return n ? QColor::fromRgbF(float(r / n), float(g / n), float(b / n)) : QColor();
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
