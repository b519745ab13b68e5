// PaintedContrast: measures how readable painted text is in a picture: the contrast ratio between
// a background colour and the pixel of a region that stands out most from it (the full-strength
// text pixel; anti-aliased edges lie between). Header-only test helper.
#pragma once

#include <QImage>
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
