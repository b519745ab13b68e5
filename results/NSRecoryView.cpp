// NSRecoryView: creation of the page and its views, the scan run, the hand-over of results and
// the progress display.
#include "NSRecoryView.h"

#include <QEvent>
#include <QHeaderView>

#include "Alert.h"
#include "Appearance.h"
#include "Configuration.h"
#include "FixedColorView.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "RecoryDataType.h"
#include "TickBoxStyle.h"
#include "ViewAlpha.h"
#include "ViewLayer.h"

namespace {
// Ten refreshes a second, however often the engine reports progress.
constexpr int kProgressTimerMs = 100;
}

// Keeps references to the engine and the factory, so both must outlive the page. The timer is only
// set up here; StartScan() starts it and ScanEnd() stops it.
NSRecoryView::NSRecoryView(RecoryScanEngine& engine, const RecoryViewFactory& factory, QObject* parent)
    : ViewController(parent), m_engine(engine), m_factory(factory) {
    m_TimerUpdataSearchProgress.setInterval(kProgressTimerMs);
    connect(&m_TimerUpdataSearchProgress, &QTimer::timeout, this, &NSRecoryView::UpdataSearchProgress);
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        // Before the view is loaded there are no widgets to refresh, and viewDidLoad() calls
        // UpdateLanguage() itself.
        if (isViewLoaded()) UpdateLanguage();
    });
}

NSRecoryView::~NSRecoryView() {
    // The save thread must not outlive the views it may still be writing for.
    m_isStopSave = true;
    // The flag is set before the wait, which has no time limit: the destructor blocks until the
    // thread has finished.
    if (m_SaveFileThread) m_SaveFileThread->wait();
    // The engine is held by reference and lives on, so it must not keep a pointer to this page.
    m_engine.setScanFileDelegate(nullptr);
}

// Builds the widget tree without wiring or filling it; viewDidLoad() does that. The caller gets
// ownership of the root, and the widgets below it belong to their Qt parents, so the members here
// are not to be deleted by hand.
std::unique_ptr<QWidget> NSRecoryView::loadView() {
    auto root = std::make_unique<NSWhiteAquaDark>();
    QWidget* v = root.get();
    m_ProgressView = new NSViewFileTypeColorDarkTitle(v);
    m_pZZProgressView = new ZZProgressView(m_ProgressView);
    m_DeviceNameButton = new QCheckBox(m_ProgressView);
    m_SelectShowDelete = new QCheckBox(m_ProgressView);
    TickBoxStyle::Apply(m_DeviceNameButton);
    TickBoxStyle::Apply(m_SelectShowDelete);
    m_SearchKey = new QLineEdit(m_ProgressView);
    m_SearchKey->setClearButtonEnabled(true);
    m_StartScanBt = new NSButton(m_ProgressView);
    m_PauseScanBt = new NSButton(m_ProgressView);
    m_StopScanBt = new NSButton(m_ProgressView);

    m_RecoryTypeList = new TableViewEvent(v);
    m_model = new RecoryTypeListModel(m_RecoryTypeList);
    // setItemDelegate() does not take ownership, so the table is made the cell's parent to have it
    // deleted with the table.
    m_cell = new NSRecoryTypeListCell(m_RecoryTypeList);
    m_RecoryTypeList->setModel(m_model);
    m_RecoryTypeList->setItemDelegate(m_cell);
    m_RecoryTypeList->horizontalHeader()->hide();
    m_RecoryTypeList->verticalHeader()->hide();
    m_RecoryTypeList->horizontalHeader()->setStretchLastSection(true);
    // The cell computes its vertical positions from kRowHeight; another section height would put
    // box and label off centre.
    m_RecoryTypeList->verticalHeader()->setDefaultSectionSize(NSRecoryTypeListCell::kRowHeight);
    m_RecoryTypeList->setShowGrid(false);
    m_RecoryTypeList->setFrameShape(QFrame::NoFrame);
    m_RecoryTypeList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_RecoryTypeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_RecoryTypeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_RecoryTypeList->setFocusPolicy(Qt::StrongFocus);

    m_ViewFileTypeTab = new QStackedWidget(v);
    m_NavigationBackground = new QLabel(v);
    m_NavigationBackground->setScaledContents(true);
    m_BackHomeButton = new NSButton(v);
    m_RecoryAllButton = new NSButton(v);
    // The page learns of size changes through this filter, since it is a controller and not the
    // widget itself.
    v->installEventFilter(this);
    return root;
}

// Wires the widgets of loadView() to this page, then creates the result pages and sets the texts.
// It registers the page as delegate of the engine, the table and the cell, so callbacks from them
// can come from here on.
void NSRecoryView::viewDidLoad() {
    m_SaveFileInfoWindow = new SaveFileInfoWindow(view());
    m_SaveFileInfoWindow->setCloseAction([this] { CloseSaveFileInfoWindow(); });
    connect(m_SaveFileInfoWindow->StopSaveFileButton(), &QAbstractButton::clicked, this,
            &NSRecoryView::StopRecoveryButton);
    m_SaveFileInfoWindow->hide();

    m_engine.setScanFileDelegate(this);
    SetScanButtons(true, false, true);

    m_RecoryTypeList->setEventdelegate(this);
    m_cell->setDelegate(this);
    connect(m_RecoryTypeList, &QAbstractItemView::clicked, this, [this] { SelectTypeListEvent(); });

    m_SelectShowDelete->setChecked(false);
    // clicked, unlike toggled, is not emitted by setChecked(), so clearing the box in StartScan()
    // does not run the select-all handler.
    connect(m_DeviceNameButton, &QCheckBox::clicked, this, [this] { AllSelectDeviceNameEvent(); });
    connect(m_SelectShowDelete, &QCheckBox::clicked, this, [this] { SelectShowDeleteEvent(); });
    // textEdited reports typing by the user and not setText(), so text set by the program starts
    // no search.
    connect(m_SearchKey, &QLineEdit::textEdited, this, [this] { SearchKeyEvent(); });
    connect(m_SearchKey, &QLineEdit::returnPressed, this, [this] { SearchKeyEvent(); });
    connect(m_StartScanBt, &QAbstractButton::clicked, this, [this] { StartScanBtEvent(); });
    connect(m_PauseScanBt, &QAbstractButton::clicked, this, [this] { PauseScanBtEvent(); });
    connect(m_StopScanBt, &QAbstractButton::clicked, this, [this] { StopScanBtEvent(); });
    connect(m_BackHomeButton, &QAbstractButton::clicked, this, [this] { BackHome(); });
    connect(m_RecoryAllButton, &QAbstractButton::clicked, this, [this] { RecroyAllDataEvent(); });

    ViewLayer* layer = ViewLayer::Of(m_RecoryAllButton);
    layer->setBackgroundColor(Qt::white);
    layer->setMasksToBounds(true);
    CreateView();
    UpdateLanguage();
}

bool NSRecoryView::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on afterwards, so the root still handles its own resize.
    if (watched == view() && event->type() == QEvent::Resize) RefreshUI();
    return ViewController::eventFilter(watched, event);
}

// Adds the pages in the order of their kinds, so a kind number serves both as index into m_views
// and as tab index; CategoryView() and SwitchThumbnailPreviewView() depend on that. The empty page
// follows at index kKindCount, which RecoryDataType::Null has to equal for the last line to select
// it.
void NSRecoryView::CreateView() {
    m_views.clear();
    for (qint64 kind = 0; kind < RecoryDataType::kKindCount; ++kind) {
        // The result is used at once, so the factory must supply a view for each kind below
        // kKindCount.
        std::unique_ptr<NSRecoryCategoryView> made = m_factory.Make(kind);
        made->setDelegate(this);
        m_ViewFileTypeTab->addWidget(made->view());
        m_views.push_back(std::move(made));
    }
    m_pNSRecoryNull = std::make_unique<NSRecoryNull>();
    m_ViewFileTypeTab->addWidget(m_pNSRecoryNull->view());
    m_ViewFileTypeTab->setCurrentIndex(int(RecoryDataType::Null));
}

NSRecoryCategoryView* NSRecoryView::CategoryView(qint64 kind) const {
    // IsKind() is tested before the cast, because a negative kind would become a huge size_t. The
    // size test covers calls made before CreateView(), when the list is still empty. Callers must
    // expect nullptr.
    return RecoryDataType::IsKind(kind) && size_t(kind) < m_views.size() ? m_views[size_t(kind)].get() : nullptr;
}

// ---------------------------------------------------------------- the scan run

void NSRecoryView::StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) {
    // Forces the view to load. On a first call this runs loadView() and viewDidLoad(), without
    // which the widgets and result pages used below would not exist.
    view();
    // Tells a save still running from the previous results to stop; this does not wait for it.
    m_isStopSave = true;
    // Dimmed for the length of the scan; ScanEnd() and ClearData() bring it back to 1.0.
    SetAlphaValue(m_RecoryAllButton, 0.5);
    m_BackHomeButton->setEnabled(true);

    m_pDeviceInfo = info;
    // Stands in when info is null, so the fields show a default device's values. It must be a
    // named object that lives as long as the reference below.
    const DeviceInfo empty;
    const DeviceInfo& device = info ? *info : empty;
    m_pNSRecoryNull->SetDeviceInfo(PlainText::ShownUtf8(device.getDeviceName()),
                                   PlainText::ShownUtf8(device.getProductType()),
                                   PlainText::ShownUtf8(device.getSysVersion()),
                                   PlainText::ShownUtf8(device.getSerialNumber()));
    m_DeviceNameButton->setText(PlainText::ButtonTitle(PlainText::ShownUtf8(device.getDeviceName())));
    m_DeviceNameButton->setChecked(false);

    // The result views are prepared before the engine starts, so that results delivered early do
    // not meet a view still in its old state.
    for (auto& v : m_views) v->StartUpdateUI();
    m_engine.StartScan(info, selection);
    LoadRecoryTypeList(selection);
    SetScanButtons(false, true, true);
    if (!m_TimerUpdataSearchProgress.isActive()) m_TimerUpdataSearchProgress.start();
    // Values for the timer ticks that come before the engine's first report: 0 of 100.
    m_ProgressMaxValue = 100;
    m_ProgressValue = 0;

    m_pZZProgressView->show();
    m_SelectShowDelete->hide();
    m_SearchKey->hide();
    m_pZZProgressView->InitProgressTitle();
    m_ScanTxt = Localized("ScanLoading");
    m_pZZProgressView->setProgress(0.0, m_ScanTxt);
    RefreshUI();
}

void NSRecoryView::SetScanButtons(bool start, bool pause, bool stop) {
    m_StartScanBt->setVisible(start);
    m_PauseScanBt->setVisible(pause);
    m_StopScanBt->setVisible(stop);
}

// isHidden() tells whether the bar itself was hidden, whereas isVisible() would also be false
// while the window is not on screen. The pointer test gives false before the view is loaded.
bool NSRecoryView::isProgressShown() const { return m_pZZProgressView && !m_pZZProgressView->isHidden(); }

// Chooses the text from two engine flags. A true isScanStop() is handled here as "not paused", in
// spite of its name. Both true shows the running progress, scanning alone the "StopRecover" title,
// active alone the bar with "ScanComplete", and neither the "ScanStop" title.
void NSRecoryView::UpdataSearchProgress() {
    const bool scanning = m_engine.isScan();
    const bool active = m_engine.isScanStop();
    if (scanning && active) {
        m_pZZProgressView->setTotatProgress(m_ProgressMaxValue);
        m_pZZProgressView->setProgress(m_ProgressValue, m_ScanTxt);
    } else if (scanning) {
        m_pZZProgressView->ShowTitle(Localized("StopRecover"));
    } else if (active) {
        m_pZZProgressView->setTotatProgress(m_ProgressMaxValue);
        m_pZZProgressView->setProgress(m_ProgressValue, Localized("ScanComplete"));
    } else {
        m_pZZProgressView->ShowTitle(Localized("ScanStop"));
    }
}

void NSRecoryView::PauseScanBtEvent() {
    SetScanButtons(true, false, true);
    // The argument reads the other way round from the method's name: false pauses and true, in
    // StartScanBtEvent(), goes on.
    m_engine.SetPauseScan(false);
}

void NSRecoryView::StartScanBtEvent() {
    SetScanButtons(false, true, true);
    m_engine.SetPauseScan(true);
}

// Hides the three buttons at once, so no second request can be clicked while the engine stops. The
// timer keeps running, so a later tick may replace the blank text until ScanEnd() stops it.
void NSRecoryView::StopScanBtEvent() {
    SetScanButtons(false, false, false);
    m_engine.StopScan();
    m_pZZProgressView->setTotatProgress(m_ProgressMaxValue);
    m_pZZProgressView->setProgress(0.0, QString());
}

// Just stores the report; UpdataSearchProgress() draws it on the next tick. Reports that arrive
// between two ticks overwrite one another, and the last one is shown.
void NSRecoryView::Scanning(int nProgress, int nTotalProgress, const std::string& text) {
    m_ScanTxt = QString::fromStdString(text);
    m_ProgressMaxValue = nTotalProgress;
    m_ProgressValue = nProgress;
}

void NSRecoryView::ScanEnd() {
    // Sets a flag only; the empty page changes its text and picture on its own timer.
    m_pNSRecoryNull->ScanEndText();
    SetAlphaValue(m_RecoryAllButton, 1.0);
    SetScanButtons(false, false, false);
    m_pZZProgressView->hide();
    m_TimerUpdataSearchProgress.stop();
    m_pZZProgressView->HiddenRogress();
}

void NSRecoryView::SwitchThumbnailPreviewView(qint64 kind) {
    // The tab count includes the empty page, so it can be chosen too. Choosing the kind already
    // recorded does nothing, and the delete filter is not applied again.
    if (kind < 0 || kind >= m_ViewFileTypeTab->count() || kind == m_eThumbnailPreviewType) return;
    m_ViewFileTypeTab->setCurrentIndex(int(kind));
    m_eThumbnailPreviewType = kind;
    SetShowDeleteFile(kind);
}

// Asks first, and changes nothing unless the first button, "ok", is chosen. The scan is stopped
// before the lists are emptied, and the delegate hears of it when the page is already cleared.
void NSRecoryView::BackHome() {
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(QString());
    alert.setInformativeText(Localized("SureGoHome"));
    alert.addButtonWithTitle(Localized("ok"));
    alert.addButtonWithTitle(Localized("cancel"));
    if (alert.runModal() != kAlertFirstButtonReturn) return;
    m_engine.StopScan();
    CloseSaveFileInfoWindow();
    ClearData();
    if (auto* d = m_delegate.get()) d->BackHomeEvent();
    // The id belongs to the scan being left; clearing it keeps it from carrying over to the next
    // one.
    Configuration::shareInstance().setScanWXid(QString());
}

// Empties the sidebar and the result views but keeps the view objects, so the page can be used for
// another scan without CreateView().
void NSRecoryView::ClearData() {
    m_isStopSave = true;
    SetAlphaValue(m_RecoryAllButton, 1.0);
    m_BackHomeButton->setEnabled(true);
    m_model->ClearRows();
    for (auto& v : m_views) v->ClearData();
}

// ---------------------------------------------------------------- results to their views

void NSRecoryView::Forward(qint64 kind, const RecoryResults& results) {
    // Common path of the Scan... callbacks below. Results of a kind without a view are dropped
    // silently, which includes those that come before CreateView().
    if (NSRecoryCategoryView* v = CategoryView(kind)) v->AddRecoryFile(results);
}

void NSRecoryView::ScanPhoto(Delivered<NSDeletedFile> files) { Forward(RecoryDataType::Photo, files); }
void NSRecoryView::ScanVideo(Delivered<NSDeletedFile> files) { Forward(RecoryDataType::Video, files); }
void NSRecoryView::ScanMusic(Delivered<NSDeletedFile> files) { Forward(RecoryDataType::Music, files); }
void NSRecoryView::ScanSMSAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    // Pictures and media travel as one RecoryMedia, so the view receives both lists in a single
    // call. The other attachment kinds do the same.
    Forward(RecoryDataType::SMSAttachment, RecoryMedia{pictures, media});
}
void NSRecoryView::ScanMemoAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Forward(RecoryDataType::MemoAttachment, RecoryMedia{pictures, media});
}
void NSRecoryView::ScanWXAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Forward(RecoryDataType::WXAttachment, RecoryMedia{pictures, media});
}
void NSRecoryView::ScanWhatsAppAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) {
    Forward(RecoryDataType::WhatsAppAttachment, RecoryMedia{pictures, media});
}
void NSRecoryView::ScanSMS(DeliveredSms conversations) { Forward(RecoryDataType::SMS, conversations); }
void NSRecoryView::ScanCallLog(Delivered<NSCallLogData> calls) { Forward(RecoryDataType::CallLog, calls); }
void NSRecoryView::ScanContact(Delivered<NSContactData> contacts) { Forward(RecoryDataType::Contact, contacts); }
void NSRecoryView::ScanBookmarks(Delivered<NSBookmarksData> bookmarks) {
    Forward(RecoryDataType::Bookmarks, bookmarks);
}
// The element types run crosswise to the kinds: reminders arrive as NSMemoData, and notes, in the
// next method, as NSRemindersData. The kind passed to Forward() decides the view, so go by that
// and not by the type's name.
void NSRecoryView::ScanReminders(Delivered<NSMemoData> reminders) { Forward(RecoryDataType::Reminders, reminders); }
void NSRecoryView::ScanMemo(Delivered<NSRemindersData> notes) { Forward(RecoryDataType::Memo, notes); }
void NSRecoryView::ScanCalendar(Delivered<NSCalendarData> events) { Forward(RecoryDataType::Calendar, events); }
// Address book and chats come as separate lists of accounts with different types, and go to two
// separate views.
void NSRecoryView::ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) {
    Forward(RecoryDataType::WXAddressBook, accounts);
}
void NSRecoryView::ScanWXChat(Delivered<NSWxChatAccount> accounts) { Forward(RecoryDataType::WXChat, accounts); }
void NSRecoryView::ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) {
    Forward(RecoryDataType::WhatsApp, accounts);
}
