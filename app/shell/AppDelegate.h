// AppDelegate: the application's delegate. It runs the start-up (the reports' identity, log lines,
// the install and activity reports (never waited for), the first-run guide or the home window,
// the language applied to the menus, following the appearance), owns the
// home, guide and advanced-settings window controllers and the shared menus, answers the menu
// items, applies a change of language to every open window, and quits in order: the backup tool,
// the scan and the save are stopped and the log flushed before the event loop ends.
// Main thread only.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <memory>

#include "AppMenus.h"
#include "HomeResultsPage.h"
#include "NSAdvancedSettingsWindow.h"
#include "NSGuideWindowController.h"
#include "NSHomeWindowController.h"

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(NSHomeWindowController::Options homeOptions = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // The system named in the first log line and the reports, e.g. "Linux-12"; "Linux" without a version.
    static QString GetSysVersion();
    // The install and the activity reports, each until one was delivered (activity: once a day).
    void UpInstallation();
    void UpActive();
    // The last window closed: held user-action records go to the reporter.
    void LastWindowClosed();

    // Ticks the item of the code, applies a change of language to every window, re-titles the
    // menus and shows or hides the items of the edition.
    void setLanguage(qint64 code);

    void CheckUpdateMenuEvent();
    // The feedback window of the edition.
    void FeedbackMenuEvent();
    void AboutMenuEvent();
    void PrivacyMenuEvent();
    void AdvancedSettingsMenuEvent();
    void BZEvent();
    void OpenLogPathMenuEvent();
    void OpenBackupPathMenuEvent();
    void OpeniTunesPathMenuEvent();
    void FullDiskAccessMenuEvent();
    // The Quit item and the home window's quit question.
    void QuitApplication();
    // How the event loop is ended (tests watch it; by default QCoreApplication::exit).
    void SetExit(std::function<void(int)> exit) { m_exit = std::move(exit); }
    // The appearance changed.
    void UpdateViewDarkAqua();

    NSHomeWindowController* HomeWindowController() const { return m_home.get(); }
    NSGuideWindowController* GuideWindowController() const { return m_guide.get(); }
    NSAdvancedSettingsWindow* AdvancedSettingsWindow() const { return m_advancedSettings.get(); }
    AppMenus& Menus() { return m_menus; }

private:
    void ShowHomeWindow();
    void ApplyLanguageChange(qint64 code);
    void RetitleMenus();
    // Gives a main window the shared menus.
    void AttachMenus(ShellWindow* window);

    NSHomeWindowController::Options m_homeOptions;
    AppMenus m_menus;
    std::unique_ptr<NSHomeWindowController> m_home;
    std::unique_ptr<NSGuideWindowController> m_guide;
    std::unique_ptr<NSAdvancedSettingsWindow> m_advancedSettings;
    std::function<void(int)> m_exit = [](int status) { QCoreApplication::exit(status); };
};
