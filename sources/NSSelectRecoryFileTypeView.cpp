/*
 * Keeps an array of "1"/"0" texts as the real selection and makes the check boxes follow it. A
 * click on a kind writes its entry, a click on select-all rewrites the whole array, and both end
 * in CheckAllSelect, which works out the select-all box again. A start passes a copy of the array
 * to the delegate and swaps the selection panel for the loading view, which stays until
 * SetDeviceInfo resets the page. Loading a view creates the controls; RefreshUI places them from
 * top to bottom and depends on that order.
 */
#include "NSSelectRecoryFileTypeView.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "Appearance.h"
#include "ColorHex.h"
#include "DeviceManage.h"
#include "FixedColorView.h"
#include "MyExtensions.h"
#include "NSButton.h"
#include "NSLanguage.h"
#include "PageFrames.h"
#include "PageRootView.h"
#include "ProgressSpinner.h"
#include "SourceAlerts.h"
#include "TickBoxStyle.h"
#include "UnflippedFrame.h"
#include "ViewLayer.h"
#include "ZLImage.h"

namespace {

// Sizes the page's controls keep; the layout places them.
constexpr double kBackSide = 30;
constexpr double kTitleHeight = 28;
constexpr double kBarHeight = 34;
constexpr double kPanelHeight = 56;
// Centres a box in its panel: (56 - 20) / 2 = 18.
constexpr double kBoxY = 18;
constexpr double kBoxHeight = 20;
constexpr double kAllSelectHeight = 25;
constexpr double kStartWidth = 200;
constexpr double kStartHeight = 44;
constexpr double kLoadingWidth = 320;
constexpr double kLoadingHeight = 110;
constexpr int kBoxFontSize = 12;

QLabel* TitleLabel(QWidget* parent, int pixelSize) {
    QLabel* label = PageFrames::MakeLabel(parent, pixelSize);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QCheckBox* MakeBox(QWidget* parent) {
    auto* box = new QCheckBox(parent);  // owned by the parent
    TickBoxStyle::Apply(box);
    QFont font = box->font();
    // LayOutBoxes and UpdateLanguage measure titles with this same size, so a different font size
    // here would make the computed widths wrong.
    font.setPixelSize(kBoxFontSize);
    box->setFont(font);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The text of an entry of the selection array.
std::vector<bool>& OfferedKinds() {
    // One list for the whole program, shared by every page; it is created empty on first use.
    static std::vector<bool> offered;
    return offered;
}

const std::string& Entry(bool chosen) {
    static const std::string kChosen = "1", kNotChosen = "0";
    return chosen ? kChosen : kNotChosen;
}

// Check mark before the title in the reading direction, title aligned with it.
void SetBoxDirection(QCheckBox* box) {
    box->setLayoutDirection(PageFrames::RightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void SetBoxColours(QCheckBox* box, bool light) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, light ? QColor(Qt::black) : QColor(235, 235, 235));
    // A kind that cannot be chosen shows it: its title greyed.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, light ? QColor(160, 160, 160) : QColor(120, 120, 120));
    box->setPalette(palette);
}

}  // namespace

NSSelectRecoryFileTypeView::NSSelectRecoryFileTypeView(QObject* parent) : ViewController(parent) {}

NSSelectRecoryFileTypeView::~NSSelectRecoryFileTypeView() = default;

std::unique_ptr<QWidget> NSSelectRecoryFileTypeView::loadView() {
    auto root = std::make_unique<PageRootView>();
    root->resize(900, 600);
    QWidget* page = root.get();
    root->SetLayout(this, [this] { RefreshUI(); });

    m_selectFileTypeView = new QWidget(page);
    m_backButton = NSButton::CreateImage({0, 0, kBackSide, kBackSide}, QPixmap(), m_selectFileTypeView);
    m_backButton->setHidden(true);
    connect(m_backButton, &NSButton::clicked, this, [this] { BackButtonEvent(); });
    m_selectRecoryText = TitleLabel(m_selectFileTypeView, 18);
    // The width is provisional; RefreshUI stretches the title to the page.
    UnflippedFrame::SetSize(m_selectRecoryText, 100, kTitleHeight);

    for (const DataKindPanel& panel : DataKindPanels()) {
        // Panels are numbered from 1, the array from 0.
        Panel& p = m_panels[size_t(panel.panel - 1)];
        p.titleBar = new NSViewFileTypeColorDarkTitle(m_selectFileTypeView);
        p.titleText = TitleLabel(p.titleBar, 14);
        // LayOutPanels reads this y and height back and changes only the width, so the vertical
        // place of the title is decided here.
        UnflippedFrame::SetFrame(p.titleText, {20, (kBarHeight - 20) / 2, 100, 20});
        p.content = new NSViewFileTypeColorDarkContent(m_selectFileTypeView);
        for (int id : panel.rowOrder) {
            QCheckBox* box = MakeBox(p.content);
            // As with the panel title, y and height set here are kept by LayOutBoxes, which
            // replaces x and width.
            UnflippedFrame::SetFrame(box, {20, kBoxY, 100, kBoxHeight});
            // The clicked signal comes from a user's click and not from setCheckState, so code
            // that updates boxes does not re-enter TypeBoxEvent.
            connect(box, &QCheckBox::clicked, this, [this, id] { TypeBoxEvent(id); });
            // Each id from 0 to kDataKindRows - 1 has to occur in some panel's row order: the
            // loops over all ids use the box without a null check.
            m_boxes[size_t(id)] = box;
        }
    }

    m_startButton = NSButton::CreateColor({0, 80, kStartWidth, kStartHeight}, ColorHex("179dfa"),
                                          float(kStartHeight / 2), m_selectFileTypeView);
    QFont startFont = m_startButton->font();
    startFont.setPixelSize(16);
    m_startButton->setFont(startFont);
    connect(m_startButton, &NSButton::clicked, this, [this] { StartRecoryButtonEvent(); });

    // A sibling of the selection panel, not its child, so it can show while that panel is hidden.
    m_loadingView = new QWidget(page);
    m_loadingView->setHidden(true);
    UnflippedFrame::SetSize(m_loadingView, kLoadingWidth, kLoadingHeight);
    m_loadingAnimation = new ProgressSpinner(m_loadingView);
    UnflippedFrame::SetFrame(m_loadingAnimation, {(kLoadingWidth - 44) / 2, kLoadingHeight - 44, 44, 44});
    m_loadingText = PageFrames::MakeLabel(m_loadingView, 14);
    m_loadingText->setAlignment(Qt::AlignCenter);
    UnflippedFrame::SetFrame(m_loadingText, {0, 10, kLoadingWidth, 40});
    return root;
}

void NSSelectRecoryFileTypeView::viewDidLoad() {
    // The select-all box stands beside the selection panel, not inside it, so it stays after a start.
    m_allSelect = MakeBox(view());
    m_allSelect->setTristate(true);
    UnflippedFrame::SetFrame(m_allSelect, {3, 0, 200, kAllSelectHeight});
    connect(m_allSelect, &QCheckBox::clicked, this, [this] { AllSelectEvent(); });
    // The array must have its full size before UpdateLanguage below, which reads an entry for each
    // id.
    m_selectFileTypeData.assign(kDataKindRows, Entry(false));
    PageFrames::OnAppearanceChange(this, [this] { RefreshUI(); });
    UpdateLanguage();
}

bool NSSelectRecoryFileTypeView::IsLoadingAnimating() const {
    return m_loadingAnimation && m_loadingAnimation->isAnimating();
}

void NSSelectRecoryFileTypeView::SetOfferedKinds(std::vector<bool> offered) {
    // Replaces the list only. Pages already showing keep their boxes as they are until SetAllBoxes
    // next runs, from SetDeviceInfo or a select-all click.
    OfferedKinds() = std::move(offered);
}

bool NSSelectRecoryFileTypeView::IsOffered(int nDataType) {
    const std::vector<bool>& offered = OfferedKinds();
    // In a list that is not empty, an id past its end is not offered: with {true, false, true},
    // ids 0 and 2 are offered, 1 and 5 are not.
    return offered.empty() || (nDataType >= 0 && size_t(nDataType) < offered.size() && offered[size_t(nDataType)]);
}

void NSSelectRecoryFileTypeView::SetDeviceInfo(const QString& /*deviceName*/) {
    view();
    // Filled with "1" before SetAllBoxes, which then puts the entries of kinds not offered back to
    // "0"; the other way round they would stay chosen.
    m_selectFileTypeData.assign(kDataKindRows, Entry(true));
    SetAllBoxes(Qt::Checked);
    m_allSelect->setCheckState(Qt::Checked);
    ShowSelection();
    // Each reset hides the back button, so a page that wants it calls SetBackButtonVisible(true)
    // after SetDeviceInfo.
    m_backButton->setHidden(true);
    CheckAllSelect();
}

void NSSelectRecoryFileTypeView::SetBackButtonVisible(bool visible) {
    view();
    m_backButton->setVisible(visible);
    // The title's inset depends on whether the back button is hidden, so the page is laid out
    // again.
    RefreshUI();
}

// Undoes what a start did: shows the selection panel, hides the loading view and stops its
// spinner.
void NSSelectRecoryFileTypeView::ShowSelection() {
    m_allSelect->show();
    m_panels[2].titleBar->show();
    m_panels[2].content->show();
    TypeBox(12)->show();
    TypeBox(13)->show();
    m_selectFileTypeView->show();
    m_loadingView->hide();
    m_loadingAnimation->stopAnimation();
}

// Sets the boxes, but writes the array only for kinds not offered; the caller must already have
// filled the other entries to match the state.
void NSSelectRecoryFileTypeView::SetAllBoxes(Qt::CheckState state) {
    for (int id = 0; id < kDataKindRows; ++id) {
        QCheckBox* box = TypeBox(id);
        const bool offered = IsOffered(id);
        box->setEnabled(offered);
        box->setCheckState(offered ? state : Qt::Unchecked);
        if (!offered) m_selectFileTypeData[size_t(id)] = Entry(false);
    }
}

void NSSelectRecoryFileTypeView::TypeBoxEvent(int nDataType) {
    if (nDataType < 0 || nDataType >= kDataKindRows || !IsOffered(nDataType)) return;
    // The box has already changed when the click arrives, so its state is the new choice.
    m_selectFileTypeData[size_t(nDataType)] = Entry(TypeBox(nDataType)->checkState() != Qt::Unchecked);
    CheckAllSelect();
}

// A three-state box steps from unchecked to mixed to checked. CheckAllSelect leaves it either
// unchecked or checked, so a click on the empty box arrives here as mixed and selects everything,
// while a click on the full box arrives as unchecked and clears everything.
void NSSelectRecoryFileTypeView::AllSelectEvent() {
    // A click that leaves the box mixed counts as on.
    const Qt::CheckState state = m_allSelect->checkState() != Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
    m_allSelect->setCheckState(state);
    m_selectFileTypeData.assign(kDataKindRows, Entry(state == Qt::Checked));
    SetAllBoxes(state);
    CheckAllSelect();
}

void NSSelectRecoryFileTypeView::CheckAllSelect() {
    // The international edition ignores the WeChat and WhatsApp kinds, the Chinese one WhatsApp.
    const int counted = NSLanguage::shareInstance().International() != 0 ? 12 : 15;
    bool all = true;
    // Kinds not offered are passed over, since their entries stay "0" and would otherwise keep the
    // box from ever being checked. With 12 counted, ids 0 to 11 decide, and a "0" at id 14 does
    // not clear the box.
    for (int i = 0; i < counted; ++i) all = all && (!IsOffered(i) || m_selectFileTypeData[size_t(i)] != "0");
    m_allSelect->setCheckState(all ? Qt::Checked : Qt::Unchecked);
}

// Checks in turn for a running scan, an empty selection and a delegate, and leaves the page as it
// was if one of them stops the start. The first two tell the user why; a missing delegate is
// silent.
void NSSelectRecoryFileTypeView::StartRecoryButtonEvent() {
    if (DeviceManage::shareInstance().isScan()) {
        SourceAlerts::ShowTextSheet(view(), Localized("StopRecover"));
        return;
    }
    const bool any = std::find(m_selectFileTypeData.begin(), m_selectFileTypeData.end(), "1") !=
                     m_selectFileTypeData.end();
    if (!any) {
        SourceAlerts::ShowTextSheet(view(), Localized("NoSelectType"));
        return;
    }
    NSSelectRecoryFileTypeViewDelegate* receiver = m_delegate.get();
    if (!receiver) return;
    const SelectionArray selection = m_selectFileTypeData;  // the receiver keeps its own copy
    receiver->BackUpStartEvent(selection);
    // The receiver runs its own code during the call, so the view is checked again before its
    // controls are touched.
    if (!isViewLoaded()) return;
    m_selectFileTypeView->hide();
    m_loadingView->show();
    m_loadingAnimation->startAnimation();
}

void NSSelectRecoryFileTypeView::BackButtonEvent() {
    // Only reports the click; leaving the page is up to the delegate.
    if (NSSelectRecoryFileTypeViewDelegate* receiver = m_delegate.get()) receiver->BackBtEvent();
}

void NSSelectRecoryFileTypeView::UpdateLanguage() {
    if (!isViewLoaded()) return;
    m_selectRecoryText->setText(Localized("SelectRecoryText"));
    for (const DataKindPanel& panel : DataKindPanels())
        m_panels[size_t(panel.panel - 1)].titleText->setText(Localized(panel.titleKey));
    for (const DataKindRow& row : DataKindTable()) TypeBox(row.nDataType)->setText(Localized(row.labelKey));
    m_startButton->setTitle(Localized("StartRecoryBt"));
    m_loadingText->setText(Localized("SelectLoadingText"));
    m_allSelect->setText(Localized("AllSelectBt"));
    const NSRect allFrame = UnflippedFrame::Frame(m_allSelect);
    // The width follows the translated text, with 50 more for the check mark and spacing;
    // RefreshUI reads this size back when it places the box.
    UnflippedFrame::SetSize(m_allSelect, MyExtensions::WidthForString(m_allSelect->text(), kBoxFontSize) + 50,
                            allFrame.height);
    // The boxes always show the array: a language change alone never changes the selection.
    for (int id = 0; id < kDataKindRows; ++id)
        TypeBox(id)->setCheckState(m_selectFileTypeData[size_t(id)] != "0" ? Qt::Checked : Qt::Unchecked);
    // While the loading view is up it is left alone, so a language change does not bring the
    // selection back during a start.
    if (m_loadingView->isHidden()) ShowSelection();
    CheckAllSelect();
    RefreshUI();
}

void NSSelectRecoryFileTypeView::ApplyAppearance() {
    const bool light = Appearance::IsLight(view());
    ViewLayer* layer = ViewLayer::Of(m_startButton);
    layer->setBackgroundColor(light ? ColorHex("179dfa") : QColor(Qt::white));
    // Half the height gives fully round ends: 44 / 2 = 22.
    layer->setCornerRadius(m_startButton->height() / 2.0);
    m_startButton->setTextColor(light ? QColor(Qt::white) : QColor(Qt::black));
    for (QCheckBox* box : m_boxes) SetBoxColours(box, light);
    SetBoxColours(m_allSelect, light);
    QPixmap back = PageFrames::AppearanceImage(QStringLiteral("Select_Back_nor"), view());
    // The picture is fetched anew on each call, so the flip for right-to-left languages never
    // lands on an already flipped one.
    if (PageFrames::RightToLeft()) back = QPixmap::fromImage(ZLImage::flipImage(back.toImage()));
    m_backButton->setImage(back);
}

void NSSelectRecoryFileTypeView::RefreshUI() {
    if (!isViewLoaded()) return;
    QWidget* page = view();
    const double W = page->width();
    const double H = page->height();
    UnflippedFrame::SetFrame(m_selectFileTypeView, {0, 0, W, H});
    ApplyAppearance();

    PageFrames::Place(m_backButton, {20, H - kBackSide - 20, kBackSide, kBackSide}, W);
    const double titleY = H - kTitleHeight - 20;
    // With the back button showing, which covers 20 to 50 from the edge, the title starts at 60;
    // without it, at 20.
    const double inset = m_backButton->isHidden() ? 20 : kBackSide + 30;
    UnflippedFrame::SetFrame(m_selectRecoryText, {inset, titleY, W - 2 * inset, kTitleHeight});
    m_selectRecoryText->setAlignment(PageFrames::Leading() | Qt::AlignVCenter);

    // Has to come before the select-all box, whose place is taken from the third panel's new
    // frame.
    LayOutPanels(W, titleY);

    const NSRect all = UnflippedFrame::Frame(m_allSelect);
    // On a page 600 high titleY is 552 and, with the third panel lowest, its content starts at
    // 222, so the box gets y = 222 - 25 - 10 = 187, clear of the start button, whose top is at
    // 124.
    const double allY = UnflippedFrame::Frame(m_panels[2].content).y - all.height - 10;
    PageFrames::Place(m_allSelect, {20, allY, all.width, all.height}, W);
    SetBoxDirection(m_allSelect);

    UnflippedFrame::SetFrame(m_startButton, {(W - kStartWidth) / 2, 80, kStartWidth, kStartHeight});
    UnflippedFrame::SetFrame(m_loadingView,
                             {(W - kLoadingWidth) / 2, (H - kLoadingHeight) / 2, kLoadingWidth, kLoadingHeight});
}

// Stacks the panels downwards from aboveY, each taking a gap of 20, a bar of 34 and a content area
// of 56, 110 in all. From 552 the first bar stands at 498 and its content at 442; the next panel
// starts from 442.
void NSSelectRecoryFileTypeView::LayOutPanels(double W, double aboveY) {
    for (const DataKindPanel& panel : DataKindPanels()) {
        const Panel& p = m_panels[size_t(panel.panel - 1)];
        const double barY = aboveY - kBarHeight - 20;
        UnflippedFrame::SetFrame(p.titleBar, {20, barY, W - 40, kBarHeight});
        UnflippedFrame::SetFrame(p.content, {20, barY - kPanelHeight, W - 40, kPanelHeight});
        const NSRect text = UnflippedFrame::Frame(p.titleText);
        UnflippedFrame::SetFrame(p.titleText, {20, text.y, W - 80, text.height});
        p.titleText->setAlignment(PageFrames::Leading() | Qt::AlignVCenter);
        LayOutBoxes(panel, p.content);
        aboveY = barY - kPanelHeight;
    }
}

// Each box is as wide as its title (at most 500) plus 30; the row runs from the leading edge
// and never wraps. Boxes stand 20 apart; when a language's titles make the row longer than its
// panel, the gaps narrow (down to 6), and only then do the boxes share what is left, so the last
// box never runs past the panel's edge.
void NSSelectRecoryFileTypeView::LayOutBoxes(const DataKindPanel& panel, QWidget* content) {
    constexpr double kMargin = 20, kGap = 20, kMinGap = 6;
    const double panelWidth = UnflippedFrame::Frame(content).width;
    std::vector<double> widths;
    // The measured title is capped at 500, so no box asks for more than 530.
    for (int id : panel.rowOrder) widths.push_back(MyExtensions::FontPixelWidth(TypeBox(id)->text(), kBoxFontSize, 500) + 30);
    const double boxes = std::accumulate(widths.begin(), widths.end(), 0.0);
    const double room = panelWidth - 2 * kMargin;
    // Counts as one gap when there are fewer than two boxes, so the division below never has a
    // zero divisor.
    const double gaps = widths.size() > 1 ? double(widths.size() - 1) : 1.0;
    double gap = kGap;
    // In a panel 860 wide the room is 820. Six boxes of 130 take 780, and five gaps of 20 bring
    // that to 880, so the gap becomes 40 / 5 = 8 and the row fits exactly.
    if (boxes + gap * gaps > room) gap = std::max(kMinGap, (room - boxes) / gaps);
    // Applies when even gaps of 6 are too much: six boxes totalling 900 leave 820 - 30 = 790, so
    // each is scaled by about 0.88. The test for boxes > 0 keeps an empty row from dividing by
    // zero.
    const double scale = boxes + gap * gaps > room && boxes > 0 ? std::max(0.0, room - gap * gaps) / boxes : 1.0;
    double x = kMargin;
    size_t i = 0;
    for (int id : panel.rowOrder) {
        QCheckBox* box = TypeBox(id);
        const NSRect frame = UnflippedFrame::Frame(box);
        const double width = widths[i++] * scale;
        // x counts from the leading edge in both reading directions, so the loop advances the same
        // way for each language.
        PageFrames::Place(box, {x, frame.y, width, frame.height}, panelWidth);
        SetBoxDirection(box);
        x += width + gap;
    }
}
