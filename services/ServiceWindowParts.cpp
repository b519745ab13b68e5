/*
 * Builds and places the shared pieces of a service window. A caller makes the bar, puts buttons on
 * it, titles them to learn their widths and passes those widths to PlaceBarButtons, which sets the
 * final frames. Frames go through UnflippedFrame, with y counted from the bottom edge. ShowMessage
 * stands apart and needs none of the other pieces.
 */
#include "ServiceWindowParts.h"

#include <algorithm>

#include "Alert.h"
#include "ColorHex.h"
#include "MyExtensions.h"
#include "UnflippedFrame.h"

namespace ServiceWindowParts {

NSViewColor* BottomBar(QWidget* window, double width) {
    auto* bar = new NSViewColor(window);
    bar->setBackgroundColor(ColorHex(QStringLiteral("008de1")));
    UnflippedFrame::SetFrame(bar, {0, 0, width, kBarHeight});
    return bar;
}

NSButton* BarButton(QWidget* bar) {
    // Centred in the bar: (50 - 26) / 2 leaves 12 above and below. The x of 0 and the width of 70
    // hold until PlaceBarButtons sets the real ones.
    NSButton* button = NSButton::CreateColor({0, (kBarHeight - kBarButtonHeight) / 2, 70, kBarButtonHeight}, Qt::white, 2.0, bar);
    button->setImagePosition(NSButton::ImagePosition::NoImage);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    SetPixelSize(button, 13);
    return button;
}

double TitleButton(NSButton* button, const QString& title, double padding, double minimum) {
    button->setTitle(title);
    button->setTextColor(Qt::black);
    // The font must have been sized in pixels, as BarButton does, since pixelSize() gives -1 for a
    // font sized in points. With padding 30 and minimum 70, a title 100 wide gives 130 and one 20
    // wide gives 70.
    return std::max(minimum, double(MyExtensions::WidthForString(title, float(button->font().pixelSize()))) + padding);
}

void PlaceBarButtons(double barWidth, bool rightToLeft, NSButton* close, double closeWidth, NSButton* other,
                     double otherWidth) {
    // The y of the close button is kept and given to both. In a bar 480 wide with widths 80 and
    // 120, close lands at 390 and the other at 260, ending 10 before it; right to left they land
    // at 10 and 100.
    const double y = UnflippedFrame::Frame(close).y;
    const double closeX = rightToLeft ? 10 : barWidth - (closeWidth + 10);
    const double otherX = rightToLeft ? closeX + closeWidth + 10 : closeX - (otherWidth + 10);
    UnflippedFrame::SetFrame(close, {closeX, y, closeWidth, kBarButtonHeight});
    UnflippedFrame::SetFrame(other, {otherX, y, otherWidth, kBarButtonHeight});
}

QLabel* Label(const NSRect& frame, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    SetPixelSize(label, pixelSize);
    UnflippedFrame::SetFrame(label, frame);
    return label;
}

void SetPixelSize(QWidget* widget, int pixelSize) {
    // Changes a copy of the widget's own font, so family and weight stay as they were.
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

void ShowMessage(QWidget* window, const QString& buttonTitle, const QString& message, const QString& informative,
                 std::function<void()> dismissed) {
    auto alert = std::make_unique<Alert>();
    alert->setAlertStyle(Alert::Style::Informational);
    alert->addButtonWithTitle(buttonTitle);
    alert->setMessageText(message);
    alert->setInformativeText(informative);
    // A hidden window counts as none. On this path `dismissed` runs before ShowMessage returns;
    // with a sheet it runs from the sheet's callback, so what it captures must live until then.
    if (!window || !window->isVisible()) {
        alert->runModal();
        if (dismissed) dismissed();
        return;
    }
    Alert::beginSheetModalForWindow(std::move(alert), window, [dismissed](int) {
        if (dismissed) dismissed();
    });
}

}  // namespace ServiceWindowParts
