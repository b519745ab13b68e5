/*
 * Shows an id text and a remote-image switch, and writes them back only through the OK or Default
 * button. The controls are filled from the stored settings once, in windowDidLoad, which ends by
 * calling UpdateLanguage for texts and positions. UpdateLanguage can run again at any time while
 * the window is open, and it leaves the typed text and the tick alone.
 */
#include "NSAdvancedSettingsWindow.h"

#include "ColorHex.h"
#include "Configuration.h"
#include "NSLanguage.h"
#include "NSTextFieldExpansion.h"
#include "RemoteImageLoader.h"
#include "ShellTexts.h"
#include "TickBoxStyle.h"
#include "UnflippedFrame.h"

namespace {
constexpr double kButtonWidth = 110;
constexpr double kButtonHeight = 30;
}  // namespace

void NSAdvancedSettingsWindow::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* window = Window();
    // The controls sit at fixed coordinates, so the window is not meant to be zoomed; minimising
    // is switched off too.
    window->StandardWindowButton(WindowButtonRule::Minimise)->setEnabled(false);
    window->StandardWindowButton(WindowButtonRule::Zoom)->setEnabled(false);
    m_title = NSTextFieldExpansion::CreateLabel({30, 166, kWidth - 60, 24}, window);
    ShellTexts::SetPixelSize(m_title, 14);
    m_wxidText = new QLineEdit(window);
    ShellTexts::SetPixelSize(m_wxidText, 14);
    UnflippedFrame::SetFrame(m_wxidText, {30, 124, kWidth - 60, 30});
    m_wxidText->setText(Configuration::shareInstance().ScanWXid());
    m_remoteImages = new QCheckBox(window);
    TickBoxStyle::Apply(m_remoteImages);
    ShellTexts::SetPixelSize(m_remoteImages, 13);
    UnflippedFrame::SetFrame(m_remoteImages, {30, 78, kWidth - 60, 26});
    m_remoteImages->setChecked(RemoteImageLoader::Enabled());
    const QColor blue = ColorHex(QStringLiteral("009afa"));
    const QColor grey = ColorHex(QStringLiteral("9aa3ad"));
    // UpdateLanguage places them along the bottom edge.
    m_defaultBt = NSButton::CreateColor({0, 26, kButtonWidth, kButtonHeight}, grey, 15, window);
    m_cancelBt = NSButton::CreateColor({0, 26, kButtonWidth, kButtonHeight}, grey, 15, window);
    m_okBt = NSButton::CreateColor({0, 26, kButtonWidth, kButtonHeight}, blue, 15, window);
    for (NSButton* b : {m_defaultBt, m_cancelBt, m_okBt}) {
        b->setImagePosition(NSButton::ImagePosition::NoImage);
        b->setCursor(Qt::PointingHandCursor);
        ShellTexts::SetPixelSize(b, 13);
    }
    connect(m_defaultBt, &QAbstractButton::clicked, this, &NSAdvancedSettingsWindow::DefaultBtEvent);
    connect(m_okBt, &QAbstractButton::clicked, this, &NSAdvancedSettingsWindow::OKBtEvent);
    connect(m_cancelBt, &QAbstractButton::clicked, this, &NSAdvancedSettingsWindow::CancelBtEvent);
    // Return in the text field saves and closes just like OK.
    connect(m_wxidText, &QLineEdit::returnPressed, this, &NSAdvancedSettingsWindow::OKBtEvent);
    UpdateLanguage();
}

void NSAdvancedSettingsWindow::UpdateLanguage() {
    // Before loading, the control pointers used below are not set.
    if (!isWindowLoaded()) return;
    Window()->setWindowTitle(Localized(QStringLiteral("AdvancedSettingsMenu")));
    m_title->setText(Localized(QStringLiteral("AdvancedSettingsWXID")));
    m_wxidText->setPlaceholderText(Localized(QStringLiteral("AdvancedSettingsAll")));
    m_remoteImages->setText(Localized(QStringLiteral("AdvancedSettingsRemoteImages")));
    m_remoteImages->setLayoutDirection(NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft
                                                                                     : Qt::LeftToRight);
    m_defaultBt->setTitle(Localized(QStringLiteral("AdvancedSettingsDefault")));
    m_cancelBt->setTitle(Localized(QStringLiteral("取消")));
    m_okBt->setTitle(Localized(QStringLiteral("确定")));
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    // Mirrored by hand for right to left: the default button goes right, OK and cancel left.
    const double parent = kWidth;
    // Works from the left-to-right x passed in, not from the current position, so repeated
    // language changes do not move the buttons further each time.
    const auto place = [&](QWidget* view, double x) {
        NSRect f = UnflippedFrame::Frame(view);
        f.x = rtl ? UnflippedFrame::MirroredX(parent, x, f.width) : x;
        UnflippedFrame::SetFrame(view, f);
    };
    place(m_defaultBt, 30);
    // Cancel starts at kWidth - 262 and is 110 wide, so it ends at kWidth - 152, 12 short of OK,
    // which starts at kWidth - 140 and leaves a margin of 30.
    place(m_cancelBt, kWidth - 30 - 2 * kButtonWidth - 12);
    place(m_okBt, kWidth - 30 - kButtonWidth);
    // AlignAbsolute stops Qt from swapping left and right itself in a right-to-left layout, which
    // would undo the side chosen here.
    m_title->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_wxidText->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    for (NSButton* b : {m_defaultBt, m_cancelBt, m_okBt}) b->setTextColor(Qt::white);
    UpdateWindowsBt();
}

void NSAdvancedSettingsWindow::DefaultBtEvent() {
    // Stores the defaults at once, an empty id and remote images on, whatever the controls show.
    Configuration::shareInstance().setScanWXid(QString());
    RemoteImageLoader::SetEnabled(true);
    close();
}

void NSAdvancedSettingsWindow::OKBtEvent() {
    // The text is stored as typed; an empty field stores an empty id, the same as Default.
    Configuration::shareInstance().setScanWXid(m_wxidText->text());
    RemoteImageLoader::SetEnabled(m_remoteImages->isChecked());
    close();
}

// Nothing is written, so the stored settings stay as they were.
void NSAdvancedSettingsWindow::CancelBtEvent() { close(); }
