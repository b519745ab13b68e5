/*
 * Lays out a fixed 640 by 400 page with a heading and two coloured choices, and turns a click on
 * either into one delegate call followed by closing the surrounding window. The widgets are built
 * once when the view loads; their texts are set in a separate step that can run again after a
 * language change.
 */
#include "NSGuideView.h"

#include "ColorHex.h"
#include "Configuration.h"
#include "NSLanguage.h"
#include "NSTextFieldExpansion.h"
#include "ShellTexts.h"
#include "UnflippedFrame.h"

namespace {
// Weak, so it turns null when that page is destroyed.
QPointer<NSGuideView> g_loadedLast;

constexpr double kChoiceWidth = 260;
constexpr double kChoiceHeight = 200;
constexpr double kChoiceY = 60;

// One choice: a blue button with its title and text over it (the clicks go through to it).
NSButton* Choice(QWidget* page, double x, QLabel*& title, QLabel*& text) {
    NSButton* button = NSButton::CreateColor({x, kChoiceY, kChoiceWidth, kChoiceHeight}, ColorHex(QStringLiteral("009afa")), 12, page);
    button->setImagePosition(NSButton::ImagePosition::NoImage);
    button->setCursor(Qt::PointingHandCursor);
    // Both labels are children of the page and made after the button, so they stack above it. The
    // button covers y 60 to 260, the title 190 to 220 and the text 90 to 180.
    title = NSTextFieldExpansion::CreateLabel({x + 20, kChoiceY + 130, kChoiceWidth - 40, 30}, page);
    ShellTexts::SetPixelSize(title, 18);
    text = NSTextFieldExpansion::CreateLabel({x + 20, kChoiceY + 30, kChoiceWidth - 40, 90}, page);
    ShellTexts::SetPixelSize(text, 13);
    text->setWordWrap(true);
    for (QLabel* label : {title, text}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    return button;
}
}  // namespace

NSGuideView::~NSGuideView() = default;

NSGuideView* NSGuideView::shareInstance() { return g_loadedLast.data(); }

std::unique_ptr<QWidget> NSGuideView::loadView() {
    auto page = std::make_unique<QWidget>();
    page->setObjectName(QStringLiteral("NSGuideView"));
    page->setFixedSize(kWidth, kHeight);
    return page;
}

void NSGuideView::viewDidLoad() {
    QWidget* page = view();
    m_guideTitle = NSTextFieldExpansion::CreateLabel({0, kHeight - 90, kWidth, 40}, page);
    ShellTexts::SetPixelSize(m_guideTitle, 24);
    m_guideTitle->setAlignment(Qt::AlignCenter);
    m_pcButton = Choice(page, 40, m_guidePCTitle, m_guidePCText);
    m_iosButton = Choice(page, kWidth - 40 - kChoiceWidth, m_guideIOSTitle, m_guideIOSText);
    connect(m_pcButton, &QAbstractButton::clicked, this, &NSGuideView::GuidePC_Bt_Event);
    connect(m_iosButton, &QAbstractButton::clicked, this, &NSGuideView::GuideIOS_Bt_Event);
    g_loadedLast = this;
    // The Chinese texts sit lower in their choices.
    const qint64 language = NSLanguage::shareInstance().UseLanguage();
    // The shift is relative to the current frame, so it is done once at loading; in UpdateLanguage
    // each call would move the texts another 10 down.
    if (language == 1 || language == 2) {
        for (QLabel* text : {m_guidePCText, m_guideIOSText}) {
            const NSRect f = UnflippedFrame::Frame(text);
            UnflippedFrame::SetOrigin(text, f.x, f.y - 10);
        }
    }
    UpdateLanguage();
}

void NSGuideView::UpdateLanguage() {
    // The label pointers are null until viewDidLoad has made them.
    if (!isViewLoaded()) return;
    m_guideTitle->setText(Localized(QStringLiteral("GuideTitle")));
    m_guidePCTitle->setText(Localized(QStringLiteral("GuidePCTitle")));
    m_guidePCText->setText(Localized(QStringLiteral("GuidePCText")));
    m_guideIOSTitle->setText(Localized(QStringLiteral("GuideIOSTitle")));
    m_guideIOSText->setText(Localized(QStringLiteral("GuideIOSText")));
    ShellTexts::SetTextColor(m_guideTitle, Qt::black);
    for (QLabel* text : {m_guidePCTitle, m_guidePCText, m_guideIOSTitle, m_guideIOSText}) ShellTexts::SetTextColor(text, Qt::white);
}

void NSGuideView::GuidePC_Bt_Event() {
    // Without a live delegate of the right type the page just closes. The delegate must not delete
    // this controller during the call, because CloseGuide still runs on it.
    if (NSGuideViewDelegate* delegate = Delegate()) delegate->SelectPCRecovery();
    CloseGuide();
}

void NSGuideView::GuideIOS_Bt_Event() {
    // Recorded first, so the delegate already finds the guide marked as done.
    Configuration::shareInstance().SaveGuide();
    if (NSGuideViewDelegate* delegate = Delegate()) delegate->SelectMobileRecovery();
    CloseGuide();
}

void NSGuideView::CloseGuide() {
    if (isViewLoaded()) view()->window()->close();
}
