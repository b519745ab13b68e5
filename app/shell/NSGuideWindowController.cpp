/*
 * Shows two clickable rows, each a wide button with a picture, a title and a text laid over it,
 * and ends by running a completion and closing the window. Loading creates the widgets and leaves
 * texts, pictures and sides to UpdateLanguage, which runs again when the appearance changes. The
 * phone row finishes at once; the computer row first opens the shared product window and finishes
 * when that reports its closing. Both ways meet in Finish, which fixes the order of completion and
 * close.
 */
#include "NSGuideWindowController.h"

#include <QMetaObject>

#include "ColorHex.h"
#include "Configuration.h"
#include "PageFrames.h"
#include "NSLanguage.h"
#include "NSTextFieldExpansion.h"
#include "ShellTexts.h"
#include "UnflippedFrame.h"
#include "ZLImage.h"

namespace {
constexpr double kTextX = 130;
constexpr double kTextWidth = 460;
constexpr double kRowX = 30;
constexpr double kRowHeight = 120;
constexpr double kImageX = 40;
constexpr double kImageSize = 80;
// Rows are placed by their lower edge: this one covers y 180 to 300 and the other 40 to 160, which
// leaves 20 between them.
constexpr double kPCRowY = 180;
constexpr double kIOSRowY = 40;

QPushButton* ChoiceButton(QWidget* parent, double y) {
    auto* b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(0,154,250,18); border: 1px solid rgba(0,154,250,70); border-radius: 10px; }"
        "QPushButton:hover { background: rgba(0,154,250,40); border-color: rgba(0,154,250,160); }"
        "QPushButton:pressed { background: rgba(0,154,250,70); }"));
    UnflippedFrame::SetFrame(b, {kRowX, y, NSGuideWindowController::kWidth - 2 * kRowX, kRowHeight});
    return b;
}

// The parts of a choice lie over its button and let the clicks through to it.
QLabel* ChoicePart(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* ChoiceText(QWidget* parent, double y, double height, int pixelSize, bool wrap) {
    QLabel* label = ChoicePart(NSTextFieldExpansion::CreateLabel({kTextX, y, kTextWidth, height}, parent));
    ShellTexts::SetPixelSize(label, pixelSize);
    label->setWordWrap(wrap);
    return label;
}

QLabel* ChoiceImage(QWidget* parent, double rowY) {
    auto* label = ChoicePart(new QLabel(parent));
    label->setScaledContents(true);
    // Centres the picture in its row: for the row at 180 the lower edge is 180 + (120 - 80) / 2 =
    // 200.
    UnflippedFrame::SetFrame(label, {kImageX, rowY + (kRowHeight - kImageSize) / 2, kImageSize, kImageSize});
    return label;
}

QPixmap Mirrored(const QPixmap& image) {
    QPixmap flipped = QPixmap::fromImage(ZLImage::flipImage(image.toImage()));
    // The flip goes through an image, so the ratio is carried over to keep the pixmap's logical
    // size equal to the source's.
    flipped.setDevicePixelRatio(image.devicePixelRatio());
    return flipped;
}
}  // namespace

void NSGuideWindowController::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* window = Window();
    window->StandardWindowButton(WindowButtonRule::Zoom)->setEnabled(false);
    window->SetBackgroundColors(ColorHex(QStringLiteral("ffffff")), ColorHex(QStringLiteral("2b2c2e")));
    m_guideTitle = NSTextFieldExpansion::CreateLabel({0, kHeight - 100, kWidth, 40}, window);
    ShellTexts::SetPixelSize(m_guideTitle, 24);
    m_guideTitle->setAlignment(Qt::AlignCenter);

    // Within a row the button comes first: siblings made later stack above it, and its styled
    // background would otherwise be painted over the picture and texts.
    m_pcButton = ChoiceButton(window, kPCRowY);
    m_guidePCImage = ChoiceImage(window, kPCRowY);
    m_guidePCTitle = ChoiceText(window, kPCRowY + 64, 28, 18, false);
    m_guidePCText = ChoiceText(window, kPCRowY + 16, 46, 13, true);
    m_iosButton = ChoiceButton(window, kIOSRowY);
    m_guideIOSImage = ChoiceImage(window, kIOSRowY);
    m_guideIOSTitle = ChoiceText(window, kIOSRowY + 64, 28, 18, false);
    m_guideIOSText = ChoiceText(window, kIOSRowY + 16, 46, 13, true);
    for (QLabel* text : {m_guidePCText, m_guideIOSText}) ShellTexts::SetTextColor(text, QColor(128, 128, 128));
    connect(m_pcButton, &QPushButton::clicked, this, &NSGuideWindowController::GuidePC_Bt_Event);
    connect(m_iosButton, &QPushButton::clicked, this, &NSGuideWindowController::GuideIOS_Bt_Event);

    UpdateLanguage();
    PageFrames::OnAppearanceChange(this, [this] { UpdateLanguage(); });  // the pictures have dark variants
}

void NSGuideWindowController::UpdateLanguage() {
    if (!isWindowLoaded()) return;
    m_guideTitle->setText(Localized(QStringLiteral("GuideTitle")));
    m_guidePCTitle->setText(Localized(QStringLiteral("GuidePCTitle")));
    m_guidePCText->setText(Localized(QStringLiteral("GuidePCText")));
    m_guideIOSTitle->setText(Localized(QStringLiteral("GuideIOSTitle")));
    m_guideIOSText->setText(Localized(QStringLiteral("GuideIOSText")));

    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    // Each image view shows the picture named after the other choice (the artwork of
    // "guideios_bt_hot" is the computer's, of "guidepc_bt_hot" the phone's).
    const QPixmap pcPicture = PageFrames::AppearanceImage(QStringLiteral("guideios_bt_hot"), Window());
    const QPixmap iosPicture = PageFrames::AppearanceImage(QStringLiteral("guidepc_bt_hot"), Window());
    m_guidePCImage->setPixmap(rtl ? Mirrored(pcPicture) : pcPicture);
    m_guideIOSImage->setPixmap(rtl ? Mirrored(iosPicture) : iosPicture);
    // The side is already chosen by hand here; AlignAbsolute keeps Qt from swapping it once more
    // in a right-to-left layout.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    for (QLabel* text : {m_guidePCText, m_guidePCTitle, m_guideIOSTitle, m_guideIOSText}) {
        const NSRect f = UnflippedFrame::Frame(text);
        // Computed from constants and the width, not from the current x, so repeated calls don't
        // drift. Right to left gives 640 - (460 + 130) = 50: the text ends at 510 and leaves the
        // same 130 free for the picture on the right.
        UnflippedFrame::SetOrigin(text, rtl ? kWidth - (f.width + kTextX) : kTextX, f.y);
        // Titles sit on the bottom of their frame and texts hang from the top of theirs, so a text
        // of one line stays close under its title.
        text->setAlignment(align | (text == m_guidePCText || text == m_guideIOSText ? Qt::AlignTop : Qt::AlignBottom));
    }
    // The pictures go to the other side with the texts, so they never lie under them.
    for (QLabel* image : {m_guidePCImage, m_guideIOSImage}) {
        const NSRect f = UnflippedFrame::Frame(image);
        UnflippedFrame::SetOrigin(image, rtl ? UnflippedFrame::MirroredX(kWidth, kImageX, f.width) : kImageX, f.y);
    }
    UpdateWindowsBt();
}

void NSGuideWindowController::GuideIOS_Bt_Event() {
    Configuration::shareInstance().SaveGuide();
    Finish();
}

void NSGuideWindowController::GuidePC_Bt_Event() {
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    // The guide stays open here; Finish waits for NSDownloadPackageView_CloseEvent. The product
    // window is one shared instance, so its delegate must be set at each opening: the home window
    // sets none when it opens the same instance.
    product.DownloadPackage(this);
    product.setDelegate(this);
}

void NSGuideWindowController::NSDownloadPackageView_CloseEvent() { Finish(); }

void NSGuideWindowController::Finish() {
    // The close is queued first and runs after the completion has returned; an owner that lets
    // the controller go queues that after the close.
    QPointer<QWidget> window = Window();
    // The window is the context of the queued call, so the call is dropped if the window is
    // destroyed before it runs.
    QMetaObject::invokeMethod(
        window, [window] { if (window) window->close(); }, Qt::QueuedConnection);
    if (m_handlerComplete) {
        // Runs a copy, because the completion may replace the stored handler or let this
        // controller go, which would destroy the function while it executes. Nothing after the
        // call may touch members.
        const std::function<void()> handler = m_handlerComplete;
        handler();
    }
}
