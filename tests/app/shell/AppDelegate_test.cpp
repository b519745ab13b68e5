// The application delegate: the language menu ticks the item of the code in use (Taiwan's code
// the Hong Kong item, 10001 the follow-the-system item) also at start-up, a change of language
// re-texts every open window and the menus, the guide's completion opens the home window before
// the guide closes, the advanced settings store the WeChat account filter, the Quit item stops
// the backup tool, the scan and the save, and the system backup folder item opens the folder or
// says that there is none.
#include <QDesktopServices>
#include <csignal>
#include <QtTest>

#include "AppDelegate.h"
#include "Configuration.h"
#include "LocalHttpServer.h"
#include "NSDownloadPackageView.h"
#include "NSWindowControllerCheckUpdateApp.h"
#include "NSWindowControllerFeedback.h"
#include "QtTestMain.h"
#include "ServiceSettings.h"
#include "NSNavigationSwichView.h"
#include "NSPermissionsWindow.h"
#include "NSWindowsAbout.h"
#include "RemoteImageLoader.h"
#include "ShellTestSupport.h"
#include "TestWaits.h"

namespace {

// Receives the addresses the program hands to the desktop.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Takes the three schemes over from the desktop: while this object lives,
    // QDesktopServices::openUrl calls its open slot instead of starting a program. Qt finds the
    // handler by the name "open", so the method must stay a slot that takes a QUrl.
    OpenedUrls() {
        for (const char* scheme : {"file", "https", "http"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Qt keeps a plain pointer to the handler, so every scheme registered above has to be given
    // back before the object goes. A scheme added to one list belongs in the other too.
    ~OpenedUrls() override {
        for (const char* scheme : {"file", "https", "http"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// One launch of the program: the constructor puts the guide's state in the settings, makes the
// delegate and runs its start-up, and the end of the rig ends the launch. The page factory
// captures this, so a rig has to stay where it was built.
struct DelegateRig {
    explicit DelegateRig(bool guideDone) {
        // Written before the delegate exists, because start-up chooses by it: with the guide done
        // the home window opens at once, otherwise the guide opens and there is no home window
        // yet.
        if (guideDone) Configuration::shareInstance().SaveGuide();
        else NSUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("Guide_Key"));
        HomeWindowOptions options;
        options.openLogFile = false;
        // Puts a recording page in place of the real one. The caller gets ownership and the rig
        // keeps only a plain pointer for reading the counters.
        options.makeResultsPage = [this] {
            auto page = std::make_unique<RecordingResultsPage>();
            results = page.get();
            return page;
        };
        delegate = std::make_unique<AppDelegate>(std::move(options));
        delegate->applicationDidFinishLaunching();
        // Runs what start-up has queued on the event loop, so that a test sees the windows as they
        // are after the launch.
        QCoreApplication::processEvents();
    }
    // Not owned, and null until the factory has been called; in a rig that starts with the guide,
    // use it only after the home window has opened.
    RecordingResultsPage* results = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

// The object names of all ticked language items, in menu order. Tests compare the whole list, so a
// second tick left over from the language before fails as surely as a missing one.
QStringList Ticked(AppMenus& menus) {
    QStringList ticked;
    for (QAction* a : menus.LanguageActions())
        if (a->isChecked()) ticked << a->objectName();
    return ticked;
}

}  // namespace

// Every test function makes its own DelegateRig as a local, so the delegate has already gone when
// cleanup() runs. What outlives a rig is the state in singletons and settings, which init() and
// cleanup() put back around each data row.
class AppDelegateTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any delegate exists. The data home is moved into the scratch folder
    // because the system backup folder is looked for below it: systemBackupFolderItem makes or
    // removes data/MobileSync/Backup there.
    void initTestCase() {
        UseScratchSettings(m_scratch);
        UseWaitingBackupTool(m_scratch);
        qputenv("XDG_DATA_HOME", m_scratch.filePath(QStringLiteral("data")).toUtf8());
    }
    // Runs before each data row. The system's language is fixed as well as the program's, so
    // neither the machine nor the row before decides which item is ticked.
    void init() {
        m_manager = std::make_unique<ManagerRig>();
        NSLanguage::SetPreferredLanguages(QStringList{QStringLiteral("en-US")});
        NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    }
    // Runs after a failed or skipped function too. The backup delegate is taken away before the
    // backup is stopped, so the stop has no receiver to report to.
    void cleanup() {
        DeviceManage::shareInstance().setBackUpdelegate(nullptr);
        DeviceManage::shareInstance().StopIDeviceBackUp();
        NSWindowsAbout::ResetShareInstance();
        NSPermissionsWindow::ResetShareInstance();
        NSDownloadPackageView::ResetShareInstance();
        m_manager.reset();
    }

    void languageMenuTicks_data();
    void languageMenuTicks();
    void startUpTicksTheLanguageInUse_data();
    void startUpTicksTheLanguageInUse();
    void languageSwitchRetextsEveryOpenWindow();
    void guideChoiceOpensTheHomeWindowBeforeTheGuideCloses_data();
    void guideChoiceOpensTheHomeWindowBeforeTheGuideCloses();
    void advancedSettingsStoreTheAccountFilter_data();
    void advancedSettingsStoreTheAccountFilter();
    void quitItemStopsBackupScanAndSave();
    void startUpReportsGoUntilDelivered();
    void serviceItemsOpenTheirWindows();
    void systemBackupFolderItem_data();
    void systemBackupFolderItem();

private:
    // Lives as long as the test object, so files made in one data row are still there in the next;
    // a test that needs a file missing must remove it itself.
    QTemporaryDir m_scratch;
    std::unique_ptr<ManagerRig> m_manager;
};

// Each row gives a language code and the full list of items that must then be ticked. Code 12 has
// no item named after it and expects MenuHK, and 99 expects an empty list.
void AppDelegateTest::languageMenuTicks_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QStringList>("ticked");
    QTest::newRow("Taiwan: the Hong Kong item") << qint64(12) << QStringList{"MenuHK"};
    QTest::newRow("follow the system") << qint64(10001) << QStringList{"MenuSys"};
    QTest::newRow("English") << qint64(0) << QStringList{"MenuGB"};
    QTest::newRow("Simplified Chinese") << qint64(1) << QStringList{"MenuCN"};
    QTest::newRow("Hebrew") << qint64(17) << QStringList{"MenuHE"};
    QTest::newRow("Turkish") << qint64(23) << QStringList{"MenuTR"};
    QTest::newRow("unknown code: none") << qint64(99) << QStringList{};
}

void AppDelegateTest::languageMenuTicks() {
    QFETCH(qint64, code);
    QFETCH(QStringList, ticked);
    DelegateRig rig(true);
    AppMenus& menus = rig.delegate->Menus();
    // A code with an item goes the way of a user's click; one for which the menu returns no item,
    // as an unknown code may, is set on the delegate directly.
    if (QAction* item = menus.LanguageAction(code)) item->trigger();  // the item's own action
    else rig.delegate->setLanguage(code);
    QCOMPARE(Ticked(menus), ticked);
    // The setting keeps the code itself, not that of the ticked item: 12 stays 12 with MenuHK
    // ticked, and 10001 stays 10001 during the run. Only a new launch turns 10001 into a real
    // language, as the start-up test shows.
    QCOMPARE(NSLanguage::shareInstance().Language(), code);
    // The international edition shows the language menu and hides the Chinese edition's items.
    QVERIFY(menus.LanguageMenu()->isVisible());
    QVERIFY(!menus.PrivacyMenu()->isVisible());
    QVERIFY(!menus.AdvancedSettingsMenu()->isVisible());
    QVERIFY(menus.FeedbackMenu()->isVisible() && menus.CheckUpdateMenu()->isVisible());
}

// The stored code, the system's language, the item ticked after the launch and the code then in
// use. A stored 12 is kept, while 10001 on a de-DE system ends as 5 with MenuDE ticked.
void AppDelegateTest::startUpTicksTheLanguageInUse_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<qint64>("settingAfter");
    QTest::newRow("Taiwan stays, Hong Kong item") << "12" << "zh-Hant-TW" << "MenuHK" << qint64(12);
    QTest::newRow("follow the system becomes German") << "10001" << "de-DE" << "MenuDE" << qint64(5);
    QTest::newRow("no setting: the system's") << "" << "pt-BR" << "MenuPT" << qint64(8);
}

void AppDelegateTest::startUpTicksTheLanguageInUse() {
    QFETCH(QString, stored);
    QFETCH(QString, system);
    QFETCH(QString, ticked);
    QFETCH(qint64, settingAfter);
    // These steps must come in this order: init() has already made the language singleton and set
    // English, so the system language and the stored code are written first, then the singleton is
    // dropped, and only then does the rig launch.
    NSLanguage::SetPreferredLanguages(QStringList{system});
    NSUserDefaults::standardUserDefaults().setString(QStringLiteral("Language_Key"), stored);
    NSLanguage::ResetShareInstance();  // a new launch reads the stored setting
    DelegateRig rig(true);
    QCOMPARE(Ticked(rig.delegate->Menus()), QStringList{ticked});
    QCOMPARE(NSLanguage::shareInstance().Language(), settingAfter);
    // The outcome is also written back: after the second row the settings hold 5 instead of 10001,
    // so the next launch starts from German.
    QCOMPARE(NSUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("Language_Key")),
             QString::number(settingAfter));
}

// Opens the guide, About, advanced settings and permissions windows together, then switches twice:
// to Chinese with the guide open, and to Arabic after the home window has taken its place. One
// table of texts is checked after each switch.
void AppDelegateTest::languageSwitchRetextsEveryOpenWindow() {
    DelegateRig rig(false);
    AppDelegate& delegate = *rig.delegate;
    AppMenus& menus = delegate.Menus();
    QVERIFY(delegate.GuideWindowController());
    delegate.AboutMenuEvent();
    Configuration::shareInstance().setScanWXid(QString());
    delegate.AdvancedSettingsMenuEvent();
    delegate.FullDiskAccessMenuEvent();
    QCoreApplication::processEvents();

    // Compares each shown text with the lookup in the language now in use. The windows are fetched
    // anew at every call because the guide and the home window come and go between calls.
    const auto expectTexts = [&](const char* language) {
        NSGuideWindowController* guide = delegate.GuideWindowController();
        NSHomeWindowController* home = delegate.HomeWindowController();
        NSWindowsAbout& about = NSWindowsAbout::shareInstance();
        NSAdvancedSettingsWindow* settings = delegate.AdvancedSettingsWindow();
        // For a guide or home window that is not open, the expected text stands on both sides, so
        // its rows pass and the same table serves both stages.
        const std::vector<std::pair<QString, QString>> shown{
            {menus.AboutMenu()->text(), Localized("AboutMenu")},
            {menus.OutAppMenu()->text(), Localized("OutApp")},
            {menus.LanguageMenu()->text(), Localized("LanguageMenu")},
            {menus.MainHelpMenu()->title(), Localized("DebugMenu")},
            {menus.FullDiskAccessMenu()->text(), Localized("如何授权“访问权限”")},
            {about.CompanyTitle()->text(), Localized("CompanyTitle")},
            {settings->TitleText()->text(), Localized("AdvancedSettingsWXID")},
            {settings->OKBt()->title(), Localized("确定")},
            {guide ? guide->GuideTitle()->text() : Localized("GuideTitle"), Localized("GuideTitle")},
            {guide ? guide->GuideIOSText()->text() : Localized("GuideIOSText"), Localized("GuideIOSText")},
            {home ? home->NavigationView()->Device().title->text() : Localized("DeviceRecoryTitle"),
             Localized("DeviceRecoryTitle")},
            {home ? home->QQBt()->title() : Localized("QQBt"), Localized("QQBt")},
        };
        for (const auto& [actual, expected] : shown)
            QVERIFY2(actual == expected, qPrintable(QString::fromLatin1(language) + ": " + actual + " != " + expected));
        // Without this check the table would also pass if the lookup gave back bare keys, since
        // both sides of a row would then hold the same key.
        QVERIFY(menus.AboutMenu()->text() != QLatin1String("AboutMenu"));  // a text, not the key
    };

    // The permissions window is not in the table, so its title is kept here and must have changed
    // after the switch from English to Chinese.
    const QString permissionsBefore = NSPermissionsWindow::shareInstance().TextTitle()->text();
    menus.LanguageAction(1)->trigger();  // Simplified Chinese
    expectTexts("zh-Hans");
    QVERIFY(NSPermissionsWindow::shareInstance().TextTitle()->text() != permissionsBefore);

    delegate.GuideWindowController()->GuideIOSButton()->click();  // the guide gives way to the home window
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.GuideWindowController(), TestWaits::Ms());
    // Read only now, when the home window has had its page made. Counting from this value shows
    // that one switch refreshes the page once, whatever updates came before.
    const int pageUpdates = rig.results->languageUpdates;
    menus.LanguageAction(7)->trigger();  // Arabic: right to left
    expectTexts("ar");
    QCOMPARE(rig.results->languageUpdates, pageUpdates + 1);
    ShellWindow* aboutWindow = NSWindowsAbout::shareInstance().Window();
    // Checks the mirrored title bar: in Arabic the close button stands two steps of button size
    // plus 6 to the right of kWidth - 66, near the right edge.
    QCOMPARE(aboutWindow->StandardWindowButton(WindowButtonRule::Close)->x(),
             NSWindowsAbout::kWidth - 66 + 2 * (WindowButton::kSize + 6));
    QCOMPARE(menus.LanguageMenu()->menu()->layoutDirection(), Qt::RightToLeft);

    // The language already in use: ticked again, no window refreshed.
    menus.LanguageAction(7)->trigger();
    QCOMPARE(rig.results->languageUpdates, pageUpdates + 1);
    // A checkable action flips its tick when triggered unless an exclusive group holds it, so a
    // switch that simply returned for the language in use could leave this list empty.
    QCOMPARE(Ticked(menus), QStringList{"MenuEG"});
}

void AppDelegateTest::guideChoiceOpensTheHomeWindowBeforeTheGuideCloses_data() {
    QTest::addColumn<bool>("phone");
    QTest::newRow("phone: the guide is done") << true;
    QTest::newRow("computer: the guide comes again") << false;
}

// Follows both ways out of the guide and checks the order of the windows. With Qt's default of
// quitting when the last window closes, a moment without any window could end the program, so the
// home window has to be up first.
void AppDelegateTest::guideChoiceOpensTheHomeWindowBeforeTheGuideCloses() {
    QFETCH(bool, phone);
    DelegateRig rig(false);
    AppDelegate& delegate = *rig.delegate;
    NSGuideWindowController* guide = delegate.GuideWindowController();
    QVERIFY(guide && guide->Window()->isVisible());
    QVERIFY(!delegate.HomeWindowController());
    // The guide's window may be deleted as well as hidden. QPointer turns null when that happens,
    // so the wait below can look at it without touching a dead widget; the plain guide pointer is
    // not used after the choice.
    QPointer<QWidget> guideWindow = guide->Window();

    if (phone) {
        guide->GuideIOSButton()->click();
    } else {
        QVERIFY(guide->GuidePCButton()->isVisible());
        guide->GuidePCButton()->click();
        NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
        QVERIFY(product.Window()->isVisible());
        QVERIFY(!delegate.HomeWindowController());  // the guide waits behind the product's window
        // On the computer way it is closing the product's window, not the click in the guide, that
        // completes the choice and brings up the home window.
        product.Window()->PressCloseButton();
        QVERIFY(!product.Window()->isVisible());
    }
    // Right after the choice: the home window is shown and the guide still open.
    QVERIFY(delegate.HomeWindowController());
    QVERIFY(delegate.HomeWindowController()->MainWindow()->isVisible());
    QVERIFY(guideWindow && guideWindow->isVisible());
    // The guide closes later from the event loop, so this has to wait: first for its window to be
    // hidden or deleted, then for the delegate to let go of the controller.
    QTRY_VERIFY_WITH_TIMEOUT(!guideWindow || !guideWindow->isVisible(), TestWaits::Ms());
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.GuideWindowController(), TestWaits::Ms());
    // Only the phone choice is stored as done. After the computer choice the flag stays false, so
    // the next launch shows the guide again.
    QCOMPARE(Configuration::shareInstance().isGuide(), phone);
}

// Launches twice against a local server: the first launch must send six reports and record them as
// delivered, the second must send none.
void AppDelegateTest::startUpReportsGoUntilDelivered() {
    LocalHttpServer server;
    server.AnswerPath("/action.ashx", LocalHttpServer::Body("1"));
    server.AnswerPath("/api/tolvane/softInstallData", LocalHttpServer::Body("1"));
    // Answers the paths not named above, here the two under /api/mac, which get a JSON reply
    // instead of the plain 1.
    server.SetFallback(LocalHttpServer::Body(R"({"code":1})"));
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The addresses must be in the settings and the delivery marks removed before the rig is
    // built, because the launch itself sends the reports.
    for (const char* key : {ServiceSettings::kUserActionAddress, ServiceSettings::kStatisticsAddress})
        defaults.setString(QString::fromLatin1(key), server.Address());
    for (const char* key : {"StatInstallation_Key", "SoftInstallData_Installation_Key", "SoftInstallData_Active_Key"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
    {
        DelegateRig rig(true);
        // Waits inside the block so that the delegate lives while the requests go out. Six is the
        // sum of the counts below: 2 + 1 + 1 + 2.
        QVERIFY(server.WaitForRequests(6));
    }
    QMap<QByteArray, int> paths;
    // Counted by path, so the order in which the requests arrive does not matter.
    for (const RecordedRequest& request : server.Requests()) ++paths[request.Path()];
    QCOMPARE(paths, (QMap<QByteArray, int>{{"/action.ashx", 2},
                                          {"/api/mac/installationQuantity", 1},
                                          {"/api/mac/activityLog", 1},
                                          {"/api/tolvane/softInstallData", 2}}));
    // Delivered: recorded, so the next launch sends nothing (the activity report until tomorrow).
    Configuration& configuration = Configuration::shareInstance();
    // The server has seen a request before the program has read the answer, so the marks may be
    // set a little after the sixth request and are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(configuration.isStatActive() && configuration.isSoftInstallData_Installation() &&
                                 configuration.isSoftInstallData_Active(),
                             TestWaits::Ms());
    QVERIFY(configuration.isStatInstallation());
    {
        DelegateRig rig(true);
        // Nothing can be waited for when no request should come, so the second launch gets a fixed
        // 300 ms in which a wrongly repeated report would show as a seventh request.
        QTest::qWait(300);
    }
    QCOMPARE(server.Requests().size(), size_t(6));
    // The server ends with this function, so its address must not stay in the settings for the
    // launches of later tests.
    for (const char* key : {ServiceSettings::kUserActionAddress, ServiceSettings::kStatisticsAddress})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

void AppDelegateTest::serviceItemsOpenTheirWindows() {
    DelegateRig rig(true);
    AppMenus& menus = rig.delegate->Menus();
    menus.CheckUpdateMenu()->trigger();
    menus.FeedbackMenu()->trigger();  // the international edition's window
    QVERIFY(NSWindowControllerCheckUpdateApp::shareInstance().Window()->isVisible());
    QVERIFY(NSWindowControllerFeedback::shareInstance().Window()->isVisible());
    QCOMPARE(NSWindowControllerFeedback::shareInstance().TitleText()->text(), Localized("TitleText"));
    // The home window's product button opens the product's window without a delegate.
    rig.delegate->HomeWindowController()->CorvanMacBt()->click();
    QVERIFY(NSDownloadPackageView::shareInstance().Window()->isVisible());
    // A change of language closes the update and feedback windows; they load again in the new one.
    menus.LanguageAction(1)->trigger();
    // Asked through HasShareInstance, because calling shareInstance() could itself make the window
    // whose absence is checked.
    QVERIFY(!NSWindowControllerCheckUpdateApp::HasShareInstance());
    QVERIFY(!NSWindowControllerFeedback::HasShareInstance());
    // Unlike those two, the product's window is kept and takes its new texts in place.
    QCOMPARE(NSDownloadPackageView::shareInstance().RunButton()->title().isEmpty(), false);
    QCOMPARE(NSDownloadPackageView::shareInstance().iPhoneRecoveryInstructions()->text(), Localized("iPhoneRecoveryInstructions"));
    menus.FeedbackMenu()->trigger();
    QCOMPARE(NSWindowControllerFeedback::shareInstance().TitleText()->text(), Localized("TitleText"));
    // cleanup() resets the About, permissions and product windows but not these two, so they are
    // freed here.
    NSWindowControllerFeedback::ResetShareInstance();
    NSWindowControllerCheckUpdateApp::ResetShareInstance();
}

// The starting values differ from the expected ones, so a dead button is noticed in the OK and
// default rows: default goes from wxid_old with pictures off to no filter with pictures on,
// although the box was left unticked. In the cancel row the typed name and the ticked box must
// both be dropped.
void AppDelegateTest::advancedSettingsStoreTheAccountFilter_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("picturesBefore");
    QTest::addColumn<bool>("picturesTicked");
    QTest::addColumn<bool>("picturesAfter");
    QTest::newRow("OK takes the field as typed") << "" << " wxid_ab c " << "OK" << " wxid_ab c " << true << false << false;
    QTest::newRow("OK on an empty field: every account") << "wxid_old" << "" << "OK" << "" << false << true << true;
    QTest::newRow("default clears") << "wxid_old" << "wxid_new" << "Default" << "" << false << false << true;
    QTest::newRow("cancel keeps") << "wxid_old" << "wxid_new" << "Cancel" << "wxid_old" << false << true << false;
}

void AppDelegateTest::advancedSettingsStoreTheAccountFilter() {
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, after);
    QFETCH(bool, picturesBefore);
    QFETCH(bool, picturesTicked);
    QFETCH(bool, picturesAfter);
    DelegateRig rig(true);
    // Stored before the window is opened, since opening it is what copies the filter and the
    // picture setting into the controls.
    Configuration::shareInstance().setScanWXid(before);
    RemoteImageLoader::SetEnabled(picturesBefore);
    rig.delegate->AdvancedSettingsMenuEvent();
    NSAdvancedSettingsWindow* window = rig.delegate->AdvancedSettingsWindow();
    QVERIFY(window && window->window()->isVisible());
    QCOMPARE(window->WXIDText()->text(), before);  // every opening starts from the stored filter
    QCOMPARE(window->RemoteImagesBox()->isChecked(), picturesBefore);
    window->WXIDText()->setText(typed);
    window->RemoteImagesBox()->setChecked(picturesTicked);
    NSButton* pressed = button == "OK" ? window->OKBt() : button == "Default" ? window->DefaultBt() : window->CancelBt();
    pressed->click();
    QCOMPARE(Configuration::shareInstance().ScanWXid(), after);
    QCOMPARE(RemoteImageLoader::Enabled(), picturesAfter);
    QVERIFY(!window->window()->isVisible());
    // Opened a second time to see that the field is filled from the settings again: after Cancel
    // it shows wxid_old, not the wxid_new typed before. The window is fetched anew, so it makes no
    // difference whether the delegate reuses it.
    rig.delegate->AdvancedSettingsMenuEvent();
    QCOMPARE(rig.delegate->AdvancedSettingsWindow()->WXIDText()->text(), after);
}

void AppDelegateTest::quitItemStopsBackupScanAndSave() {
    DelegateRig rig(true);
    NSHomeWindowController& home = *rig.delegate->HomeWindowController();
    home.DeviceBackUpStartEvent(Phone("A1"), PhotosOnly());
    // The tool starts as a process of its own, so its id is waited for. It is kept in a variable
    // because it is needed after the tool has ended.
    QTRY_VERIFY_WITH_TIMEOUT(WaitingBackupToolPid() > 0, TestWaits::Ms());
    const qint64 tool = WaitingBackupToolPid();
    RunningScan scan;
    // Reads the other way round from its name: true while the scan runs, false once it has been
    // told to stop.
    QVERIFY(DeviceManage::shareInstance().isScanStop());

    std::vector<int> exits;
    // Records the exit instead of ending the test's own event loop. A list rather than a flag
    // shows that it was asked for exactly once, with status 0.
    rig.delegate->SetExit([&](int status) { exits.push_back(status); });
    rig.delegate->Menus().OutAppMenu()->trigger();
    QCOMPARE(exits, std::vector<int>{0});  // the event loop is ended only after the stops
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but was not waited for still counts as existing, so a failing call shows both.
    QVERIFY(::kill(pid_t(tool), 0) != 0);  // the child has ended (and was waited for)
    QVERIFY(!DeviceManage::shareInstance().isScanStop());  // the scan was told to stop
    QCOMPARE(rig.results->quitStops, 1);
    QVERIFY(ShownAlerts().empty());  // nothing reported the stopped backup as a failure
}

void AppDelegateTest::systemBackupFolderItem_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing: the alert") << false;
    QTest::newRow("present: opened") << true;
}

void AppDelegateTest::systemBackupFolderItem() {
    QFETCH(bool, exists);
    const QString folder = m_scratch.filePath(QStringLiteral("data/MobileSync/Backup"));
    // Both rows set the folder's state themselves, because the scratch folder is shared and may
    // hold what another row left.
    if (exists) QVERIFY(QDir().mkpath(folder));
    else QDir(folder).removeRecursively();
    DelegateRig rig(true);
    OpenedUrls opened;
    QString seen;
    // Arranged before the item is triggered: the alert is answered while trigger() is still
    // running, and its text is compared as soon as that call returns.
    if (!exists) PressWhenShown(QStringLiteral("OK"), &seen);
    rig.delegate->Menus().OpeniTunesPathMenu()->trigger();
    if (exists) {
        // Comparing the whole list shows that the folder was opened once and that no other address
        // went to the desktop.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    } else {
        QVERIFY(opened.urls.isEmpty());
        QCOMPARE(seen, Localized("TitleNoPaht"));
    }
}

// The tests show real windows, so they need the QApplication variant. The .moc file included after
// it holds the meta-object code of both Q_OBJECT classes, which are declared in this source file
// and not in a header.
RECORY_QTEST_MAIN(AppDelegateTest)
#include "AppDelegate_test.moc"
