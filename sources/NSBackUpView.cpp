/*
 * Shows one progress bar for two phases, backup and then manifest analysis, and reports a single
 * outcome to its delegate. StartBackUp begins with phase 0, and a clean BackUpFinish moves on to
 * phase 1; StartAnalyze enters phase 1 directly. Finish messages are queued to the page before
 * they are handled, while progress goes through an atomic value that RedrawFill reads later. The
 * record and selection given at the start are kept in members, and the selection is handed back
 * unchanged with the successful outcome. Failures end in Fail, with an alert or the encrypted
 * backup sheet first where there is something to tell.
 */
#include "NSBackUpView.h"

#include <QMetaObject>
#include <cmath>

#include "Appearance.h"
#include "DeviceManage.h"
#include "EngineLog.h"
#include "MyExtensions.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSTextFieldExpansion.h"
#include "NSViewColor.h"
#include "PageFrames.h"
#include "PageRootView.h"
#include "SourceAlerts.h"
#include "UnflippedFrame.h"

namespace {

// The advice panel takes what the picture and gap leave of the block: 800 - (132 + 50) = 618.
constexpr double kBlockWidth = 800;
constexpr double kBlockHeight = 200;
constexpr double kPictureWidth = 132;
constexpr double kPanelGap = 50;
constexpr double kIconSide = 30;
constexpr double kTrackHeight = 15;
constexpr int kInfoFontSize = 13;

// The advice panel and the bar's track: white in the light appearance, greys in the dark one that
// stand apart from the page and from the bar's fill.
const QColor kPanelDark(60, 61, 63);
const QColor kTrackDark(88, 90, 94);

// Text keys in row order; row 1 uses index 0. UpdateLanguage looks them up again on each call.
const char* const kInfoKeys[3] = {"BackUpExplainTitle", "扫描过程中，请保持USB数据线连接稳定",
                                  "为防止数据被覆盖，建议您开启飞行模式并尽量停止使用手机"};

}  // namespace

NSBackUpView::NSBackUpView(QObject* parent) : ViewController(parent) {}

NSBackUpView::~NSBackUpView() = default;

std::unique_ptr<QWidget> NSBackUpView::loadView() {
    auto root = std::make_unique<PageRootView>();
    root->resize(900, 600);
    // The callback can be installed before the child widgets exist, because RefreshUI returns
    // early while the view is not loaded.
    root->SetLayout(this, [this] { RefreshUI(); });
    return root;
}

void NSBackUpView::viewDidLoad() {
    // The page becomes the backup delegate here, so the view must be loaded before a backup or
    // analysis starts, or its messages would not arrive.
    DeviceManage::shareInstance().setBackUpdelegate(this);
    QWidget* page = view();
    const double W = page->width();

    m_infoContentView = new NSViewColor(page);
    UnflippedFrame::SetFrame(m_infoContentView, {0, 0, kBlockWidth, kBlockHeight});
    m_iPhoneIcon = new QLabel(m_infoContentView);
    m_iPhoneIcon->setAlignment(Qt::AlignCenter);
    m_iPhoneIcon->setPixmap(NSImageNamed(QStringLiteral("iPhoneIcon")));
    UnflippedFrame::SetFrame(m_iPhoneIcon, {0, 0, kPictureWidth, kBlockHeight});
    m_infoView = new NSViewColor(m_infoContentView);
    m_infoView->setBackgroundColor(QColor(Qt::white));
    m_infoView->setBackgroundColorDark(kPanelDark);
    m_infoView->setCornerRadius(5);
    const double panelWidth = kBlockWidth - (kPictureWidth + kPanelGap);
    UnflippedFrame::SetFrame(m_infoView, {kPictureWidth + kPanelGap, 0, panelWidth, kBlockHeight});
    // Row n is stored at index n - 1, which is what InfoIcon and InfoTitle expect. The y of 0 and
    // the line height are placeholders until UpdateLanguage places the rows.
    for (int row = 3; row >= 1; --row) {
        QLabel* icon = new QLabel(m_infoView);
        icon->setPixmap(NSImageNamed(QStringLiteral("BackUpTitleIcon%1").arg(row)));
        UnflippedFrame::SetFrame(icon, {20, 0, kIconSide, kIconSide});
        QLabel* line = NSTextFieldExpansion::CreateLabel({70, 0, panelWidth - 70, 35}, m_infoView);
        QFont font = line->font();
        font.setPixelSize(kInfoFontSize);
        line->setFont(font);
        line->setWordWrap(true);
        m_infoIcons[size_t(row - 1)] = icon;
        m_infoTitles[size_t(row - 1)] = line;
    }
    m_progressTitle = PageFrames::MakeLabel(page, 15);
    UnflippedFrame::SetFrame(m_progressTitle, {100, 120, W - 200, 20});
    m_track = new NSViewColor(page);
    m_track->setBackgroundColor(QColor(Qt::white));
    m_track->setBackgroundColorDark(kTrackDark);
    // Half of kTrackHeight (15 / 2), which gives the bar round ends; change the two together.
    m_track->setCornerRadius(7.5f);
    UnflippedFrame::SetFrame(m_track, {100, 100, W - 200, kTrackHeight});
    m_fill = new NSViewColor(page);  // after the track: drawn over it
    m_fill->setBackgroundColor(QColor(51, 146, 205));
    m_fill->setCornerRadius(7.5f);
    UnflippedFrame::SetFrame(m_fill, {100, 100, 0, kTrackHeight});
    setNProgress(0);
    m_progressType = 0;
    SetProgressTitle();
    ApplyAppearance();
    PageFrames::OnAppearanceChange(this, [this] { ApplyAppearance(); });
}

void NSBackUpView::ApplyAppearance() {
    // The advice lines read on the panel of the appearance in use.
    const QColor text = Appearance::IsDark(view()) ? QColor(235, 235, 235) : QColor(Qt::black);
    for (QLabel* line : m_infoTitles) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, text);
        line->setPalette(palette);
    }
}

// Both phases share the bar, so it goes back to 0 before the title changes to that of the new
// phase.
void NSBackUpView::BeginPhase(int progressType) {
    setNProgress(0);
    m_progressType = progressType;
    SetProgressTitle();
}

void NSBackUpView::SetProgressTitle() {
    if (!isViewLoaded()) return;
    m_progressTitle->setText(Localized(m_progressType != 0 ? QStringLiteral("TitleAnalysing")
                                                           : QStringLiteral("TitleBackuping")));
}

void NSBackUpView::StartBackUp(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) {
    // Called for its effect of loading the page, which creates the widgets and registers the
    // backup delegate.
    view();
    m_info = info;
    m_selectFileTypeData = selection;
    BeginPhase(0);
    // The null test comes first, so a missing record never reaches the device manager. Both cases
    // end in the same alert and failure.
    if (!m_info || !DeviceManage::shareInstance().StartBackUp(m_info)) {
        // Another backup still runs (or there is no phone): this one cannot start.
        EngineLog("备份未能开始");
        FailWithAlert(Localized("BackUpFailureTitle"));
    }
}

void NSBackUpView::StartAnalyze(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) {
    view();
    m_info = info;
    m_selectFileTypeData = selection;
    BeginPhase(1);
    // A missing record fails without an alert, unlike in StartBackUp.
    if (!m_info) return Fail();
    if (m_info->isEncryptedBackUp) {
        SourceAlerts::ShowEncryptedSheet(view());
        return Fail();
    }
    DeviceManage::shareInstance().StartAnalyze(m_info);
}

// The text and the record are copied into the queued call, since the references may be gone when
// it runs. If the page is destroyed first, Qt drops the call.
void NSBackUpView::BackUpFinish(const std::string& error, const std::shared_ptr<DeviceInfo>& info) {
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(error), info] { HandleBackUpFinish(text, info); },
        Qt::QueuedConnection);
}

void NSBackUpView::AnalyzeFinish(const std::string& error) {
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(error)] { HandleAnalyzeFinish(text); }, Qt::QueuedConnection);
}

void NSBackUpView::HandleBackUpFinish(const QString& error, const std::shared_ptr<DeviceInfo>& info) {
    // A non-empty error text means the backup failed, and it is shown as it came.
    if (!error.isEmpty()) return FailWithAlert(error);
    // Encryption is tested again here because a fresh backup reaches the analysis without passing
    // through this page's StartAnalyze.
    if (info && info->isEncryptedBackUp) {
        SourceAlerts::ShowEncryptedSheet(view());
        return Fail();
    }
    BeginPhase(1);
    DeviceManage::shareInstance().StartAnalyze(m_info);
}

void NSBackUpView::HandleAnalyzeFinish(const QString& error) {
    if (!error.isEmpty()) return FailWithAlert(error);
    if (NSBackUpViewDelegate* receiver = m_delegate.get()) receiver->BackUpFinishEvent(m_info, m_selectFileTypeData);
}

// The delegate is told after the alert call returns, so the home window does not leave the page
// before that.
void NSBackUpView::FailWithAlert(const QString& text) {
    SourceAlerts::RunTextAlert(text);
    Fail();
}

void NSBackUpView::Fail() {
    if (NSBackUpViewDelegate* receiver = m_delegate.get()) receiver->BackUpFailure();
}

// The value is stored unclamped, so nProgress returns what was passed in. The queued redraw reads
// the value current when it runs, so several quick updates may all draw the newest one.
void NSBackUpView::setNProgress(int percent) {
    m_progress.store(percent);
    QMetaObject::invokeMethod(this, [this] { RedrawFill(); }, Qt::QueuedConnection);
}

void NSBackUpView::RedrawFill() {
    if (!isViewLoaded()) return;
    const NSRect track = UnflippedFrame::Frame(m_track);
    const int percent = std::clamp(m_progress.load(), 0, 100);
    // On a 900 wide page the track is 700 wide at x 100, so 50 percent gives a fill of 350. Left
    // to right it starts at 100; right to left it starts at 100 + 700 - 350 = 450 and grows
    // towards the left. A value of 120 is clamped to 100 and fills the track exactly.
    const double fill = float(percent) / 100.0f * float(std::trunc(track.width));
    const double x = PageFrames::RightToLeft() ? track.x + track.width - fill : track.x;
    UnflippedFrame::SetFrame(m_fill, {x, track.y, fill, track.height});
}

// Sets the texts and then lays out the rows again, because the wrapped height of a line depends on
// its language. Sizes are read back from the current frames, so the block and picture keep the
// size given in viewDidLoad.
void NSBackUpView::UpdateLanguage() {
    if (!isViewLoaded()) return;
    SetProgressTitle();
    const NSRect block = UnflippedFrame::Frame(m_infoContentView);
    const NSRect picture = UnflippedFrame::Frame(m_iPhoneIcon);
    const double panelWidth = block.width - (picture.width + kPanelGap);
    // Laid out for left to right; PageFrames mirrors inside the block and the panel.
    PageFrames::Place(m_iPhoneIcon, {0, 0, picture.width, picture.height}, block.width);
    PageFrames::Place(m_infoView, {picture.width + kPanelGap, 0, panelWidth, block.height}, block.width);
    const double P = block.height;
    for (int row = 1; row <= 3; ++row) {
        QLabel* line = InfoTitle(row);
        line->setText(Localized(kInfoKeys[row - 1]));
        // The text starts at 30 + 40 = 70, so with a 618 wide panel it gets 548.
        const double width = float(panelWidth) - float(kIconSide + 40);
        const double height = MyExtensions::HeightForString(line->text(), kInfoFontSize, width) + 10;
        // Row 1 stays at 20, row 2 is centred and row 3 ends 20 short of the far edge. With P =
        // 200 and a text height of 50, row 2 has its text at 75 and icon at 85; row 3 has its text
        // at 130 and icon at 150.
        double lineY = 20, iconY = 20;
        if (row == 3) {
            lineY = P - (height + 20);
            iconY = P - (kIconSide + 20);
        } else if (row == 2) {
            lineY = (P - height) / 2;
            iconY = (P - kIconSide) / 2;
        }
        PageFrames::Place(InfoIcon(row), {20, iconY, kIconSide, kIconSide}, panelWidth);
        PageFrames::Place(line, {kIconSide + 40, lineY, width, height}, panelWidth);
        line->setAlignment(PageFrames::Leading() | Qt::AlignTop);
    }
    m_progressTitle->setAlignment(PageFrames::Leading() | Qt::AlignVCenter);
    RefreshUI();
}

// Runs on layout and after a language change. Block and track keep their heights while positions
// and the track width follow the page: at 900 x 600 the 800 x 200 block lands at x 50, y 250.
void NSBackUpView::RefreshUI() {
    if (!isViewLoaded()) return;
    const double W = view()->width();
    const double H = view()->height();
    const NSRect block = UnflippedFrame::Frame(m_infoContentView);
    UnflippedFrame::SetFrame(m_infoContentView,
                             {(W - block.width) / 2, (H - block.height) / 2 + 50, block.width, block.height});
    UnflippedFrame::SetFrame(m_progressTitle, {100, 120, W - 200, 20});
    const NSRect track = UnflippedFrame::Frame(m_track);
    UnflippedFrame::SetFrame(m_track, {100, track.y, W - 200, track.height});
    // Must come last, as the fill is computed from the track frame set just above.
    RedrawFill();
}
