/*
 * Shows a two-step picture guide with a button to confirm that the steps are done. The widgets are
 * created once, when the window loads; texts, pictures and positions are all set by
 * UpdateLanguage, which can run again at each language change. The window ends in one of two ways:
 * the button closes it and runs the stored completion, while the title bar's close button drops
 * that completion.
 */
#include "DeviceAuthorizationMessageWindow.h"

#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "PageFrames.h"
#include "PageRootView.h"
#include "ShellWindow.h"
#include "UnflippedFrame.h"

namespace {

constexpr double kWidth = 700;
constexpr double kHeight = 470;
constexpr double kColumnWidth = 300;
constexpr double kImageWidth = 260;
constexpr double kImageHeight = 220;
constexpr double kStep1X = 40;  // left to right; the steps swap sides for right to left
// 700 - 40 - 300 = 360, which leaves the same margin of 40 at the right as step 1 has at the left.
constexpr double kStep2X = kWidth - 40 - kColumnWidth;

struct SuffixRow {
    qint64 code;
    const char* suffix;
};
// Picture suffix by language code; any other code shows the English pictures.
constexpr SuffixRow kSuffixes[] = {
    {1, ""},     {2, "_HK"},  {12, "_HK"}, {3, "_JP"},  {4, "_KR"},  {5, "_DE"},  {6, "_RU"},  {7, "_EG"},
    {8, "_PT"},  {9, "_ES"},  {10, "_FR"}, {11, "_ID"}, {13, "_EL"}, {14, "_CS"}, {15, "_DA"}, {16, "_HU"},
    {17, "_HE"}, {18, "_IT"}, {19, "_RO"}, {20, "_NL"}, {21, "_PL"}, {22, "_SV"}, {23, "_TR"},
};

// A step's column: title on top, picture, explanation. Step 1 stands on the reading side, so
// the columns swap for right to left; every step text reads from the language's side, the
// second explanation too.
void PlaceStep(double columnX, QLabel* title, QLabel* image, QLabel* subTitle) {
    // Heights count from the bottom edge: the title starts at 470 - 70 = 400, the picture covers
    // 160 to 380 and the explanation 84 to 150, clear of the button, which ends at 60.
    PageFrames::Place(title, {columnX, kHeight - 70, kColumnWidth, 30}, kWidth);
    // Centres the picture in its column: (300 - 260) / 2 = 20, so step 1's picture starts at x 60.
    PageFrames::Place(image, {columnX + (kColumnWidth - kImageWidth) / 2, 160, kImageWidth, kImageHeight}, kWidth);
    PageFrames::Place(subTitle, {columnX, 84, kColumnWidth, 66}, kWidth);
    const Qt::Alignment leading = PageFrames::Leading();
    title->setAlignment(leading | Qt::AlignVCenter);
    subTitle->setAlignment(leading | Qt::AlignTop);
}

}  // namespace

DeviceAuthorizationMessageWindow::DeviceAuthorizationMessageWindow()
    : ShellWindowController("DeviceAuthorizationMessageWindow", QSize(int(kWidth), int(kHeight))) {}

DeviceAuthorizationMessageWindow::~DeviceAuthorizationMessageWindow() = default;

// The suffix is appended to both picture names: code 3 gives "trust_pc_JP", while code 1 has an
// empty suffix and uses the plain name "trust_pc". A code not in the table, such as 0, gives
// "_GB".
QString DeviceAuthorizationMessageWindow::ImageSuffixForLanguage(qint64 useLanguage) {
    for (const SuffixRow& row : kSuffixes)
        if (row.code == useLanguage) return QString::fromLatin1(row.suffix);
    return QStringLiteral("_GB");
}

std::unique_ptr<QWidget> DeviceAuthorizationMessageWindow::loadWindow() {
    std::unique_ptr<QWidget> window = ShellWindowController::loadWindow();
    // The cast is unchecked and holds only as long as the base class builds a ShellWindow here.
    auto* shell = static_cast<ShellWindow*>(window.get());
    shell->KeepOnlyCloseButton();
    shell->SetCloseButtonAction([this] { CloesButtonEvent(); });
    auto* content = new PageRootView(FixedColor::NSWhiteAquaDark, window.get());
    content->resize(window->size());

    // Takes the label pointers by reference, so that one routine creates the widgets and fills the
    // members of either step. The content view owns the labels as their parent.
    auto makeStep = [content](QLabel*& title, QLabel*& image, QLabel*& subTitle) {
        title = PageFrames::MakeLabel(content, 16);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        image = new QLabel(content);
        image->setAlignment(Qt::AlignCenter);
        subTitle = PageFrames::MakeLabel(content, 13, true);
    };
    makeStep(m_step1Title, m_step1Image, m_step1SubTitle);
    makeStep(m_step2Title, m_step2Image, m_step2SubTitle);  // placed by UpdateLanguage

    m_completeButton = new QPushButton(content);
    // Centred in the window: (700 - 180) / 2 = 260.
    UnflippedFrame::SetFrame(m_completeButton, {(kWidth - 180) / 2, 24, 180, 36});
    connect(m_completeButton, &QPushButton::clicked, this, [this] { CompleteBtEvent(); });
    return window;
}

// Gives the new widgets their first texts and places. It relies on isWindowLoaded() being true by
// now, as UpdateLanguage otherwise returns without doing anything.
void DeviceAuthorizationMessageWindow::windowDidLoad() { UpdateLanguage(); }

void DeviceAuthorizationMessageWindow::Show() { showWindow(); }

void DeviceAuthorizationMessageWindow::CompleteBtEvent() {
    close();
    // Taken first: the handler may show the window again and set a new completion.
    std::function<void()> handler = std::move(m_handlerComplete);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly. This must
    // come before the call, or it would wipe a completion the handler has just set.
    m_handlerComplete = nullptr;
    if (handler) handler();
}

void DeviceAuthorizationMessageWindow::CloesButtonEvent() {
    close();
    // Dropped without being called, so that a dismissed guide cannot run its completion later.
    m_handlerComplete = nullptr;
}

void DeviceAuthorizationMessageWindow::UpdateLanguage() {
    // The labels and the button exist only once the window is loaded; a language change before
    // that needs no work, since loading applies the current language.
    if (!isWindowLoaded()) return;
    const QString suffix = ImageSuffixForLanguage(NSLanguage::shareInstance().UseLanguage());
    m_step1Image->setPixmap(NSImageNamed(QStringLiteral("trust_pc") + suffix));
    m_step2Image->setPixmap(NSImageNamed(QStringLiteral("trust2_pc") + suffix));
    m_step1Title->setText(Localized("DeviceAuthorization_Step1Title"));
    m_step1SubTitle->setText(Localized("DeviceAuthorization_Step1SubTitle"));
    m_step2Title->setText(Localized("DeviceAuthorization_Step2Title"));
    m_step2SubTitle->setText(Localized("DeviceAuthorization_Step2SubTitle"));
    m_completeButton->setText(Localized("DeviceAuthorization_CompleteBt"));
    window()->setWindowTitle(Localized("DeviceAuthorization_WindowTitle"));
    UpdateWindowsBt();
    // Placed again each time because the reading direction, and with it the side of each column
    // and the text alignment, can change with the language.
    PlaceStep(kStep1X, m_step1Title, m_step1Image, m_step1SubTitle);
    PlaceStep(kStep2X, m_step2Title, m_step2Image, m_step2SubTitle);
}
