/*
 * Walks the buttons in visual order, adding up widths and gaps, but stores each origin under its
 * button's enum value.
 */
#include "WindowButtonRule.h"

namespace WindowButtonRule {

std::array<QPointF, 3> Origins(double windowWidth, bool rightToLeft, const std::array<double, 3>& widths) {
    static constexpr std::array<Button, 3> kLeftToRight{Close, Minimise, Zoom};
    static constexpr std::array<Button, 3> kRightToLeft{Zoom, Minimise, Close};
    const auto& order = rightToLeft ? kRightToLeft : kLeftToRight;
    double x = rightToLeft ? windowWidth - kStartRightInset : kStartLeft;
    std::array<QPointF, 3> origins{};
    for (Button b : order) {
        // With widths of 14, x runs 12, 32, 52; right to left in a window 800 wide, Zoom gets 734,
        // Minimise 754 and Close 774.
        origins[b] = QPointF(x, kButtonY);
        x += widths[b] + kGap;
    }
    return origins;
}

}  // namespace WindowButtonRule
