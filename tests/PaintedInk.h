// PaintedInk: where painted text lies in a picture, by columns: the first and last column of an
// area holding a pixel other than the background, and the columns in which two pictures of one
// size differ. For checking which side of a label a joined value is painted on. Header-only
// test helper.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <vector>

struct InkSpan {
    int first = -1;  // -1: no ink
    int last = -1;
    bool empty() const { return first < 0; }
};

inline InkSpan InkColumns(const QImage& picture, const QRect& area, const QColor& background) {
    InkSpan span;
    const QRect r = area.intersected(picture.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (picture.pixelColor(x, y) != background) {
                if (span.empty()) span.first = x;
                span.last = x;
                break;
            }
    return span;
}

inline std::vector<int> ChangedColumns(const QImage& before, const QImage& after) {
    std::vector<int> columns;
    for (int x = 0; x < std::min(before.width(), after.width()); ++x)
        for (int y = 0; y < std::min(before.height(), after.height()); ++y)
            if (before.pixelColor(x, y) != after.pixelColor(x, y)) {
                columns.push_back(x);
                break;
            }
    return columns;
}
