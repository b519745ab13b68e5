#include "TextContrast.h"

#include <algorithm>
#include <cmath>

namespace TextContrast {

double Luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double Ratio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& text, const QColor& background) {
    return Ratio(text, background) >= kLeast ? text : Reaching(text, background, kTarget);
}

QColor Reaching(const QColor& text, const QColor& background, double ratio) {
    if (Ratio(text, background) >= ratio) return text;
    const QColor hsl = text.toHsl();
    const bool lighter = Luminance(background) < 0.18;  // where black and white read equally well
    // Lightness steps away from the background until the ratio is met; the end (white or black)
    // is the best there is.
    for (int l = hsl.lightness(); lighter ? l <= 255 : l >= 0; l += lighter ? 1 : -1) {
        QColor candidate = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), l, text.alpha());
        if (Ratio(candidate, background) >= ratio) return candidate.toRgb();
    }
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace TextContrast
