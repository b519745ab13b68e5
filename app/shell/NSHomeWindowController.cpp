/*
 * Assembles the main window and steers it between four pages: 0 device, 1 backup list, 2 progress,
 * 3 results. Pages 0 and 1 share one stack below the navigation switch; 2 and 3 share another on a
 * cover that lies over both. A start event from page 0 or 1 moves to page 2, its finish event
 * hands the same device and selection to page 3, and failure or going back returns to the page the
 * switch stands on. The connected phone is kept here meanwhile.
 */
#include "NSHomeWindowController.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "Alert.h"
#include "DeviceManage.h"
#include "NSDownloadPackageView.h"
#include "LogFile.h"
#include "MyExtensions.h"
#include "NSBackUpView.h"
#include "NSDeviceLinkView.h"
#include "NSLanguage.h"
#include "NSNavigationSwichView.h"
#include "NSiTunesView.h"
#include "PageFrames.h"
#include "NSRecoryPage.h"
#include "ShellTexts.h"
#include "SourceAlerts.h"
#include "UnflippedFrame.h"
#include "WebWindowController.h"

NSHomeWindowController::NSHomeWindowController(Options options, QObject* parent)
    : WindowController(parent), m_options(std::move(options)) {}

NSHomeWindowController::~NSHomeWindowController() {
    // The pages' views go before their controllers do.
    for (QPointer<QWidget>& view : m_arrayViewItem) delete view.data();
}

// The cast holds because loadWindow makes no other kind of window.
ShellWindow* NSHomeWindowController::MainWindow() { return static_cast<ShellWindow*>(window()); }

std::unique_ptr<QWidget> NSHomeWindowController::loadWindow() {
    auto window = std::make_unique<ShellWindow>();
    window->setObjectName(QStringLiteral("NSHomeWindowController"));
    window->resize(kWidth, kHeight);
    window->setMinimumSize(900, 700);
    window->SetResizable(true);
    // Equals the strip above the upper header line, which is laid out at 49 below the top edge
    // with a height of 1.
    window->SetDragHeight(48);
    return window;
}

void NSHomeWindowController::windowDidLoad() {
    WindowController::windowDidLoad();
    if (m_options.openLogFile) LogFile::redirectNSlogToDocumentFolder();
    ShellWindow* window = MainWindow();
    window->setWindowTitle(ShellTexts::BundleName());
    window->SetCloseButtonAction([this] { QuitApp(); });
    DeviceManage::shareInstance().setDelegate(this);
    BuildViews(window);
    m_appNameText->setText(ShellTexts::BundleName());
    // Measures the name, so the text must be set before this.
    PlaceHeader();

    m_deviceLinkView = std::make_unique<NSDeviceLinkView>();
    m_deviceLinkView->setDelegate(this);
    AddPage(0, m_deviceLinkView->view());
    m_iTunesView = std::make_unique<NSiTunesView>();
    m_iTunesView->setDelegate(this);
    AddPage(1, m_iTunesView->view());
    m_backUpView = std::make_unique<NSBackUpView>();
    m_backUpView->setDelegate(this);
    AddPage(2, m_backUpView->view());
    m_recoryView = m_options.makeResultsPage ? m_options.makeResultsPage()
                                            : std::make_unique<NSRecoryPage>(DeviceManage::shareInstance());
    AddPage(3, m_recoryView->view());
    m_recoryView->SetBackHomeHandler([this] { BackHomeEvent(); });

    // Each AddPage makes its page the current one, so the home stack now stands on page 1 and the
    // cover is still showing; this puts page 0 in front and hides the cover.
    SwitchView(0);
    m_navigationView->setHandler([this](bool device) {
        // The switch has no effect while progress or results are shown.
        if (m_eHomeView != 0 && m_eHomeView != 1) return;
        if (device) {
            SwitchView(0);
        } else {
            // Loaded at every change to this page, so the list is not the one of an earlier visit.
            m_iTunesView->LoadiTunesData();
            SwitchView(1);
        }
    });
    UpdateLanguage();
    connect(window, &ShellWindow::Resized, this, [this] {
        RefreshUI();
        UpdateWindowsBt();
    });
    // Runs again from the event loop, after the loading in progress has returned.
    QMetaObject::invokeMethod(this, [this] { UpdateWindowsBt(); }, Qt::QueuedConnection);
}

void NSHomeWindowController::AddPage(qint64 page, QWidget* view) {
    QStackedWidget* tabs = page > 1 ? m_recoryTabView : m_homeTabView;
    tabs->addWidget(view);
    tabs->setCurrentWidget(view);
    // Only 0 to 3 are valid; at() throws for other numbers.
    m_arrayViewItem.at(size_t(page)) = view;
}

void NSHomeWindowController::SwitchView(qint64 page) {
    m_recoryCover->setVisible(page >= 2);
    if (page < 0 || page > 3) return;
    QWidget* item = m_arrayViewItem.at(size_t(page));
    if (!item) return;
    (page > 1 ? m_recoryTabView : m_homeTabView)->setCurrentWidget(item);
    m_eHomeView = page;
}

void NSHomeWindowController::AddDevice(const std::shared_ptr<DeviceInfo>& info) {
    // The latest phone replaces the one before. If A and then B connect, B is shown, and a later
    // removal of A is ignored because RemoveDevice compares the pointers.
    m_pDeviceInfo = info;
    m_deviceLinkView->SetDeviceInfo(info);
}

void NSHomeWindowController::RemoveDevice(const std::shared_ptr<DeviceInfo>& info) {
    if (!info || info != m_pDeviceInfo) return;
    m_pDeviceInfo.reset();
    m_deviceLinkView->RemoveDevice();
}

void NSHomeWindowController::DeviceBackUpStartEvent(const std::shared_ptr<DeviceInfo>& info,
                                                    const SelectionArray& selection) {
    // Switches before starting: if the start reports failure at once, GoHome's switch comes last
    // and stays.
    SwitchView(2);
    m_backUpView->StartBackUp(info, selection);
}

void NSHomeWindowController::iTunesStartScanEvent(const std::shared_ptr<DeviceInfo>& info,
                                                  const SelectionArray& selection) {
    SwitchView(2);
    m_backUpView->StartAnalyze(info, selection);
}

void NSHomeWindowController::BackUpFinishEvent(const std::shared_ptr<DeviceInfo>& info,
                                               const SelectionArray& selection) {
    SwitchView(3);
    m_recoryView->StartScan(info, selection);
}

void NSHomeWindowController::BackUpFailure() { GoHome(); }

void NSHomeWindowController::BackHomeEvent() { GoHome(); }

void NSHomeWindowController::GoHome() {
    SwitchView(m_navigationView->isDeviceOriTunes() ? 0 : 1);
    // Phones can come and go during a scan, so the page is set from the phone held now, or
    // emptied.
    if (m_pDeviceInfo) m_deviceLinkView->SetDeviceInfo(m_pDeviceInfo);
    else m_deviceLinkView->RemoveDevice();
}

void NSHomeWindowController::RecoryMacEvent() {
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    product.DownloadPackage(this);
    // Clears a delegate left on the shared instance by the guide, so closing the offer does not
    // run the guide's Finish.
    product.setDelegate(nullptr);
}

void NSHomeWindowController::QQEvent() {
    if (NSLanguage::shareInstance().International() != 0) {
        SourceAlerts::OpenWebAddress(Localized(QStringLiteral("ServiceURL")));
    } else {
        WebWindowController::shareInstance().showWindow();
    }
}

void NSHomeWindowController::QuitApp() {
    auto alert = std::make_unique<Alert>();
    // Added first, so this button is the one that returns kAlertFirstButtonReturn; swapping the
    // two would make cancel quit.
    alert->addButtonWithTitle(Localized(QStringLiteral("确定")));
    alert->addButtonWithTitle(Localized(QStringLiteral("取消")));
    alert->setInformativeText(Localized(QStringLiteral("你确定要退出程序吗？")));
    alert->setMessageText(QString());
    alert->setAlertStyle(Alert::Style::Informational);
    Alert::beginSheetModalForWindow(std::move(alert), MainWindow(), [this](int result) {
        if (result != kAlertFirstButtonReturn) return;
        if (m_quitHandler) m_quitHandler();
        else QCoreApplication::exit(0);
    });
}

void NSHomeWindowController::UpdateLanguage() {
    if (!isWindowLoaded()) return;
    const bool international = NSLanguage::shareInstance().International() != 0;
    m_corvanMacBt->setTitle(international ? QStringLiteral("Corvan Data Recovery") : QStringLiteral("墨岚石数据恢复"));
    m_corvanMacBt->setTextColor(QColor(128, 128, 128));
    m_qqBt->setTitle(international ? Localized(QStringLiteral("QQBt")) : Localized(QStringLiteral("隐私政策")));
    m_qqBt->setTextColor(QColor(0, 151, 255));
    NSRect qq = UnflippedFrame::Frame(m_qqBt);
    // Only the width is fitted here; RefreshUI below derives x from it, so it must follow. A title
    // 60 wide gives a button of 70, placed at 1000 - 70 - 5 = 925 in a window 1000 wide.
    qq.width = MyExtensions::WidthForString(m_qqBt->title(), float(m_qqBt->font().pixelSize())) + 10;
    UnflippedFrame::SetFrame(m_qqBt, qq);
    RefreshUI();
    m_navigationView->UpdateLanguage();
    m_deviceLinkView->UpdateLanguage();
    m_iTunesView->UpdateLanguage();
    m_backUpView->UpdateLanguage();
    m_recoryView->UpdateLanguage();
    UpdateWindowsBt();
}

void NSHomeWindowController::UpdateViewDarkAqua() {
    // Every view chooses its colours when it draws; the switch also swaps its images.
    if (!isWindowLoaded()) return;
    m_navigationView->viewDidChangeEffectiveAppearance();
    m_corvanMacBt->setImage(PageFrames::AppearanceImage(QStringLiteral("home_corvan"), MainWindow()));
    MainWindow()->update();
}

void NSHomeWindowController::StopForQuit() {
    // The results page exists only once the window has loaded; before that there is nothing to
    // stop.
    if (m_recoryView) m_recoryView->StopForQuit();
}
