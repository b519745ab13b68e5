// Screenshot pages of the application shell: the home window on each of its pages (no phone, a
// phone, the backup list of the data location named by RECORY_DATA_DIR, the progress page), the
// first-run guide, the About window, the advanced settings and the shared menus opened. Windows
// are made by the application delegate, so they carry their menus; phones come from a scripted
// backend. Each page is a picture of its window.
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>

#include "AppDelegate.h"
#include "Configuration.h"
#include "DataLocation.h"
#include "DeviceManage.h"
#include "FakeDeviceBackend.h"
#include "NSAdvancedSettingsWindow.h"
#include "NSBackUpView.h"
#include "NSNavigationSwichView.h"
#include "NSWindowsAbout.h"
#include "NSUserDefaults.h"
#include "NSiTunesView.h"
#include "ScreenshotRegistry.h"

namespace {

// The delegate of the pictures; its windows are hidden again after each picture.
AppDelegate& Delegate(bool guideDone) {
    static const bool scripted = [] {
        DeviceManage::SetDeviceBackendFactory([] { return std::make_unique<FakeDeviceBackend>(); });
        const QString data = qEnvironmentVariable(DataLocation::kEnvironmentVariable);
        if (!data.isEmpty()) DataLocation::Use(data);
        return true;
    }();
    (void)scripted;
    // The previous page's delegate goes with its windows; the last one is left to the end of the
    // process, as the tool ends without an event loop whose end could take its widgets down.
    static AppDelegate* delegate = nullptr;
    delete delegate;
    if (guideDone) Configuration::shareInstance().SaveGuide();
    delegate = new AppDelegate(HomeWindowOptions{false, {}});
    delegate->applicationDidFinishLaunching();
    return *delegate;
}

std::shared_ptr<DeviceInfo> Phone() {
    auto info = std::make_shared<DeviceInfo>();
    info->SaveDeviceInfo("Anna's iPhone", "00008030-001A2B3C4D5E6F70", "F17ZK2ABCD12", "iPhone12,1", "00008030", "17.2");
    return info;
}

NSHomeWindowController& Home() { return *Delegate(true).HomeWindowController(); }

const ScreenshotPage kHome("shell.home", {1000, 760}, [] { return PictureOf(Home().MainWindow()); });

const ScreenshotPage kHomePhone("shell.home-phone", {1000, 760}, [] {
    NSHomeWindowController& home = Home();
    home.AddDevice(Phone());
    return PictureOf(home.MainWindow());
});

const ScreenshotPage kHomeBackups("shell.home-backups", {1000, 760}, [] {
    NSHomeWindowController& home = Home();
    home.NavigationView()->iTunesBtBtEvent();
    return PictureOf(home.MainWindow());
});

const ScreenshotPage kHomeProgress("shell.home-progress", {1000, 760}, [] {
    NSHomeWindowController& home = Home();
    home.SwitchView(2);
    home.pNSBackUpView()->setNProgress(35);
    return PictureOf(home.MainWindow());
});

const ScreenshotPage kGuide("shell.guide", {640, 440}, [] {
    NSUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("Guide_Key"));
    AppDelegate& delegate = Delegate(false);
    return PictureOf(delegate.GuideWindowController()->Window());
});

const ScreenshotPage kAbout("shell.about", {420, 300}, [] {
    Delegate(true).AboutMenuEvent();
    NSWindowsAbout::shareInstance().UpdateLanguage();
    return PictureOf(NSWindowsAbout::shareInstance().window());
});

const ScreenshotPage kAdvanced("shell.advanced-settings",
                               {NSAdvancedSettingsWindow::kWidth, NSAdvancedSettingsWindow::kHeight}, [] {
    AppDelegate& delegate = Delegate(true);
    Configuration::shareInstance().setScanWXid(QStringLiteral("wxid_4kq8h2n3m1"));
    delegate.AdvancedSettingsMenuEvent();
    return PictureOf(delegate.AdvancedSettingsWindow()->window());
});

// The three menus opened side by side (the Chinese edition's items shown too).
const ScreenshotPage kMenus("shell.menus", {760, 640}, [] {
    AppDelegate& delegate = Delegate(true);
    AppMenus& menus = delegate.Menus();
    menus.PrivacyMenu()->setVisible(true);
    menus.AdvancedSettingsMenu()->setVisible(true);
    auto sheet = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(sheet.get());
    for (QAction* bar : {menus.AppMenu(), menus.LanguageMenu(), menus.HelpBarMenu()}) {
        QMenu* menu = bar->menu();
        menu->adjustSize();
        auto* picture = new QLabel(sheet.get());
        picture->setPixmap(menu->grab());
        picture->setAlignment(Qt::AlignTop);
        row->addWidget(picture, 0, Qt::AlignTop);
    }
    QMenu* sub = menus.MainHelpMenu();
    sub->adjustSize();
    auto* picture = new QLabel(sheet.get());
    picture->setPixmap(sub->grab());
    row->addWidget(picture, 0, Qt::AlignTop);
    return sheet;
});

}  // namespace
