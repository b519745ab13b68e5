/*
 * Builds a stack of two items, the waiting picture and the embedded selection page, and switches
 * between them as a phone comes and goes. A timer started on load steps through the four waiting
 * frames. The phone is kept from SetDeviceInfo until RemoveDevice, so a start from the selection
 * page can be passed on together with it.
 */
#include "NSDeviceLinkView.h"

#include "NSLanguage.h"
#include "NSViewColor.h"
#include "PageFrames.h"
#include "PageRootView.h"
#include "UnflippedFrame.h"

namespace {
constexpr double kImageWidth = 360;
constexpr double kImageHeight = 200;
constexpr double kTextHeight = 30;

QString FrameImageName(int frame) { return QStringLiteral("DeviceLink%1").arg(frame); }
}  // namespace

NSDeviceLinkView::NSDeviceLinkView(QObject* parent) : ViewController(parent) {}

NSDeviceLinkView::~NSDeviceLinkView() = default;

std::unique_ptr<QWidget> NSDeviceLinkView::loadView() {
    auto root = std::make_unique<PageRootView>();
    root->resize(900, 600);
    root->SetLayout(this, [this] { RefreshUI(); });
    m_backgroundView = new NSViewColor(root.get());
    m_backgroundView->setBackgroundColor(QColor(241, 246, 250));
    m_backgroundView->setBackgroundColorDark(QColor(33, 34, 35));
    m_tabView = new QStackedWidget(root.get());
    m_waitingView = new QWidget;
    m_tabView->addWidget(m_waitingView);  // item 0, owned by the tab view
    for (size_t i = 0; i < m_usbImages.size(); ++i) {
        m_usbImages[i] = new QLabel(m_waitingView);
        m_usbImages[i]->setAlignment(Qt::AlignCenter);
    }
    m_deviceLinkText = PageFrames::MakeLabel(m_waitingView, 16);
    m_deviceLinkText->setAlignment(Qt::AlignCenter);
    return root;
}

void NSDeviceLinkView::viewDidLoad() {
    // Index 0 is frame 1, which matches m_animation = 1, so the first tick moves on to frame 2.
    for (size_t i = 0; i < m_usbImages.size(); ++i) m_usbImages[i]->setVisible(i == 0);
    m_animation = 1;
    m_animationPlayTimer.setInterval(kAnimationStepMs);
    connect(&m_animationPlayTimer, &QTimer::timeout, this, &NSDeviceLinkView::AnimationPlay);
    m_animationPlayTimer.start();

    m_selectionPage.setDelegate(this);
    m_tabView->addWidget(m_selectionPage.view());  // item 1, now owned by the tab view
    m_tabView->setCurrentIndex(1);
    // Ending on item 0 opens the page on the waiting picture.
    m_tabView->setCurrentIndex(0);
    PageFrames::OnAppearanceChange(this, [this] { RefreshUI(); });
    RefreshUI();
}

void NSDeviceLinkView::AnimationPlay() {
    // Frames count from 1: 1, 2, 3, 4, then 1 again.
    m_animation = m_animation >= 4 ? 1 : m_animation + 1;
    for (int frame = 1; frame <= 4; ++frame) USBImage(frame)->setVisible(frame == m_animation);
}

void NSDeviceLinkView::SetDeviceInfo(const std::shared_ptr<DeviceInfo>& info) {
    // Loads the page first, because m_tabView is null until loadView has run.
    view();
    m_tabView->setCurrentIndex(1);
    m_deviceInfo = info;
    // A null phone still shows the selection page, with an empty name.
    m_selectionPage.SetDeviceInfo(info ? QString::fromStdString(info->getDeviceName()) : QString());
}

void NSDeviceLinkView::RemoveDevice() {
    view();
    m_tabView->setCurrentIndex(0);
    m_deviceInfo.reset();
}

void NSDeviceLinkView::BackUpStartEvent(const SelectionArray& selection) {
    // m_deviceInfo is passed as it stands, so it is null when no phone is set.
    if (NSDeviceLinkViewDelegate* receiver = m_delegate.get()) receiver->DeviceBackUpStartEvent(m_deviceInfo, selection);
}

void NSDeviceLinkView::UpdateLanguage() {
    if (!isViewLoaded()) return;
    m_deviceLinkText->setText(Localized("DeviceLink"));
    m_selectionPage.UpdateLanguage();
}

void NSDeviceLinkView::RefreshUI() {
    if (!isViewLoaded()) return;
    const double W = view()->width();
    const double H = view()->height();
    UnflippedFrame::SetFrame(m_backgroundView, {0, 0, W, H});
    UnflippedFrame::SetFrame(m_tabView, {0, 0, W, H});
    // The picture and its text, centred together a little above the middle.
    const double imageY = (H - kImageHeight) / 2 + 30;
    for (int frame = 1; frame <= 4; ++frame) {
        // At 900 x 600 the picture stands at x 270, y 230.
        UnflippedFrame::SetFrame(USBImage(frame), {(W - kImageWidth) / 2, imageY, kImageWidth, kImageHeight});
        USBImage(frame)->setPixmap(PageFrames::AppearanceImage(FrameImageName(frame), view()));
    }
    // y counts upwards, so the text lies under the picture: 230 - 30 - 20 = 180.
    UnflippedFrame::SetFrame(m_deviceLinkText, {20, imageY - kTextHeight - 20, W - 40, kTextHeight});
}
