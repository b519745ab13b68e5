// ServiceWindowParts: what the small service windows (update check, feedback, product download)
// share: the blue button bar along the bottom edge, its flat white buttons with black titles, the
// two buttons' places (close at the far end, the other beside it; mirrored for right to left),
// labels and text sizes, and the one-button information alert. Main thread only.
#pragma once

#include <QLabel>
#include <QString>

#include "NSButton.h"
#include "NSRect.h"
#include "NSViewColor.h"

namespace ServiceWindowParts {

constexpr double kBarHeight = 50;
constexpr double kBarButtonHeight = 26;

// The bar over the whole width of the window, coloured "008de1".
NSViewColor* BottomBar(QWidget* window, double width);
// A flat button with a white rounded background, clicked with the pointing hand.
NSButton* BarButton(QWidget* bar);
// Titles the button (black) and answers its width: the title's width plus `padding`, at least `minimum`.
double TitleButton(NSButton* button, const QString& title, double padding, double minimum);
// Close at the far end of the bar, the other button beside it, 10 apart (right to left: close at x 10).
void PlaceBarButtons(double barWidth, bool rightToLeft, NSButton* close, double closeWidth, NSButton* other,
                     double otherWidth);
QLabel* Label(const NSRect& frame, int pixelSize, QWidget* parent);
void SetPixelSize(QWidget* widget, int pixelSize);
// An information alert with one button, as a sheet of the window or, without one, modal.
void ShowMessage(QWidget* window, const QString& buttonTitle, const QString& message, const QString& informative,
                 std::function<void()> dismissed = {});

}  // namespace ServiceWindowParts
