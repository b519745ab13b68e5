// NSHomeWindowController: the program's main window. A header with logo and name, the navigation
// switch between recovery from the phone and from a backup, four pages (device, backup list,
// backup and analysis progress, results) and a bottom bar with two link buttons. It opens the
// per-launch log file, follows connected phones as the device delegate of DeviceManage, moves
// between the pages on their events, and asks before quitting when its close button is pressed.
// Owns the pages and its window; lives until the program ends. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <array>
#include <functional>
#include <memory>

#include "DeviceManageDelegate.h"
#include "HomeResultsPage.h"
#include "NSBackUpViewDelegate.h"
#include "NSButton.h"
#include "NSDeviceLinkViewDelegate.h"
#include "NSViewColor.h"
#include "NSiTunesViewDelegate.h"
#include "ShellWindow.h"
#include "WindowController.h"

class NSBackUpView;
class NSDeviceLinkView;
class NSNavigationSwichView;
class NSiTunesView;

// How the home window is made (tests leave the standard streams alone and give their own page 3).
struct HomeWindowOptions {
    // The per-launch log file.
    bool openLogFile = true;
    // Makes page 3; empty: the results page over DeviceManage.
    std::function<std::unique_ptr<HomeResultsPage>()> makeResultsPage;
};

class NSHomeWindowController : public WindowController,
                               public DeviceManageDelegate,
                               public NSDeviceLinkViewDelegate,
                               public NSiTunesViewDelegate,
                               public NSBackUpViewDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 760;
    static constexpr int kNavigationHeight = 90;

    using Options = HomeWindowOptions;

    explicit NSHomeWindowController(Options options = {}, QObject* parent = nullptr);
    ~NSHomeWindowController() override;

    void SwitchView(qint64 page);
    qint64 eHomeView() const { return m_eHomeView; }

    // DeviceManageDelegate
    void AddDevice(const std::shared_ptr<DeviceInfo>& info) override;
    void RemoveDevice(const std::shared_ptr<DeviceInfo>& info) override;
    // Page events
    void DeviceBackUpStartEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) override;
    void iTunesStartScanEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) override;
    void BackUpFinishEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) override;
    void BackUpFailure() override;
    void BackHomeEvent();

    void RecoryMacEvent();
    void QQEvent();
    // The close button: asks whether to quit; the first button runs the quit handler.
    void QuitApp();
    // What quitting does (the application delegate's orderly quit; by default the event loop ends).
    void SetQuitHandler(std::function<void()> handler) { m_quitHandler = std::move(handler); }

    void UpdateLanguage();
    void RefreshUI();
    void UpdateWindowsBt();
    void UpdateViewDarkAqua();
    // Stops what the pages run (the results page's save) before the program quits.
    void StopForQuit();

    ShellWindow* MainWindow();
    NSNavigationSwichView* NavigationView() const { return m_navigationView; }
    NSDeviceLinkView* pNSDeviceLinkView() const { return m_deviceLinkView.get(); }
    NSiTunesView* pNSiTunesView() const { return m_iTunesView.get(); }
    NSBackUpView* pNSBackUpView() const { return m_backUpView.get(); }
    HomeResultsPage* pNSRecoryView() const { return m_recoryView.get(); }
    const std::shared_ptr<DeviceInfo>& pDeviceInfo() const { return m_pDeviceInfo; }
    QStackedWidget* HomeTabView() const { return m_homeTabView; }
    QWidget* RecoryView() const { return m_recoryCover; }
    QStackedWidget* RecoryTabView() const { return m_recoryTabView; }
    QWidget* AppView() const { return m_appView; }
    QLabel* AppNameText() const { return m_appNameText; }
    QLabel* Logo() const { return m_logo; }
    NSViewColor* UpLineView() const { return m_upLineView; }
    NSViewColor* DownLineView() const { return m_downLineView; }
    QWidget* DeviceOriTunesView() const { return m_deviceOriTunesView; }
    QWidget* MoreView() const { return m_moreView; }
    NSButton* CorvanMacBt() const { return m_corvanMacBt; }
    NSButton* QQBt() const { return m_qqBt; }

protected:
    std::unique_ptr<QWidget> loadWindow() override;
    void windowDidLoad() override;

private:
    void BuildViews(ShellWindow* window);
    void PlaceHeader();
    void AddPage(qint64 page, QWidget* view);
    void GoHome();

    Options m_options;
    std::function<void()> m_quitHandler;
    qint64 m_eHomeView = 0;
    std::shared_ptr<DeviceInfo> m_pDeviceInfo;

    std::unique_ptr<NSDeviceLinkView> m_deviceLinkView;
    std::unique_ptr<NSiTunesView> m_iTunesView;
    std::unique_ptr<NSBackUpView> m_backUpView;
    std::unique_ptr<HomeResultsPage> m_recoryView;
    std::array<QPointer<QWidget>, 4> m_arrayViewItem{};

    QWidget* m_appView = nullptr;
    QLabel* m_appNameText = nullptr;
    QLabel* m_logo = nullptr;
    NSViewColor* m_upLineView = nullptr;
    NSViewColor* m_downLineView = nullptr;
    QWidget* m_deviceOriTunesView = nullptr;
    NSNavigationSwichView* m_navigationView = nullptr;
    QStackedWidget* m_homeTabView = nullptr;
    QWidget* m_recoryCover = nullptr;
    QStackedWidget* m_recoryTabView = nullptr;
    QWidget* m_moreView = nullptr;
    NSButton* m_corvanMacBt = nullptr;
    NSButton* m_qqBt = nullptr;
};
