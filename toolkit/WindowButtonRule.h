// WindowButtonRule: where a window's three buttons (close, minimise, zoom) sit in its title bar,
// one rule for every window of the program: left to right they run close, minimise, zoom from
// x = 12; right to left zoom, minimise, close from x = W - 66; each next button 6 points after
// the previous one's right edge; all at one height above the title bar's bottom edge.
// Stateless; any thread.
#pragma once

#include <QPointF>
#include <array>

namespace WindowButtonRule {

constexpr double kStartLeft = 12;
constexpr double kStartRightInset = 66;
constexpr double kGap = 6;
// Height of the buttons' origin above the title bar's bottom edge.
constexpr double kButtonY = 5;

enum Button { Close = 0, Minimise = 1, Zoom = 2 };

// Unflipped origins, indexed by Button, for a window of the given width; widths by Button.
std::array<QPointF, 3> Origins(double windowWidth, bool rightToLeft, const std::array<double, 3>& widths);

}  // namespace WindowButtonRule
