// TextContrast: the contrast ratio of two colours (1 to 21, as the accessibility guidelines
// define it) and the rule every painted text follows: a fixed text colour that reads below 3:1
// on its background is replaced by a colour of the same hue, lighter on a dark background and
// darker on a light one, that reaches 4.5:1; and that replacement for any wanted ratio (our own
// secondary greys reach 4.5:1). Pure functions; any thread.
#pragma once

#include <QColor>

namespace TextContrast {
inline constexpr double kLeast = 3.0;   // below this a text counts as unreadable
inline constexpr double kTarget = 4.5;  // what a replaced colour reaches

double Luminance(const QColor& c);
double Ratio(const QColor& a, const QColor& b);
// `text` itself when it reaches kLeast on `background`, else the nearest colour of its hue
// (HSL lightness moved away from the background) that reaches kTarget.
QColor Readable(const QColor& text, const QColor& background);
// `text` itself when it reaches `ratio` on `background`, else the nearest colour of its hue that
// does (white or black at the end).
QColor Reaching(const QColor& text, const QColor& background, double ratio);
}  // namespace TextContrast
