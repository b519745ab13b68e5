// NSRecoryView: texts, light and dark looks, and the placement of the controls for left-to-right
// and right-to-left languages.
#include "Appearance.h"
#include "ColorHex.h"
#include "MyExtensions.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSRecoryView.h"
#include "RecoryKinds.h"
#include "UnflippedFrame.h"
#include "ViewLayer.h"
#include "ZLImage.h"

namespace {
// Sizes in points for RefreshUI and UpdateLanguage. kBackHeight serves twice: as the height of the
// back button and as the room its square arrow takes in the button's width.
constexpr double kTopBarHeight = 50;
constexpr double kTypeViewWidth = 250;
constexpr double kTypeViewMaxWidth = 340;
constexpr double kBottomButtonHeight = 40;
constexpr double kBackHeight = 24;
constexpr double kScanButton = 26;
constexpr double kBoxWidth = 220;
constexpr double kSearchWidth = 200;
constexpr int kButtonFont = 14;

bool RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }

// Flips by way of a QImage because ZLImage works on images; the result is a new pixmap and the one
// passed in stays as it was.
QPixmap Mirrored(const QPixmap& image) { return QPixmap::fromImage(ZLImage::flipImage(image.toImage())); }

// Starts from the widget's own font, so family and weight are kept and only the pixel size
// changes.
void SetPixelFont(QWidget* w, int pixels) {
    QFont f = w->font();
    f.setPixelSize(pixels);
    w->setFont(f);
}
}  // namespace

// The order matters: titles and button sizes first, then the looks, then the flipped arrow, then
// the sidebar names, and RefreshUI last, because it reads back the button widths set here and
// measures the new sidebar labels.
void NSRecoryView::UpdateLanguage() {
    view();
    const bool rtl = RightToLeft();
    m_SelectShowDelete->setText(Localized("SelectShowDeleteBt"));
    m_SearchKey->setPlaceholderText(Localized("SearchKeyField"));

    SetPixelFont(m_BackHomeButton, kButtonFont);
    SetPixelFont(m_RecoryAllButton, kButtonFont);
    const QString back = Localized("BackHomeBt");
    // Only width and height are settled here; RefreshUI gives the button its position and keeps
    // these two. A title 60 wide makes the button 60 + 30 + 24 = 114 wide.
    NSRect frame = UnflippedFrame::Frame(m_BackHomeButton);
    // The title plus room for the arrow image beside it.
    frame.width = MyExtensions::WidthForString(back, kButtonFont) + 30 + kBackHeight;
    frame.height = kBackHeight;
    UnflippedFrame::SetFrame(m_BackHomeButton, frame);
    m_BackHomeButton->setTitle(back);
    const QString recover = Localized("RecoryAllBt");
    frame = UnflippedFrame::Frame(m_RecoryAllButton);
    // Short titles still get a button 100 wide: a text of 50 would need 90 and gets 100, one of 80
    // gets 120.
    frame.width = std::max(100.0, double(MyExtensions::WidthForString(recover, kButtonFont)) + 40);
    frame.height = kBottomButtonHeight;
    UnflippedFrame::SetFrame(m_RecoryAllButton, frame);
    m_RecoryAllButton->setTitle(recover);

    ApplyAppearance();
    // Must follow ApplyAppearance, which has just loaded the image afresh and unflipped. Flipping
    // before it would be overwritten, and because each run starts from the fresh image, repeated
    // language changes do not flip the arrow back.
    if (rtl) m_BackHomeButton->setImage(Mirrored(m_BackHomeButton->image()));

    // A type without a label key yields a null string instead of a lookup with an empty key.
    m_model->UpdateNames([](qint64 type) {
        const QString key = RecoryKinds::LabelKey(type);
        return key.isEmpty() ? QString() : Localized(key);
    });

    m_pNSRecoryNull->UpdateLanguage();
    // Names each of the 17 kinds from 0 to 16 once and uses the view without a null test, so all
    // category views must exist before this runs.
    for (qint64 kind : {5, 6, 7, 8, 9, 10, 11, 0, 1, 4, 2, 3, 14, 13, 12, 15, 16}) CategoryView(kind)->UpdateLanguage();
    m_SaveFileInfoWindow->UpdateLanguage();

    // The two engine flags together choose the caption. Scanning without active shows StopRecover,
    // active without scanning shows ScanComplete, neither shows ScanStop. With both set no branch
    // applies and the caption stays as it is.
    const bool scanning = m_engine.isScan();
    const bool active = m_engine.isScanStop();
    if (isProgressShown()) {
        if (scanning && !active)
            m_pZZProgressView->ShowTitle(Localized("StopRecover"));
        else if (!scanning && active)
            m_pZZProgressView->setProgress(m_ProgressValue, Localized("ScanComplete"));
        else if (!scanning && !active)
            m_pZZProgressView->ShowTitle(Localized("ScanStop"));
    }
    RefreshUI();
}

void NSRecoryView::ApplyAppearance() {
    const bool light = Appearance::IsLight(view());
    // Dark images carry the name of the light one plus this suffix, so "scan_stop" becomes
    // "scan_stop_black". A new image on this page needs both variants.
    const QString dark = light ? QString() : QStringLiteral("_black");
    m_RecoryTypeList->setStyleSheet(light ? QStringLiteral("QTableView { background: white; border: none; }")
                                          : QStringLiteral("QTableView { background: rgb(33, 34, 35); border: none; }"));
    m_NavigationBackground->setPixmap(NSImageNamed(QStringLiteral("bottom_background") + dark));
    m_BackHomeButton->setImage(NSImageNamed(QStringLiteral("BackHome_bt_nor") + dark));
    m_BackHomeButton->setImagePosition(RightToLeft() ? NSButton::ImagePosition::ImageRight
                                                     : NSButton::ImagePosition::ImageLeft);
    m_BackHomeButton->setTextColor(light ? QColor(1, 156, 255) : QColor(Qt::lightGray));
    ViewLayer* layer = ViewLayer::Of(m_RecoryAllButton);
    layer->setBackgroundColor(light ? ColorHex(QStringLiteral("179dfa")) : QColor(Qt::white));
    // Half the current height gives round ends: 40 high means a radius of 20. UpdateLanguage sets
    // the height before it calls here, and RefreshUI sets the same radius again from the constant.
    layer->setCornerRadius(UnflippedFrame::Frame(m_RecoryAllButton).height / 2);
    m_RecoryAllButton->setTextColor(light ? Qt::white : Qt::black);

    m_StartScanBt->setImage(NSImageNamed(QStringLiteral("scan_start") + dark));
    m_PauseScanBt->setImage(NSImageNamed(QStringLiteral("scan_pause") + dark));
    m_StopScanBt->setImage(NSImageNamed(QStringLiteral("scan_stop") + dark));
    for (NSButton* b : {m_StartScanBt.data(), m_PauseScanBt.data(), m_StopScanBt.data()})
        b->setImagePosition(NSButton::ImagePosition::ImageOnly);
    const QString text = light ? QStringLiteral("black") : QStringLiteral("white");
    for (QCheckBox* box : {m_DeviceNameButton.data(), m_SelectShowDelete.data()})
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(text));
}

double NSRecoryView::SidebarWidth() {
    // The design's 250 points, wider (up to 340, a third of the page) where a language's labels
    // with their counts need it, so they are not shortened while the window has room.
    const double W = view()->width();
    // The inner max keeps the upper bound from falling below 250, since std::clamp is undefined
    // when its bounds cross. A page 600 wide allows 200 by the third, so the bound becomes 250;
    // 900 allows 300; 1200 would allow 400 and is held at 340.
    return std::clamp(NSRecoryTypeListCell::WidthForLabels(*m_RecoryTypeList->model(), m_RecoryTypeList->font()),
                      kTypeViewWidth, std::max(kTypeViewWidth, std::min(kTypeViewMaxWidth, W / 3)));
}

// Computes every frame anew from the page's size, so it can run after any resize, language change
// or longer sidebar label. The y values count from the bottom edge, which is why the top bar sits
// at H - 50. The two bottom buttons keep the widths UpdateLanguage gave them.
void NSRecoryView::RefreshUI() {
    QWidget* v = view();
    const bool rtl = RightToLeft();
    const double W = v->width();
    const double H = v->height();

    // Top bar across the full width; the progress view fills it.
    UnflippedFrame::SetFrame(m_ProgressView, {0, H - kTopBarHeight, W, kTopBarHeight});
    UnflippedFrame::SetFrame(m_pZZProgressView, {0, 0, W, kTopBarHeight});
    const double PW = W;
    // Each control by its left-to-right x, mirrored in right-to-left languages.
    const auto place = [rtl, PW](QWidget* w, double x, double y, double width, double height) {
        UnflippedFrame::SetFrame(w, {rtl ? UnflippedFrame::MirroredX(PW, x, width) : x, y, width, height});
    };
    place(m_DeviceNameButton, 17, 15, kBoxWidth, 20);
    place(m_SelectShowDelete, 250, 15, kBoxWidth, 20);
    // In a bar 1000 wide the field spans 780 to 980 and so covers the places of the scan buttons
    // at 888 and 944. SetShowDeleteFile hides the field while the progress is shown.
    place(m_SearchKey, PW - kSearchWidth - 20, 12, kSearchWidth, 26);
    const double stopX = PW - kScanButton - 30;
    place(m_StopScanBt, stopX, 12, kScanButton, kScanButton);
    // Start and pause share this one place, so they are meant to be visible in turn. With a width
    // of 1000, stop lies at 944 and this place at 888.
    const double pauseX = stopX - kScanButton - 30;
    place(m_PauseScanBt, pauseX, 12, kScanButton, kScanButton);
    place(m_StartScanBt, pauseX, 12, kScanButton, kScanButton);
    const Qt::LayoutDirection direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
    m_DeviceNameButton->setLayoutDirection(direction);
    m_SelectShowDelete->setLayoutDirection(direction);
    m_SearchKey->setAlignment(rtl ? Qt::AlignRight : Qt::AlignLeft);
    m_SearchKey->setLayoutDirection(direction);

    // Bottom bar and the two columns between the bars.
    const NSRect back = UnflippedFrame::Frame(m_BackHomeButton);
    // The back button stands at the leading edge and the recover button at the other. For a page
    // 1000 wide and a button 114 wide, x is 20 from left to right and 866 from right to left.
    UnflippedFrame::SetFrame(m_BackHomeButton, {rtl ? W - back.width - 20 : 20, 23, back.width, kBackHeight});
    const NSRect recover = UnflippedFrame::Frame(m_RecoryAllButton);
    UnflippedFrame::SetFrame(m_RecoryAllButton,
                             {rtl ? 20 : W - recover.width - 20, 15, recover.width, kBottomButtonHeight});
    const double columnsY = 15 + kBottomButtonHeight + 10;
    UnflippedFrame::SetFrame(m_NavigationBackground, {0, 0, W, columnsY});
    // The columns fill what is left between the bars, which start at 65 from the bottom and end 50
    // below the top. A page lower than 115 would give a negative height, hence the floor of 0.
    const double columnsHeight = std::max(0.0, (H - kTopBarHeight) - columnsY);
    // Measured once and used for both columns, so that they meet without gap or overlap: 250 of
    // 1000 leaves 750 for the category view, whichever side the sidebar is on.
    const double typeWidth = SidebarWidth();
    UnflippedFrame::SetFrame(m_RecoryTypeList, {rtl ? W - typeWidth : 0, columnsY, typeWidth, columnsHeight});
    UnflippedFrame::SetFrame(m_ViewFileTypeTab,
                             {rtl ? 0 : typeWidth, columnsY, std::max(0.0, W - typeWidth), columnsHeight});
    ViewLayer::Of(m_RecoryAllButton)->setCornerRadius(kBottomButtonHeight / 2);
    // Asks for a repaint of the rows even when the list's own frame has not changed.
    m_RecoryTypeList->viewport()->update();
}
