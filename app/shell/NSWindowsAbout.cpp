/*
 * Creates the About window's widgets in windowDidLoad and fills in whatever depends on the
 * language in UpdateLanguage, which windowDidLoad calls once all widgets exist. UpdateLanguage
 * also centres the logo and the name as one group, measured with widthForString, and swaps the two
 * for right-to-left languages. The address shown on the button and the one it opens come from the
 * same localized text, so they agree.
 */
#include "NSWindowsAbout.h"

#include "ColorHex.h"
#include "MyExtensions.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSTextFieldExpansion.h"
#include "ShellTexts.h"
#include "SourceAlerts.h"
#include "UnflippedFrame.h"
#include "WritingDirection.h"

namespace {
// Lower edge of the coloured band, counted from the window's bottom. The band fills the rest, 300
// - 120 = 180 high, and the drag height is computed from the same value so that the two match.
constexpr double kBandY = 120;
constexpr double kLogoSize = 48;

QLabel* CentredLabel(const NSRect& frame, int pixelSize, QWidget* parent) {
    QLabel* label = NSTextFieldExpansion::CreateLabel(frame, parent);
    ShellTexts::SetPixelSize(label, pixelSize);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
}  // namespace

float NSWindowsAbout::widthForString(const QString& text, float fontSize) {
    if (text.isEmpty()) return 0;
    return MyExtensions::FontPixelWidth(text, fontSize, 360);
}

void NSWindowsAbout::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* window = Window();
    window->KeepOnlyCloseButton();
    window->SetDragHeight(int(kHeight - kBandY));

    m_infoView = new NSViewColor(window);
    m_infoView->setBackgroundColor(ColorHex(QStringLiteral("008de1")));
    UnflippedFrame::SetFrame(m_infoView, {0, kBandY, kWidth, kHeight - kBandY});
    // Lets mouse presses pass through the band to the window, which has this area as its drag
    // strip.
    m_infoView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logo = new QLabel(window);
    m_logo->setPixmap(NSImageNamed(QStringLiteral("about_logo")));
    m_logo->setScaledContents(true);
    UnflippedFrame::SetFrame(m_logo, {0, 139, kLogoSize, kLogoSize});
    m_appName = NSTextFieldExpansion::CreateLabel({0, 152, 100, 22}, window);
    ShellTexts::SetPixelSize(m_appName, 20);
    ShellTexts::SetTextColor(m_appName, Qt::white);
    m_showVersion = CentredLabel({0, 82, kWidth, 20}, 13, window);
    m_officialButton = NSButton::CreateColor({(kWidth - 300) / 2.0, 44, 300, 28}, ColorHex(QStringLiteral("008de1")), 14,
                                             window);
    m_officialButton->setImagePosition(NSButton::ImagePosition::NoImage);
    m_officialButton->setCursor(Qt::PointingHandCursor);
    ShellTexts::SetPixelSize(m_officialButton, 13);
    connect(m_officialButton, &QAbstractButton::clicked, this, &NSWindowsAbout::OfficialButtonEvent);
    m_companyTitle = CentredLabel({0, 14, kWidth, 18}, 11, window);
    ShellTexts::SetTextColor(m_companyTitle, QColor(128, 128, 128));
    UpdateLanguage();
}

void NSWindowsAbout::UpdateLanguage() {
    // The labels are null until the window is loaded. A language change before that can be
    // skipped, because loading sets the texts itself.
    if (!isWindowLoaded()) return;
    // The version goes where the localized text has "%@"; a translation without that mark would
    // show no version.
    m_showVersion->setText(Localized(QStringLiteral("ShowVersion")).replace(QStringLiteral("%@"), ShellTexts::BundleShortVersion()));
    m_appName->setText(ShellTexts::BundleName());
    const float w = widthForString(m_appName->text(), float(m_appName->font().pixelSize())) + 5;
    const NSRect logo = UnflippedFrame::Frame(m_logo);
    // Centres logo, a gap of 5 and name together. For a measured name width of 80, w is 85 and x0
    // is (420 - 138) / 2 = 141. The logo then spans 141 to 189 and the name 194 to 279, leaving
    // 141 on the right. Right-to-left, the name spans 141 to 226 and the logo 231 to 279.
    const double x0 = (kWidth - (logo.width + w + 5)) * 0.5;
    NSRect name = UnflippedFrame::Frame(m_appName);
    if (NSLanguage::shareInstance().Direction() == 1) {
        UnflippedFrame::SetFrame(m_appName, {x0, 152, w, 22});
        UnflippedFrame::SetOrigin(m_logo, x0 + w + 5, 139);
    } else {
        UnflippedFrame::SetOrigin(m_logo, x0, 139);
        UnflippedFrame::SetFrame(m_appName, {x0 + logo.width + 5, 152, w, name.height});
    }
    // The line reads in the language's direction, the address in its own.
    m_officialButton->setLayoutDirection(WritingDirection::Reading());
    const QString address = WritingDirection::Isolate(Localized(QStringLiteral("OfficialButton")));
    m_officialButton->setTitle(Localized(QStringLiteral("Official")).replace(QStringLiteral("%@"), address));
    m_officialButton->setTextColor(Qt::white);
    m_companyTitle->setText(Localized(QStringLiteral("CompanyTitle")));
    UpdateWindowsBt();
}

void NSWindowsAbout::OfficialButtonEvent() { SourceAlerts::OpenWebAddress(Localized(QStringLiteral("OfficialButton"))); }
