/*
 * Lays out a fixed-size window once, with a title, a picture, four steps and a button, then fills
 * in everything that depends on the language in UpdateLanguage. That method runs when the window
 * has loaded and can be called again after a language change; before loading it does nothing. It
 * also sets the horizontal places, mirrored for right-to-left languages, while the heights stay as
 * loadWindow set them.
 */
#include "NSPermissionsWindow.h"

#include "BackupListReader.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "PageFrames.h"
#include "ShellWindow.h"
#include "PageRootView.h"
#include "UnflippedFrame.h"

namespace {

constexpr double kWidth = 760;
constexpr double kHeight = 430;
constexpr double kImageWidth = 320;
constexpr double kImageHeight = 300;
constexpr double kTextWidth = 390;
constexpr double kTextHeight = 58;
constexpr double kButtonWidth = 170;
constexpr double kButtonHeight = 36;

// These sentences are themselves the keys given to Localized, so an edit here changes what is
// looked up. Their order is the order on screen.
const char* const kStepKeys[4] = {
    "1、点击下方的按钮或打开系统偏好设置 -> 安全性与隐私，然后进入隐私标签页。",
    "2、在系统偏好设置窗口的左下角点击锁定图标并输入您的管理员密码。",
    "3、找到“墨岚石苹果恢复”，勾选即可。",
    "4、如果找不到可点击“+”手动添加”墨岚石苹果恢复“到该列表中即可。",
};

}  // namespace

NSPermissionsWindow::NSPermissionsWindow(QObject* parent)
    : ShellWindowController("NSPermissionsWindow", QSize(int(kWidth), int(kHeight)), parent),
      m_access(std::make_shared<BackupFolderAccess>()) {}

NSPermissionsWindow::~NSPermissionsWindow() = default;

QString NSPermissionsWindow::ImageNameForLanguage(qint64 useLanguage) {
    // Only code 1 gets the Chinese picture; every other code gets the English one.
    return useLanguage == 1 ? QStringLiteral("FullDiskAccess_cn") : QStringLiteral("FullDiskAccess_en");
}

void NSPermissionsWindow::SetCloseButtonHandler(std::function<void()> handler) {
    m_closeButtonHandler = std::move(handler);
}

std::unique_ptr<QWidget> NSPermissionsWindow::loadWindow() {
    std::unique_ptr<QWidget> window = ShellWindowController::loadWindow();
    // The cast relies on the base class building a ShellWindow.
    auto* shell = static_cast<ShellWindow*>(window.get());
    // Zooming is off because the layout is computed from kWidth and kHeight, not from the window's
    // current size.
    shell->StandardWindowButton(WindowButtonRule::Zoom)->setEnabled(false);
    // The handler closes the window when it decides to; without one the window closes.
    shell->SetCloseButtonAction([this] {
        if (m_closeButtonHandler) m_closeButtonHandler();
        else close();
    });
    auto* content = new PageRootView(FixedColor::NSWhiteAquaDark, window.get());
    content->resize(window->size());
    m_textTitle = PageFrames::MakeLabel(content, 17);
    QFont bold = m_textTitle->font();
    bold.setBold(true);
    m_textTitle->setFont(bold);
    m_textTitle->setAlignment(Qt::AlignCenter);
    UnflippedFrame::SetFrame(m_textTitle, {20, kHeight - 54, kWidth - 40, 30});
    m_instructionsImage = new QLabel(content);
    m_instructionsImage->setAlignment(Qt::AlignCenter);
    UnflippedFrame::SetFrame(m_instructionsImage, {12, 40, kImageWidth, kImageHeight});
    for (size_t i = 0; i < m_instructionsTexts.size(); ++i) {
        m_instructionsTexts[i] = PageFrames::MakeLabel(content, 13, true);
        // Steps go downwards as y shrinks: 430 - 80 - 58 = 292 for the first, then 234, 176 and
        // 118.
        const double y = kHeight - 80 - kTextHeight * double(i + 1);
        UnflippedFrame::SetFrame(m_instructionsTexts[i], {0, y, kTextWidth, kTextHeight});
    }
    m_openSetPermissionsBt = new QPushButton(content);
    // The x of 0 is provisional, here and for the steps; UpdateLanguage sets the real one.
    UnflippedFrame::SetFrame(m_openSetPermissionsBt, {0, 40, kButtonWidth, kButtonHeight});
    connect(m_openSetPermissionsBt, &QPushButton::clicked, this, [this] { OpenSetPermissionsBtEvent(); });
    return window;
}

void NSPermissionsWindow::windowDidLoad() { UpdateLanguage(); }

// Uses m_access without a check, so SetFolderAccess must be given a non-null object.
void NSPermissionsWindow::OpenSetPermissionsBtEvent() { m_access->Request(BackupListReader::SystemBackupFolder()); }

void NSPermissionsWindow::UpdateLanguage() {
    if (!isWindowLoaded()) return;
    QWidget* w = window();
    w->setWindowTitle(Localized("授权“完全磁盘访问权限”"));
    UpdateWindowsBt();
    m_textTitle->setText(Localized("授权“完全磁盘访问权限”"));
    for (size_t i = 0; i < m_instructionsTexts.size(); ++i) {
        m_instructionsTexts[i]->setText(Localized(kStepKeys[i]));
        m_instructionsTexts[i]->setAlignment(PageFrames::Leading() | Qt::AlignVCenter);
    }
    m_openSetPermissionsBt->setText(Localized("前往设置"));
    m_instructionsImage->setPixmap(NSImageNamed(ImageNameForLanguage(NSLanguage::shareInstance().UseLanguage())));

    // Only x changes: the picture on the leading side, the steps on the other, the button
    // centred under the steps.
    const double W = kWidth;
    const bool rtl = PageFrames::RightToLeft();
    const NSRect image = UnflippedFrame::Frame(m_instructionsImage);
    // Left to right the picture covers x 12 to 332 and the steps 358 to 748; right to left the
    // picture starts at 428 and the steps at 12.
    UnflippedFrame::SetOrigin(m_instructionsImage, rtl ? W - (image.width + 12) : 12, image.y);
    for (QLabel* text : m_instructionsTexts) {
        const NSRect frame = UnflippedFrame::Frame(text);
        UnflippedFrame::SetOrigin(text, rtl ? 12 : W - (frame.width + 12), frame.y);
    }
    const NSRect button = UnflippedFrame::Frame(m_openSetPermissionsBt);
    const double half = W / 2;
    // Centres the button in the half that holds the steps: x is 380 + (380 - 170) / 2 = 485 left
    // to right, and 105 right to left.
    UnflippedFrame::SetOrigin(m_openSetPermissionsBt, rtl ? (half - button.width) / 2 : half + (half - button.width) / 2,
                              button.y);
}
