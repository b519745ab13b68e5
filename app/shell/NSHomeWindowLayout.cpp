// The home window's views and their layout, on unflipped frames: W and H are the window's size,
// y grows upwards from the bottom edge.
#include <QtMath>

#include "ColorHex.h"
#include "MyExtensions.h"
#include "NSHomeWindowController.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSNavigationSwichView.h"
#include "NSTextFieldExpansion.h"
#include "PageFrames.h"
#include "ShellTexts.h"
#include "UnflippedFrame.h"

namespace {
// The header: pinned to the top edge, its top this far below it.
constexpr double kAppViewTop = 4;
// In a window 760 high the header covers y 716 to 756, which keeps it clear of the upper line at
// 711.
constexpr double kAppViewHeight = 40;
constexpr double kLogoSize = 24;
constexpr double kMoreViewHeight = 30;

// Gives the line a light and a dark colour at once; the caller sets the frame, and the parent owns
// the line.
NSViewColor* Line(QWidget* parent) {
    auto* line = new NSViewColor(parent);
    line->setBackgroundColor(ColorHex(QStringLiteral("e3e6ea")));
    line->setBackgroundColorDark(ColorHex(QStringLiteral("4a4b4d")));
    return line;
}

bool RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }
}  // namespace

// Creates the views with first frames for the current size. Body, stacks and cover get their real
// frames in RefreshUI, which reads the heights and widths set here, so those of the header, the
// switch, the lines and the bottom bar are decided in this method. Title and text widths are only
// provisional until PlaceHeader and UpdateLanguage measure them.
void NSHomeWindowController::BuildViews(ShellWindow* window) {
    const double W = window->width(), H = window->height();
    m_deviceOriTunesView = new QWidget(window);
    m_navigationView = new NSNavigationSwichView(m_deviceOriTunesView);
    UnflippedFrame::SetFrame(m_navigationView, {0, 0, W, kNavigationHeight});
    m_homeTabView = new QStackedWidget(m_deviceOriTunesView);
    // Made after the body and with the same parent, so it lies above it: showing it hides the
    // switch and pages 0 and 1 without touching them.
    m_recoryCover = new QWidget(window);
    m_recoryTabView = new QStackedWidget(m_recoryCover);

    m_upLineView = Line(window);
    UnflippedFrame::SetFrame(m_upLineView, {0, H - 49, W, 1});
    m_downLineView = Line(window);
    UnflippedFrame::SetFrame(m_downLineView, {0, kMoreViewHeight, W, 1});

    m_appView = new QWidget(window);
    UnflippedFrame::SetFrame(m_appView, {(W - 360) / 2, H - kAppViewTop - kAppViewHeight, 360, kAppViewHeight});
    m_logo = new QLabel(m_appView);
    m_logo->setPixmap(NSImageNamed(QStringLiteral("home_logo")));
    m_logo->setScaledContents(true);
    UnflippedFrame::SetFrame(m_logo, {0, 8, kLogoSize, kLogoSize});
    // The width of 100 is provisional; PlaceHeader replaces it with the measured one.
    m_appNameText = NSTextFieldExpansion::CreateLabel({0, 11, 100, 19}, m_appView);
    QFont nameFont = m_appNameText->font();
    nameFont.setPixelSize(16);
    m_appNameText->setFont(nameFont);

    m_moreView = new QWidget(window);
    UnflippedFrame::SetFrame(m_moreView, {0, 0, W, kMoreViewHeight});
    m_qqBt = new NSButton(m_moreView);
    ShellTexts::SetPixelSize(m_qqBt, 12);
    m_qqBt->setImagePosition(NSButton::ImagePosition::NoImage);
    m_qqBt->setCursor(Qt::PointingHandCursor);
    // Both width and x are replaced once UpdateLanguage has measured the title.
    UnflippedFrame::SetFrame(m_qqBt, {W - 105, 10, 100, 16});
    connect(m_qqBt, &QAbstractButton::clicked, this, &NSHomeWindowController::QQEvent);
    m_corvanMacBt = new NSButton(m_moreView);
    ShellTexts::SetPixelSize(m_corvanMacBt, 12);
    m_corvanMacBt->setImage(PageFrames::AppearanceImage(QStringLiteral("home_corvan"), window));
    m_corvanMacBt->setCursor(Qt::PointingHandCursor);
    UnflippedFrame::SetFrame(m_corvanMacBt, {5, 8, 180, 18});
    connect(m_corvanMacBt, &QAbstractButton::clicked, this, &NSHomeWindowController::RecoryMacEvent);
}

void NSHomeWindowController::PlaceHeader() {
    const QString name = m_appNameText->text();
    // The 5 extra leave some room beyond the measured text. This is the only place that sets the
    // name's width; RefreshUI just moves the label.
    const float w = MyExtensions::WidthForString(name, float(m_appNameText->font().pixelSize())) + 5;
    const NSRect app = UnflippedFrame::Frame(m_appView);
    const NSRect logo = UnflippedFrame::Frame(m_logo);
    float x = float(app.width) * 0.5f - 0.5f * w;
    // Moves the name right by half a logo to balance the logo on its left. With a header of 360, a
    // logo of 24 and a name of 100, x is 180 - 50 + 12 = 142 and the logo starts at 142 - 24 - 5 =
    // 113.
    x = x + float(logo.width) * 0.5f;
    UnflippedFrame::SetFrame(m_appNameText, {x, 11, w, 19});
    UnflippedFrame::SetOrigin(m_logo, x - logo.width - 5, 8);
}

// Recomputes each position from the window size and the views' own widths and heights, so it can
// run after every resize and language change without adding up shifts.
void NSHomeWindowController::RefreshUI() {
    if (!isWindowLoaded()) return;
    ShellWindow* window = MainWindow();
    const double W = window->width(), H = window->height();
    const bool rtl = RightToLeft();

    // 1-2: the header centred, logo and name side by side (the name first for right to left).
    NSRect app = UnflippedFrame::Frame(m_appView);
    UnflippedFrame::SetFrame(m_appView, {(W - app.width) * 0.5, H - kAppViewTop - app.height, app.width, app.height});
    const NSRect name = UnflippedFrame::Frame(m_appNameText);
    const NSRect logo = UnflippedFrame::Frame(m_logo);
    const float n = float(name.width) + 5;
    // Centres logo, gap of 5 and name as one group. With a header of 360, a name of 101 and a logo
    // of 24, x0 is (360 - 130) / 2 = 115: left to right the logo starts at 115 and the name at
    // 144; right to left the name starts at 115 and the logo at 221.
    const float x0 = (float(app.width) - (n + float(logo.width))) * 0.5f;
    if (rtl) {
        UnflippedFrame::SetOrigin(m_appNameText, x0, name.y);
        UnflippedFrame::SetOrigin(m_logo, x0 + name.width + 5, logo.y);
    } else {
        UnflippedFrame::SetOrigin(m_logo, x0, logo.y);
        UnflippedFrame::SetOrigin(m_appNameText, x0 + logo.width + 5, name.y);
    }

    // 3-5: the two lines and the body between them.
    const NSRect up = UnflippedFrame::Frame(m_upLineView);
    UnflippedFrame::SetFrame(m_upLineView, {0, H - 49, W, up.height});
    UnflippedFrame::SetFrame(m_downLineView, {0, 30, W, up.height});
    const NSRect upNow = UnflippedFrame::Frame(m_upLineView);
    const double bodyY = UnflippedFrame::Frame(m_downLineView).y;
    // Reaches from the lower line's y to just under the upper line. For a window 760 high the
    // upper line is at 711 with height 1, so the height is 711 + 0.5 - 1 - 30 = 680.5.
    const NSRect body{0, bodyY, W, upNow.y + upNow.height * 0.5 - 1 - bodyY};
    UnflippedFrame::SetFrame(m_deviceOriTunesView, body);

    // 6-8: the switch on top of the body, pages 0 and 1 below it, pages 2 and 3 over all of it.
    const NSRect nav = UnflippedFrame::Frame(m_navigationView);
    // The body's height less the switch's is both the switch's y and the height of the pages:
    // 680.5 - 90 = 590.5 in a window 760 high.
    UnflippedFrame::SetFrame(m_navigationView, {0, body.height - nav.height, W, nav.height});
    UnflippedFrame::SetFrame(m_homeTabView, {0, 0, body.width, body.height - nav.height});
    // Same rectangle as the body, so pages 2 and 3 also take the space of the switch.
    UnflippedFrame::SetFrame(m_recoryCover, body);
    UnflippedFrame::SetFrame(m_recoryTabView, {0, 0, body.width, body.height});

    // 9-10: the bottom bar; its buttons swap sides for right to left.
    const NSRect more = UnflippedFrame::Frame(m_moreView);
    UnflippedFrame::SetFrame(m_moreView, {0, 0, W, more.height});
    const NSRect qq = UnflippedFrame::Frame(m_qqBt);
    const NSRect corvan = UnflippedFrame::Frame(m_corvanMacBt);
    if (rtl) {
        UnflippedFrame::SetFrame(m_qqBt, {5, 10, qq.width, qq.height});
        // The x comes from the button's width, to keep 5 free at the right edge: 1000 - 180 - 5 =
        // 815.
        UnflippedFrame::SetFrame(m_corvanMacBt, {W - corvan.width - 5, 8, corvan.width, corvan.height});
        // The picture changes side with the button, so it stays next to the window's edge.
        m_corvanMacBt->setImagePosition(NSButton::ImagePosition::ImageRight);
        m_corvanMacBt->setAlignment(Qt::AlignRight);
        m_qqBt->setAlignment(Qt::AlignLeft);
    } else {
        UnflippedFrame::SetFrame(m_qqBt, {W - qq.width - 5, 10, qq.width, qq.height});
        UnflippedFrame::SetFrame(m_corvanMacBt, {5, 8, corvan.width, corvan.height});
        m_corvanMacBt->setImagePosition(NSButton::ImagePosition::ImageLeft);
        m_corvanMacBt->setAlignment(Qt::AlignLeft);
        m_qqBt->setAlignment(Qt::AlignRight);
    }
    // The lines stay visible at the body's edges.
    m_upLineView->raise();
    // The body and the cover begin at this line's own y of 30 and would otherwise hide it.
    m_downLineView->raise();
}

void NSHomeWindowController::UpdateWindowsBt() {
    // Does nothing before loading, so callers need not check.
    if (isWindowLoaded()) MainWindow()->UpdateWindowsBt();
}
