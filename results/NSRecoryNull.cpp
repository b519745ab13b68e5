/*
 * Shows the state of a scan on a card and the device's details below it, placed by hand.
 * SetDeviceInfo fills in the details and starts a one-second timer, which polls m_isScanComplete
 * and stops when it is true. The headline takes its text and colour from whether that timer runs,
 * so the timer has to change state before SetLine1 is called. A resize or a language change runs
 * Layout again.
 */
#include "NSRecoryNull.h"

#include <QFontMetricsF>

#include <QEvent>

#include "FixedColorView.h"
#include "MyExtensions.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "UnflippedFrame.h"

namespace {
constexpr int kTimerMs = 1000;
constexpr double kPicture = 72;
constexpr double kCardMargin = 40;
constexpr double kCardHeight = 150;
constexpr double kLine1Font = 16;
constexpr double kLineFont = 13;
constexpr double kRowHeight = 24;
constexpr double kLabelWidth = 150;
constexpr double kValueWidth = 240;
constexpr double kDeviceIcon = 64;
const QColor kRed(230, 60, 50);
const QColor kGreen(40, 170, 80);

bool RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }

// A line of the page; plain text, since the device's lines show the values of the backup or phone.
QLabel* Line(QWidget* parent, double pixels, bool bold = false) {
    QLabel* label = PlainText::Label(parent);
    QFont font = label->font();
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}
}  // namespace

NSRecoryNull::NSRecoryNull(QObject* parent) : ViewController(parent) {
    m_ScanCompleteTimer.setInterval(kTimerMs);
    connect(&m_ScanCompleteTimer, &QTimer::timeout, this, &NSRecoryNull::UpdateScanCompleteTimer);
}

std::unique_ptr<QWidget> NSRecoryNull::loadView() {
    auto root = std::make_unique<NSWhiteAquaDark>();
    QWidget* v = root.get();
    m_OperationView = new NSViewColor(v);
    m_TitleImage = new QLabel(m_OperationView);
    m_TitleImage->setScaledContents(true);
    m_OperationText1 = Line(m_OperationView, kLine1Font, true);
    m_OperationText2 = Line(m_OperationView, kLineFont);
    m_OperationText3 = Line(m_OperationView, kLineFont);
    m_AppleIocn = new QLabel(v);
    m_AppleIocn->setScaledContents(true);
    // The list holds the members' addresses, so each new label is stored in its own field.
    // Wrapping is turned off because each of these has a single row of fixed height.
    for (QPointer<QLabel>* field : {&m_DeviceName, &m_DeviceNumber, &m_DeviceVersion, &m_SerialNumber,
                                    &m_TextDeviceName, &m_TextProductType, &m_TextSysVersion, &m_TextSerialNumber}) {
        *field = Line(v, kLineFont);
        (*field)->setWordWrap(false);
    }
    // The frames are computed by hand, so the root's resize events must reach Layout.
    v->installEventFilter(this);
    return root;
}

void NSRecoryNull::viewDidLoad() {
    m_OperationView->setBackgroundColor(Qt::white);
    m_OperationView->setBackgroundColorDark(QColor(50, 50, 52));
    m_OperationView->setCornerRadius(10);
    m_AppleIocn->setPixmap(NSImageNamed(QStringLiteral("DeviceIcon")));
    SetTitleImage(m_titleImage);
    UpdateLanguage();
}

bool NSRecoryNull::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize) Layout();
    return ViewController::eventFilter(watched, event);
}

void NSRecoryNull::SetDeviceInfo(const QString& name, const QString& productType, const QString& sysVersion,
                                 const QString& serialNumber) {
    view();
    m_TextProductType->setText(deviceVersion(productType));
    m_TextDeviceName->setText(name);
    m_TextSysVersion->setText(sysVersion);
    m_TextSerialNumber->setText(serialNumber);
    // Cleared before the timer starts; a true value left from an earlier scan would end this one
    // at the first tick.
    m_isScanComplete = false;
    SetTitleImage(QStringLiteral("default_title"));
    // A timer left from a scan that never reported its end is restarted, not doubled.
    m_ScanCompleteTimer.start();
    SetLine1();
    m_OperationText1->show();
}

void NSRecoryNull::UpdateScanCompleteTimer() {
    if (!m_isScanComplete) return;
    SetTitleImage(QStringLiteral("default_title2"));
    // Stopped before SetLine1, which would otherwise still find the timer active and keep the
    // running text in red.
    m_ScanCompleteTimer.stop();
    SetLine1();
}

void NSRecoryNull::SetTitleImage(const QString& name) {
    // The name is kept even when the label does not exist yet; viewDidLoad then applies it.
    m_titleImage = name;
    if (m_TitleImage) m_TitleImage->setPixmap(NSImageNamed(name));
}

void NSRecoryNull::SetLine1() {
    const bool running = m_ScanCompleteTimer.isActive();
    m_OperationText1->setText(Localized(running ? QStringLiteral("OperationText") : QStringLiteral("CompleteScanText")));
    QPalette palette = m_OperationText1->palette();
    palette.setColor(QPalette::WindowText, running ? kRed : kGreen);
    m_OperationText1->setPalette(palette);
}

void NSRecoryNull::UpdateLanguage() {
    view();
    SetLine1();
    m_OperationText2->setText(Localized("OperationText2"));
    m_OperationText3->setText(Localized("OperationText3"));
    m_DeviceName->setText(Localized("DeviceName"));
    m_DeviceNumber->setText(Localized("DeviceNumber"));
    m_DeviceVersion->setText(Localized("DeviceVersion"));
    m_SerialNumber->setText(Localized("SerialNumber"));
    // Translated lines can wrap differently, so their heights are measured again.
    Layout();
}

// Frames are given with y growing upwards from the bottom edge. In a view 1000 wide and 600 high
// the card is 920 wide at y 410, which leaves 40 above it.
void NSRecoryNull::Layout() {
    QWidget* v = view();
    const bool rtl = RightToLeft();
    const double W = v->width();
    const double H = v->height();
    // The card does not get narrower than 200: a view 220 wide would give 140, and 200 is used.
    const double cardWidth = std::max(200.0, W - 2 * kCardMargin);
    UnflippedFrame::SetFrame(m_OperationView, {kCardMargin, H - kCardMargin - kCardHeight, cardWidth, kCardHeight});

    // The card: the picture 25 from the leading edge, the three lines beside it.
    const double cw = cardWidth;
    const double ch = kCardHeight;
    // 97 is the margin of 25 plus the picture's 72, so the right-to-left position mirrors the
    // other one.
    UnflippedFrame::SetFrame(m_TitleImage, {rtl ? cw - 97 : 25, (ch - kPicture) / 2, kPicture, kPicture});
    // Left to right, the text runs from 122 to 10 short of the card's edge. Right to left, it
    // starts at 10 and ends 10 before the picture.
    const double textWidth = rtl ? cw - 117 : cw - 132;
    const double textX = rtl ? 10 : 122;
    // Absolute: a right-to-left text would otherwise swap the two sides again.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute;
    QLabel* lines[] = {m_OperationText1, m_OperationText2, m_OperationText3};
    double heights[3];
    double used = 0;
    for (int i = 0; i < 3; ++i) {
        // Measured with the label's own font (the headline is bold), so a line that wraps in
        // the bold face gets its second line.
        heights[i] = std::ceil(QFontMetricsF(lines[i]->font())
                                   .boundingRect(QRectF(0, 0, textWidth - 20, 1e6), Qt::TextWordWrap, lines[i]->text())
                                   .height());
        used += heights[i];
    }
    // Three lines have four gaps, counting those above and below. Heights of 20, 16 and 16 leave
    // 98 of the card's 150, so each gap is 24.5.
    const double gap = (ch - used) / 4;
    double y = gap;
    // Runs from the last line to the first because y grows upwards. With those heights the lines
    // sit at 24.5, 65 and 105.5, the headline on top.
    for (int i = 2; i >= 0; --i) {
        lines[i]->setAlignment(align);
        UnflippedFrame::SetFrame(lines[i], {textX, y, textWidth, heights[i]});
        y += heights[i] + gap;
    }

    // The device block below the card: the label column in the middle, the icon on one side
    // and the values on the other.
    const double labelX = (W - kLabelWidth) / 2;
    // The block begins 40 under the card's lower edge: 370 in a view 600 high, with rows at 346,
    // 322, 298 and 274.
    const double blockTop = H - kCardMargin - kCardHeight - 40;
    QLabel* labels[] = {m_DeviceName, m_DeviceNumber, m_DeviceVersion, m_SerialNumber};
    QLabel* values[] = {m_TextDeviceName, m_TextProductType, m_TextSysVersion, m_TextSerialNumber};
    for (int i = 0; i < 4; ++i) {
        const double rowY = blockTop - (i + 1) * kRowHeight;
        // Labels are aligned towards the values, so each pair meets across the gap of 10.
        labels[i]->setAlignment((rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::AlignAbsolute);
        UnflippedFrame::SetFrame(labels[i], {labelX, rowY, kLabelWidth, kRowHeight});
        values[i]->setAlignment(align);
        // With the view 1000 wide the labels start at 425, and the values at 585, or at 175 when
        // mirrored.
        const double valueX = rtl ? labelX - kValueWidth - 10 : labelX + kLabelWidth + 10;
        UnflippedFrame::SetFrame(values[i], {valueX, rowY, kValueWidth, kRowHeight});
    }
    // Two rows down is the middle of the four, and half the icon's size centres it there: from 370
    // the icon's y is 290.
    const double iconY = blockTop - 2 * kRowHeight - kDeviceIcon / 2;
    const double iconX = rtl ? labelX + kLabelWidth + 10 : labelX - kDeviceIcon - 10;
    UnflippedFrame::SetFrame(m_AppleIocn, {iconX, iconY, kDeviceIcon, kDeviceIcon});
}
