/*
 * Shows a form with a message and a contact field and hands both to UserActionAnalysis for
 * sending. windowDidLoad creates the parts once; UpdateLanguage fills in the texts and computes
 * the horizontal layout, and runs again with each Show. Submitting locks the button until the
 * delivery callback arrives, which then closes the window or leaves it open with the text still
 * there, and reports the result in a message.
 */
#include "NSWindowControllerFeedback.h"

#include <QPointer>

#include "ColorHex.h"
#include "MyExtensions.h"
#include "NSLanguage.h"
#include "ServiceWindowParts.h"
#include "UnflippedFrame.h"
#include "UserActionAnalysis.h"
#include "ViewLayer.h"

namespace {
constexpr double kBoxWidth = 340;
// Only y, width and height of these frames last; UpdateLanguage replaces the x of 0 by one that
// centres the form.
const NSRect kContentBox{0, 128, kBoxWidth, 130};
const NSRect kContactBox{0, 72, kBoxWidth, 32};

// A framed box: white (dark "242424") with a grey rim; the field inside fills it but for the rim.
NSViewColor* Box(QWidget* window, const NSRect& frame, QWidget* field) {
    auto* box = new NSViewColor(window);
    box->setMiaobianW(1);
    box->setBackgroundColor(Qt::white);
    box->setMiaobianColor(QColor(200, 200, 200));
    box->setBackgroundColorDark(ColorHex(QStringLiteral("242424")));
    box->setMiaobianColorDark(QColor(100, 100, 100));
    ViewLayer::Of(box);
    UnflippedFrame::SetFrame(box, frame);
    // The field is created without a parent; here the box becomes its parent and owner.
    field->setParent(box);
    // One unit is left free on each side for the rim: the 340 by 130 box holds a field of 338 by
    // 128.
    field->setGeometry(1, 1, int(frame.width) - 2, int(frame.height) - 2);
    // The field paints no background or border of its own, so the box's colours show through in
    // either appearance.
    field->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return box;
}
}  // namespace

void NSWindowControllerFeedback::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* window = Window();
    window->KeepOnlyCloseButton();
    window->setWindowTitle(QString());
    m_titleText = ServiceWindowParts::Label({30, 290, kWidth - 60, 26}, 16, window);
    // The x and width of these two labels are placeholders: UpdateLanguage measures the texts and
    // sets both, keeping y and height.
    m_contentTitleText = ServiceWindowParts::Label({0, 234, 100, 22}, 13, window);
    m_contactTitleText = ServiceWindowParts::Label({0, 78, 100, 22}, 13, window);
    m_content = new QPlainTextEdit;
    ServiceWindowParts::SetPixelSize(m_content, 13);
    m_contentBox = Box(window, kContentBox, m_content);
    m_contact = new QLineEdit;
    ServiceWindowParts::SetPixelSize(m_contact, 13);
    m_contactBox = Box(window, kContactBox, m_contact);
    m_bottomView = ServiceWindowParts::BottomBar(window, kWidth);
    m_submitButton = ServiceWindowParts::BarButton(m_bottomView);
    m_cloesButton = ServiceWindowParts::BarButton(m_bottomView);
    connect(m_submitButton, &QAbstractButton::clicked, this, &NSWindowControllerFeedback::SubmitButtonEvent);
    connect(m_cloesButton, &QAbstractButton::clicked, this, &NSWindowControllerFeedback::CloesButtonEvent);
    m_content->clear();
    m_contact->clear();
    // Comes last, since it reads and moves the parts created above.
    UpdateLanguage();
}

void NSWindowControllerFeedback::Show() {
    showWindow();
    // Must follow showWindow, because UpdateLanguage returns at once while the window is not
    // loaded. The fields are not cleared here.
    UpdateLanguage();
}

void NSWindowControllerFeedback::UpdateLanguage() {
    if (!isWindowLoaded()) return;
    using namespace ServiceWindowParts;
    m_titleText->setText(Localized(QStringLiteral("TitleText")));
    m_contact->setPlaceholderText(Localized(QStringLiteral("Contact")));
    m_contentTitleText->setText(Localized(QStringLiteral("ContentTitleText")));
    m_contactTitleText->setText(Localized(QStringLiteral("ContactTitleText")));
    // Measures with the font's pixel size. Qt reports -1 for a font set in points, so these labels
    // need a size in pixels.
    const auto width = [](QLabel* label) { return MyExtensions::WidthForString(label->text(), float(label->font().pixelSize())); };
    // Both labels take the width of the longer text, so the two boxes line up in every language.
    const double labelWidth = std::max(width(m_contentTitleText), width(m_contactTitleText)) + 5;
    // Centres label, gap of 5 and box as one group: a label width of 80 makes the group 340 + 80 +
    // 5 = 425 wide, and half of what is left of the window becomes the margin.
    const double margin = (kWidth - (kBoxWidth + labelWidth + 5)) / 2;
    const double wS = TitleButton(m_submitButton, Localized(QStringLiteral("SubmitBt")), 20, 70);
    const double wC = TitleButton(m_cloesButton, Localized(QStringLiteral("CloesBt")), 20, 70);
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    for (auto [label, box] : {std::pair{m_contentTitleText, m_contentBox}, std::pair{m_contactTitleText, m_contactBox}}) {
        const NSRect l = UnflippedFrame::Frame(label);
        const NSRect b = UnflippedFrame::Frame(box);
        // Left to right, the label stands at the margin and the box follows, 85 further on for a
        // label width of 80. Mirrored, the box takes the margin and the label starts 5 after its
        // right edge.
        const double boxX = rtl ? margin : margin + labelWidth + 5;
        UnflippedFrame::SetFrame(box, {boxX, b.y, b.width, b.height});
        UnflippedFrame::SetFrame(label, {rtl ? boxX + b.width + 5 : margin, l.y, labelWidth, l.height});
        // The text is aligned towards its box, so the gap between them stays the same for the
        // shorter label.
        label->setAlignment((rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    const Qt::Alignment textAlign = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    m_titleText->setAlignment(textAlign | Qt::AlignVCenter);
    m_contact->setAlignment(textAlign);
    // QPlainTextEdit has no alignment setter like the line edit's, so the message field is turned
    // by its layout direction.
    m_content->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    PlaceBarButtons(kWidth, rtl, m_cloesButton, wC, m_submitButton, wS);
    UpdateWindowsBt();
}

void NSWindowControllerFeedback::SubmitButtonEvent() {
    const QString content = m_content->toPlainText();
    // Only the message is required; the contact is passed on even when empty.
    if (content.isEmpty()) return ShowMessageInfo(Localized(QStringLiteral("inputSuggest")));
    m_submitButton->setEnabled(false);  // one send at a time
    QPointer<NSWindowControllerFeedback> self(this);
    // The answer may come after the window is gone, hence the QPointer test before anything is
    // touched. The button is enabled again in this callback alone, after success and failure
    // alike, so a failed message can be sent again.
    UserActionAnalysis::shareInstance().Feedback(content, m_contact->text(), [self](bool delivered) {
        if (!self) return;
        self->m_submitButton->setEnabled(true);
        if (delivered) self->close();
        self->ShowMessageInfo(Localized(delivered ? QStringLiteral("suggestOK") : QStringLiteral("suggestFail")));
    });
}

// Expects text that is already localized; the caption uses the same key as the window's own close
// button.
void NSWindowControllerFeedback::ShowMessageInfo(const QString& text) {
    ServiceWindowParts::ShowMessage(nullptr, Localized(QStringLiteral("CloesBt")), QString(), text);
}
