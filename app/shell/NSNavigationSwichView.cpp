/*
 * Builds a two-half switch from plain child widgets and keeps its look, texts and geometry in
 * step. The constructor makes both halves with MakeHalf, then viewDidChangeEffectiveAppearance
 * sets colours and images, and UpdateLanguage sets the texts and goes on to UpdateUI, which places
 * everything. The selection lives in m_isDeviceOriTunes alone. A click runs DeviceBtEvent or
 * iTunesBtBtEvent, which restyle through setIsDeviceOriTunes and then call the handler. Frames
 * count y from the bottom edge, so a larger y lies higher.
 */
#include "NSNavigationSwichView.h"

#include <QPainter>

#include "Appearance.h"
#include "ColorHex.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSTextFieldExpansion.h"
#include "ShellTexts.h"
#include "UnflippedFrame.h"

namespace {
constexpr double kImageSize = 70;
const QColor kGrey(128, 128, 128);

// The pixmap is stretched to the label's frame, so the frame alone decides the size shown,
// whatever the image measures.
void SetImage(QLabel* label, const QString& name) {
    label->setPixmap(NSImageNamed(name));
    label->setScaledContents(true);
}

QLabel* MakeImage(QWidget* parent, const NSRect& frame) {
    auto* label = new QLabel(parent);
    UnflippedFrame::SetFrame(label, frame);
    return label;
}

QLabel* MakeText(QWidget* parent, const NSRect& frame, int pixelSize) {
    QLabel* label = NSTextFieldExpansion::CreateLabel(frame, parent);
    ShellTexts::SetPixelSize(label, pixelSize);
    return label;
}
}  // namespace

NSNavigationSwichView::NSNavigationSwichView(QWidget* parent) : QWidget(parent) {
    // Promises Qt that paintEvent covers every pixel, so Qt does not erase the background first.
    // If paintEvent stopped filling the whole rect, stale pixels would show.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const double W = width(), H = height();
    m_lineView = new NSViewColor(this);
    UnflippedFrame::SetFrame(m_lineView, {0, 0, W, 3});
    m_device = MakeHalf(QStringLiteral("Nav_Device_Normal"), &NSNavigationSwichView::DeviceBtEvent);
    m_centerLineImage = MakeImage(this, {W / 2, (H - 66) / 2, 1, 66});
    SetImage(m_centerLineImage, QStringLiteral("home_segmentation"));
    m_iTunes = MakeHalf(QStringLiteral("Nav_iTunes_Normal"), &NSNavigationSwichView::iTunesBtBtEvent);
    m_iTunes.view->raise();
    // Needs both halves and the line view to exist already. It also gives the default selection
    // its look, since it ends in setIsDeviceOriTunes.
    viewDidChangeEffectiveAppearance();
    UpdateLanguage();
    // With this view as the context object, Qt drops the connection when the view is destroyed, so
    // the shared Appearance cannot call into a dead view.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { viewDidChangeEffectiveAppearance(); });
}

// Both halves start at x 0, and UpdateUI moves them to their sides. The sizes given here last,
// because LayoutHalf reads the image and arrow sizes and the text and bar heights back from the
// widgets; change them here, not there.
NSNavigationSwichView::Half NSNavigationSwichView::MakeHalf(const QString& image,
                                                            void (NSNavigationSwichView::*action)()) {
    const double w = width() / 2.0, H = height();
    Half half;
    half.view = new NSViewColor(this);
    UnflippedFrame::SetFrame(half.view, {0, 0, w, H});
    half.image = MakeImage(half.view, {20, (H - kImageSize) / 2, kImageSize, kImageSize});
    SetImage(half.image, image);
    half.title = MakeText(half.view, {0, H / 2, w, 25}, 20);
    half.subTitle = MakeText(half.view, {0, H / 2 - 30, w, 30}, 13);
    ShellTexts::SetTextColor(half.subTitle, kGrey);
    half.selectView = new NSViewColor(half.view);
    UnflippedFrame::SetFrame(half.selectView, {0, 3, w, 3});
    half.selectView->hide();
    half.arrowImage = MakeImage(half.view, {0, 6, 15, 8});
    half.arrowImage->hide();
    // Created last, so it is stacked above its siblings and takes clicks over the whole half. A
    // child added after it would cover it.
    half.button = new QPushButton(half.view);
    half.button->setFlat(true);
    half.button->setFocusPolicy(Qt::NoFocus);
    half.button->setCursor(Qt::PointingHandCursor);
    half.button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    UnflippedFrame::SetFrame(half.button, {0, 0, w, H});
    connect(half.button, &QPushButton::clicked, this, action);
    return half;
}

bool NSNavigationSwichView::Dark() const { return Appearance::IsDark(this); }

// Runs in full even when the value is unchanged, because viewDidChangeEffectiveAppearance calls it
// with the current value to reload what depends on the appearance.
void NSNavigationSwichView::setIsDeviceOriTunes(bool device) {
    m_isDeviceOriTunes = device;
    const bool dark = Dark();
    // Only the selected image takes the suffix: in dark mode with the device side chosen, the
    // names are "Nav_Device_Select_black" and "Nav_iTunes_Normal".
    const QString suffix = dark ? QStringLiteral("_black") : QString();
    const Half& selected = device ? m_device : m_iTunes;
    const Half& other = device ? m_iTunes : m_device;
    SetImage(selected.image, (device ? QStringLiteral("Nav_Device_Select") : QStringLiteral("Nav_iTunes_Select")) + suffix);
    ShellTexts::SetTextColor(selected.title, dark ? QColor(Qt::white) : ColorHex(QStringLiteral("009afa")));
    ShellTexts::SetTextColor(other.title, kGrey);
    SetImage(other.image, device ? QStringLiteral("Nav_iTunes_Normal") : QStringLiteral("Nav_Device_Normal"));
    for (const Half* half : {&m_device, &m_iTunes}) {
        // True for the chosen half only. With device false, m_device gives true == false, so it is
        // hidden, and m_iTunes gives false == false, so it is shown.
        const bool shown = (half == &m_device) == device;
        half->selectView->setVisible(shown);
        half->arrowImage->setVisible(shown);
    }
}

void NSNavigationSwichView::DeviceBtEvent() {
    // A click on the half already selected ends here, so the handler hears of changes only. The
    // state is set before the handler runs, so a handler that asks isDeviceOriTunes() gets the new
    // value.
    if (m_isDeviceOriTunes) return;
    setIsDeviceOriTunes(true);
    if (m_handler) m_handler(true);
}

void NSNavigationSwichView::iTunesBtBtEvent() {
    if (!m_isDeviceOriTunes) return;
    setIsDeviceOriTunes(false);
    if (m_handler) m_handler(m_isDeviceOriTunes);
}

void NSNavigationSwichView::viewDidChangeEffectiveAppearance() {
    const bool dark = Dark();
    m_lineView->setBackgroundColor(ColorHex(dark ? QStringLiteral("606061") : QStringLiteral("ededed")));
    for (const Half* half : {&m_device, &m_iTunes}) {
        half->selectView->setBackgroundColor(dark ? QColor(Qt::white) : ColorHex(QStringLiteral("009afa")));
        SetImage(half->arrowImage, dark ? QStringLiteral("Nav_Select_black") : QStringLiteral("Nav_Select"));
    }
    // The selected title's colour and image depend on the appearance too, so the current selection
    // is applied again, without a handler call.
    setIsDeviceOriTunes(m_isDeviceOriTunes);
    update();
}

void NSNavigationSwichView::UpdateLanguage() {
    m_device.title->setText(Localized(QStringLiteral("DeviceRecoryTitle")));
    m_device.subTitle->setText(Localized(QStringLiteral("DeviceRecoryPrompt")));
    m_iTunes.title->setText(Localized(QStringLiteral("iTunesRecoryTitle")));
    m_iTunes.subTitle->setText(Localized(QStringLiteral("iTunesRecoryPrompt")));
    // A new language may also change the reading direction, so the layout is redone along with the
    // texts.
    UpdateUI();
}

// Places one half's children in the half's own coordinates. With w = 300 and a 70 wide image,
// left-to-right puts the image at 20 to 90 and the texts at 95 to 295. Right-to-left puts the
// image at 210 to 280 and the texts at 5 to 205, the exact mirror.
void NSNavigationSwichView::LayoutHalf(const Half& half, bool rightToLeft) {
    const double w = width() / 2.0, H = height();
    NSRect image = UnflippedFrame::Frame(half.image);
    image.x = rightToLeft ? w - (image.width + 20) : 20;
    image.y = (H - image.height) / 2;  // the switch may have been made before it got its height
    UnflippedFrame::SetFrame(half.image, image);
    const double imageRight = image.x + image.width;
    // AlignAbsolute keeps Qt from swapping left and right under a right-to-left layout direction;
    // the side is already chosen here and would otherwise be flipped twice.
    const Qt::Alignment align = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop;
    for (QLabel* text : {half.title, half.subTitle}) {
        NSRect f = UnflippedFrame::Frame(text);
        // The two texts meet at half the height. With H = 120, a 25 high title spans 60 to 85 and
        // a 30 high prompt 30 to 60.
        f.y = text == half.title ? H / 2 : H / 2 - f.height;
        if (rightToLeft) {
            f.x = 5;
            f.width = image.x - 10;
        } else {
            f.x = imageRight + 5;
            f.width = w - imageRight - 10;
        }
        UnflippedFrame::SetFrame(text, f);
        text->setAlignment(align);
    }
    NSRect arrow = UnflippedFrame::Frame(half.arrowImage);
    arrow.x = (w - arrow.width) / 2;
    UnflippedFrame::SetFrame(half.arrowImage, arrow);
    NSRect bar = UnflippedFrame::Frame(half.selectView);
    UnflippedFrame::SetFrame(half.selectView, {0, bar.y, w, bar.height});
    UnflippedFrame::SetFrame(half.button, {0, 0, w, H});
}

void NSNavigationSwichView::UpdateUI() {
    const double W = width(), H = height(), w = W / 2;
    UnflippedFrame::SetFrame(m_lineView, {0, 0, W, UnflippedFrame::Frame(m_lineView).height});
    NSRect center = UnflippedFrame::Frame(m_centerLineImage);
    UnflippedFrame::SetFrame(m_centerLineImage, {W / 2, (H - center.height) / 2, center.width, center.height});
    // Direction 1 means right-to-left: the device half then takes the right side and the backups
    // half the left.
    const bool rightToLeft = NSLanguage::shareInstance().Direction() == 1;
    UnflippedFrame::SetFrame(m_device.view, {rightToLeft ? w : 0, 0, w, H});
    UnflippedFrame::SetFrame(m_iTunes.view, {rightToLeft ? 0 : w, 0, w, H});
    LayoutHalf(m_device, rightToLeft);
    LayoutHalf(m_iTunes, rightToLeft);
    // The second half was created after the divider and raised in the constructor, so the divider
    // must come to the front or a half could cover it.
    m_centerLineImage->raise();
}

void NSNavigationSwichView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ColorHex(Dark() ? QStringLiteral("343536") : QStringLiteral("ffffff")));
}

// No Qt layout manages the children, so every change of size has to recompute their frames here.
void NSNavigationSwichView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateUI();
}
