/*
 * Start-up goes in a fixed order: the reporter gets its identity, the reports go out, the guide or
 * the home window appears, and then the language is applied, so that a window is there to receive
 * it. The constructor wires the menu items once. Any language choice passes through setLanguage,
 * which hands a real change on to the windows and refreshes the menus in either case. Language,
 * settings and report flags live in shared instances, so what is set here is also what the windows
 * read. Quitting cuts callbacks, stops the work and only then ends the event loop through m_exit.
 */
#include "AppDelegate.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>

#include "Alert.h"
#include "Appearance.h"
#include "BackupListReader.h"
#include "Configuration.h"
#include "DeviceAuthorizationMessageWindow.h"
#include "DeviceManage.h"
#include "EngineLog.h"
#include "LogFile.h"
#include "MediaPreviews.h"
#include "NSLanguage.h"
#include "NSDownloadPackageView.h"
#include "NSPermissionsWindow.h"
#include "NSWindowControllerCheckUpdateApp.h"
#include "NSWindowControllerFeedback.h"
#include "NSWindowControllerNewFeedback.h"
#include "NSUserAnalysis.h"
#include "ServiceSettings.h"
#include "UserActionAnalysis.h"
#include "NSWindowsAbout.h"
#include "ShellTexts.h"
#include "SourceAlerts.h"
#include "WebWindowController.h"

namespace {
template <class Window>
void CloseAndReset() {
    // HasShareInstance is asked first, so a window nobody opened is not touched. No reference to
    // the instance may be kept past the reset below.
    if (!Window::HasShareInstance() || !Window::shareInstance().isWindowLoaded()) return;
    Window::shareInstance().close();
    Window::ResetShareInstance();
}

// fromLocalFile builds a file URL, so a space or # in the path is not read as part of a web
// address.
void OpenFolder(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

// toStdString yields UTF-8, which keeps the Chinese log texts whole.
void Log(const QString& line) { EngineLog(line.toStdString()); }
}  // namespace

AppDelegate::AppDelegate(NSHomeWindowController::Options homeOptions, QObject* parent)
    : QObject(parent), m_homeOptions(std::move(homeOptions)) {
    for (QAction* action : m_menus.LanguageActions()) {
        // The code is read from the action and captured by value, so each connection keeps its
        // own: the MenuHK item carries 2 and its click calls setLanguage(2).
        const qint64 code = action->data().toLongLong();
        connect(action, &QAction::triggered, this, [this, code] { setLanguage(code); });
    }
    connect(m_menus.AboutMenu(), &QAction::triggered, this, &AppDelegate::AboutMenuEvent);
    connect(m_menus.PrivacyMenu(), &QAction::triggered, this, &AppDelegate::PrivacyMenuEvent);
    connect(m_menus.AdvancedSettingsMenu(), &QAction::triggered, this, &AppDelegate::AdvancedSettingsMenuEvent);
    connect(m_menus.Help(), &QAction::triggered, this, &AppDelegate::BZEvent);
    connect(m_menus.OpenLogPathMenu(), &QAction::triggered, this, &AppDelegate::OpenLogPathMenuEvent);
    connect(m_menus.OpenBackupPathMenu(), &QAction::triggered, this, &AppDelegate::OpenBackupPathMenuEvent);
    connect(m_menus.OpeniTunesPathMenu(), &QAction::triggered, this, &AppDelegate::OpeniTunesPathMenuEvent);
    connect(m_menus.FullDiskAccessMenu(), &QAction::triggered, this, &AppDelegate::FullDiskAccessMenuEvent);
    connect(m_menus.OutAppMenu(), &QAction::triggered, this, &AppDelegate::QuitApplication);
    // The cast gives null when the application object has no GUI part; the signal does not exist
    // there and the connection is skipped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::lastWindowClosed, this, &AppDelegate::LastWindowClosed);
    connect(m_menus.CheckUpdateMenu(), &QAction::triggered, this, &AppDelegate::CheckUpdateMenuEvent);
    connect(m_menus.FeedbackMenu(), &QAction::triggered, this, &AppDelegate::FeedbackMenuEvent);
}

AppDelegate::~AppDelegate() {
    // The windows go before the menus they carry.
    m_advancedSettings.reset();
    m_guide.reset();
    m_home.reset();
}

QString AppDelegate::GetSysVersion() { return NSUserAnalysis::GetSysVersion(); }

void AppDelegate::applicationDidFinishLaunching() {
    NSLanguage& language = NSLanguage::shareInstance();
    Configuration& configuration = Configuration::shareInstance();
    UserActionAnalysis& reporter = UserActionAnalysis::shareInstance();
    // The identity must be complete before UpInstallation and UpActive below, because they already
    // send through this reporter.
    reporter.SetDomainName(ServiceSettings::Address(ServiceSettings::kUserActionAddress));
    reporter.SetOS(GetSysVersion());
    reporter.SetAppId(9);
    reporter.SetVersion(ShellTexts::BundleShortVersion());
    reporter.SetChannelCode(configuration.Partner());
    reporter.SetMachineCode(configuration.MachineCode());
    Log(QStringLiteral("系统版本：%1").arg(GetSysVersion()));
    Log(QStringLiteral("软件版本：%1").arg(ShellTexts::BundleShortVersion()));
    UpInstallation();
    UpActive();
    // A true flag leads straight to the home window; otherwise the guide runs first and its
    // completion handler opens the home window.
    if (Configuration::shareInstance().isGuide()) {
        ShowHomeWindow();
    } else {
        m_guide = std::make_unique<NSGuideWindowController>();
        AttachMenus(m_guide->Window());
        // The handler holds a QPointer because it may be called after the delegate has gone. It
        // shows the home window first, so one window stays open and the quit-on-last-window
        // setting made in main does not end the program. The guide's controller is released
        // through the queue, since deleting it here would destroy the object that is still running
        // this handler.
        m_guide->setHandlerComplete([self = QPointer<AppDelegate>(this)] {
            if (!self) return;
            self->ShowHomeWindow();
            // The guide closes first (its close is already queued), then its controller goes.
            QMetaObject::invokeMethod(self, [self] { if (self) self->m_guide.reset(); }, Qt::QueuedConnection);
        });
        m_guide->showWindow();
    }
    // Comes after the window is made, so that a change of language reaches it. The call is needed
    // even if the language is already current, because the menu items are created with empty
    // texts.
    setLanguage(language.UseLanguage());
    connect(&Appearance::shared(), &Appearance::changed, this, &AppDelegate::UpdateViewDarkAqua);
}

namespace {
// One kind of report (install or activity): the user-action and statistics reports unless the
// statistics one was delivered, and the soft-install report unless it was; a delivered report
// records its flag, so a failed one goes again at the next launch.
struct ReportKind {
    int typeId;
    // done and save must name the same flag, and so must softDone and softSave; with a mismatched
    // pair a delivered report would not be marked as done.
    bool (Configuration::*done)() const;
    void (NSUserAnalysis::*report)(NSUserAnalysis::Handler);
    void (Configuration::*save)();
    bool (Configuration::*softDone)() const;
    void (Configuration::*softSave)();
};

void SendReports(const ReportKind& kind) {
    Configuration& configuration = Configuration::shareInstance();
    if (!(configuration.*kind.done)()) {
        // ProductAction has no delivery callback here, so it follows the statistics flag: it is
        // sent again at each call until the statistics report has been delivered.
        UserActionAnalysis::shareInstance().ProductAction(kind.typeId);
        (NSUserAnalysis::shareInstance().*kind.report)([save = kind.save](bool delivered) {
            // The callback captures only the member pointer and asks for the configuration anew.
            // The ReportKind is a temporary of the caller and may be gone when the answer arrives.
            if (delivered) (Configuration::shareInstance().*save)();
        });
    }
    if (!(configuration.*kind.softDone)())
        NSUserAnalysis::shareInstance().SoftInstallData(kind.typeId, [save = kind.softSave](bool delivered) {
            if (delivered) (Configuration::shareInstance().*save)();
        });
}
}  // namespace

void AppDelegate::UpInstallation() {
    SendReports({UserActionAnalysis::kInstall, &Configuration::isStatInstallation, &NSUserAnalysis::AppInstalled,
                 &Configuration::SaveStatInstallation, &Configuration::isSoftInstallData_Installation,
                 &Configuration::SaveSoftInstallData_Installation});
}

void AppDelegate::UpActive() {
    SendReports({UserActionAnalysis::kActivity, &Configuration::isStatActive, &NSUserAnalysis::AppActive,
                 &Configuration::SaveStatActive, &Configuration::isSoftInstallData_Active,
                 &Configuration::SaveSoftInstallData_Active});
}

void AppDelegate::LastWindowClosed() { UserActionAnalysis::shareInstance().EventAction(); }

void AppDelegate::ShowHomeWindow() {
    // The options are copied, not moved, so they stay available for another home window.
    m_home = std::make_unique<NSHomeWindowController>(m_homeOptions);
    AttachMenus(m_home->MainWindow());
    // A plain this is enough: the delegate owns the home window and destroys it before itself.
    m_home->SetQuitHandler([this] { QuitApplication(); });
    m_home->showWindow();
}

// A window takes its bar, so each call makes a new one; guide and home window can then both carry
// the menus during the handover.
void AppDelegate::AttachMenus(ShellWindow* window) { window->SetMenuBar(m_menus.MakeMenuBar()); }

void AppDelegate::setLanguage(qint64 code) {
    // A click has already flipped the tick of a checkable item, so choosing the current language
    // again would leave it unticked. Clearing all ticks and setting one puts that right.
    for (QAction* action : m_menus.LanguageActions()) action->setChecked(false);
    // kTaiwan ticks the item with code 2, 繁體中文. A code without an item leaves no tick.
    if (QAction* item = m_menus.LanguageAction(code == NSLanguage::kTaiwan ? 2 : code)) item->setChecked(true);
    // Must come before the lines below, which take direction and edition from the shared
    // NSLanguage and need the new values.
    if (code != NSLanguage::shareInstance().Language()) ApplyLanguageChange(code);
    RetitleMenus();
    const bool rightToLeft = NSLanguage::shareInstance().Direction() == 1;
    m_menus.SetRightToLeft(rightToLeft);
    Alert::SetLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // A non-zero value shows the language menu and hides the privacy and advanced settings items;
    // zero does the reverse.
    const bool international = NSLanguage::shareInstance().International() != 0;
    m_menus.LanguageMenu()->setVisible(international);
    m_menus.PrivacyMenu()->setVisible(!international);
    m_menus.AdvancedSettingsMenu()->setVisible(!international);
}

void AppDelegate::ApplyLanguageChange(qint64 code) {
    // The shared language changes first, because the windows look up their texts through it when
    // they update.
    NSLanguage::shareInstance().setLanguage(code);
    if (NSDownloadPackageView::HasShareInstance()) NSDownloadPackageView::shareInstance().setLanguage(code);
    // Both pointers are tested: either window may be absent, and for a moment after the guide both
    // exist.
    if (m_guide) m_guide->UpdateLanguage();
    if (m_home) m_home->UpdateLanguage();
    if (DeviceAuthorizationMessageWindow::HasShareInstance() &&
        DeviceAuthorizationMessageWindow::shareInstance().isWindowLoaded())
        DeviceAuthorizationMessageWindow::shareInstance().UpdateLanguage();
    // The update and feedback windows load again in the new language at their next opening.
    CloseAndReset<NSWindowControllerCheckUpdateApp>();
    CloseAndReset<NSWindowControllerFeedback>();
    if (NSPermissionsWindow::HasShareInstance() && NSPermissionsWindow::shareInstance().isWindowLoaded())
        NSPermissionsWindow::shareInstance().UpdateLanguage();
    if (m_advancedSettings) m_advancedSettings->UpdateLanguage();
    if (NSWindowsAbout::HasShareInstance()) NSWindowsAbout::shareInstance().UpdateLanguage();
    MediaPreviews::CloseWindows();
}

// Each row pairs a getter with its text key. The keys are not the item names: CheckUpdateMenu uses
// "UpdateMenu", and "OpenbackUpPathMenu" has its own spelling, so they must stay as they are. Of
// the language items only MenuSys is listed; the others keep their fixed titles.
void AppDelegate::RetitleMenus() {
    static const struct {
        QAction* (AppMenus::*item)() const;
        const char* key;
    } kTitles[] = {
        {&AppMenus::AboutMenu, "AboutMenu"},
        {&AppMenus::CheckUpdateMenu, "UpdateMenu"},
        {&AppMenus::OutAppMenu, "OutApp"},
        {&AppMenus::FeedbackMenu, "Feedback"},
        {&AppMenus::Help, "HelpMenu"},
        {&AppMenus::LanguageMenu, "LanguageMenu"},
        {&AppMenus::OpenLogPathMenu, "OpenLogPathMenu"},
        {&AppMenus::OpenBackupPathMenu, "OpenbackUpPathMenu"},
        {&AppMenus::OpeniTunesPathMenu, "OpeniTunesPathMenu"},
        {&AppMenus::FullDiskAccessMenu, "如何授权“访问权限”"},
        {&AppMenus::PrivacyMenu, "PrivacyMenu"},
        {&AppMenus::AdvancedSettingsMenu, "AdvancedSettingsMenu"},
        {&AppMenus::HelpBarMenu, "HelpBarMenu"},
        {&AppMenus::MenuSys, "MenuSys"},
    };
    // fromUtf8 is needed because one of the keys is Chinese.
    for (const auto& title : kTitles) (m_menus.*title.item)()->setText(Localized(QString::fromUtf8(title.key)));
    // This getter returns a QMenu instead of a QAction, so it does not fit the table.
    m_menus.MainHelpMenu()->setTitle(Localized(QStringLiteral("DebugMenu")));
}

void AppDelegate::CheckUpdateMenuEvent() { NSWindowControllerCheckUpdateApp::shareInstance().Show(); }

void AppDelegate::FeedbackMenuEvent() {
    // The same edition test as in setLanguage chooses the window.
    if (NSLanguage::shareInstance().International() != 0) NSWindowControllerFeedback::shareInstance().Show();
    else NSWindowControllerNewFeedback::shareInstance().Show();
}

void AppDelegate::AboutMenuEvent() { NSWindowsAbout::shareInstance().Show(); }

void AppDelegate::PrivacyMenuEvent() { WebWindowController::shareInstance().showWindow(); }

void AppDelegate::AdvancedSettingsMenuEvent() {
    // The settings window reads the stored values only while loading, so it is built anew each
    // time; text left behind by a cancelled visit does not return.
    m_advancedSettings.reset();
    m_advancedSettings = std::make_unique<NSAdvancedSettingsWindow>();
    m_advancedSettings->showWindow();
}

// The address is itself a localized text and so follows the language.
void AppDelegate::BZEvent() { SourceAlerts::OpenWebAddress(Localized(QStringLiteral("HelpUrl"))); }

void AppDelegate::OpenLogPathMenuEvent() {
    const QString folder = LogFile::FolderPath();
    if (!folder.isEmpty()) OpenFolder(folder);
}

void AppDelegate::OpenBackupPathMenuEvent() { OpenFolder(DeviceManage::HomeBackUpPath()); }

void AppDelegate::OpeniTunesPathMenuEvent() {
    const QString folder = BackupListReader::SystemBackupFolder();
    // The folder may be unknown or not exist yet; in both cases the warning below appears instead.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return OpenFolder(folder);
    Alert alert;
    alert.setAlertStyle(Alert::Style::Warning);
    alert.setMessageText(QString());
    alert.setInformativeText(Localized(QStringLiteral("TitleNoPaht")));
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.runModal();
}

void AppDelegate::FullDiskAccessMenuEvent() { NSPermissionsWindow::shareInstance().showWindow(); }

void AppDelegate::QuitApplication() {
    Log(QStringLiteral("退出程序"));
    DeviceManage& manager = DeviceManage::shareInstance();
    // Nothing reports back into a window while the program goes.
    manager.setBackUpdelegate(nullptr);
    manager.StopIDeviceBackUp();
    manager.StopScan();
    // There is no home window while the guide is still up.
    if (m_home) m_home->StopForQuit();
    std::fflush(stdout);
    std::fflush(stderr);
    // By default this only makes exec return in main with status 0; the delegate is destroyed
    // after that, and main then does its own waiting and clean-up.
    m_exit(0);
}

void AppDelegate::UpdateViewDarkAqua() {
    if (m_home) m_home->UpdateViewDarkAqua();
}
