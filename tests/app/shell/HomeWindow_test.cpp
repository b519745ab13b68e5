// The home window: every page event moves to its page (and going home follows the switch and
// shows the phone again), a listed backup goes through the analysis to the results page, the
// close button asks first and only the first answer quits, the navigation switch moves between
// the two home pages and is ignored behind the progress and results pages, phones come and go by
// identity, and the layout follows the window's size and the writing direction.
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include "NSBackUpView.h"
#include "NSDeviceLinkView.h"
#include "NSHomeWindowController.h"
#include "NSNavigationSwichView.h"
#include "NSRecoryPage.h"
#include "NSiTunesView.h"
#include "QtTestMain.h"
#include "QueryGuard.h"
#include "ShellTestSupport.h"
#include "TestWaits.h"
#include "UnflippedFrame.h"

namespace {

// Runs the home window with scripted phones, backups and clicks, then reads back the page number,
// the widget on show and what reached the results page. The pages are 0 for the phone, 1 for the
// listed backups, 2 for progress and 3 for results; 0 and 1 are tabs of HomeTabView, 2 and 3 of
// RecoryTabView inside the RecoryView cover. HomeRig swaps in a recording results page through the
// window's options. The device manager and the language are process-wide, so init and cleanup
// surround each row with a new ManagerRig, a stopped backup tool and English.
struct HomeRig {
    HomeRig() {
        HomeWindowOptions options;
        options.openLogFile = false;
        // The factory writes into this rig through the captured this, so a rig must stay where it
        // was built. The raw pointer is taken before the return hands the page's ownership over.
        options.makeResultsPage = [this] {
            auto page = std::make_unique<RecordingResultsPage>();
            results = page.get();
            return page;
        };
        home = std::make_unique<NSHomeWindowController>(std::move(options));
        home->showWindow();
        QCoreApplication::processEvents();
    }
    // Not owned: the page belongs to whoever received the factory's unique_ptr. Null until the
    // factory has run.
    RecordingResultsPage* results = nullptr;
    std::unique_ptr<NSHomeWindowController> home;
};

// Gives null both for no alert and for two or more, so a caller that checks the pointer also
// catches a question asked twice.
QMessageBox* ShownSheet() {
    const auto shown = ShownAlerts();
    return shown.size() == 1 ? shown.front() : nullptr;
}

}  // namespace

class HomeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        UseScratchSettings(m_scratch);
        UseWaitingBackupTool(m_scratch);
    }
    void init() { m_manager = std::make_unique<ManagerRig>(); }
    void cleanup() {
        // A backup still running ends without reporting to a page.
        DeviceManage::shareInstance().setBackUpdelegate(nullptr);
        // The waiting tool sleeps for 60 seconds, so a run started by a row has to be stopped here
        // or it would reach into the next rows.
        DeviceManage::shareInstance().StopIDeviceBackUp();
        m_manager.reset();
        // The layout rows leave Arabic or Hebrew set; the other tests expect English.
        NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    }

    void pageEventsMoveBetweenThePages_data();
    void pageEventsMoveBetweenThePages();
    void listedBackupGoesThroughTheAnalysisToTheResults();
    void resultsPageScansAndGoesBackHome();
    void closeButtonAsksBeforeQuitting_data();
    void closeButtonAsksBeforeQuitting();
    void navigationSwitchMovesBetweenTheHomePages();
    void phonesComeAndGoByIdentity();
    void layoutFollowsSizeAndDirection_data();
    void layoutFollowsSizeAndDirection();

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<ManagerRig> m_manager;
};

// startPage is forced, so each row tries one event without the events that normally lead up to it.
// For the events that go home, expectedPage follows deviceSide alone: true gives 0 and false gives
// 1, with or without a phone.
void HomeWindowTest::pageEventsMoveBetweenThePages_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<bool>("deviceSide");
    QTest::addColumn<bool>("withPhone");
    QTest::addColumn<int>("expectedPage");
    QTest::newRow("phone start: backup and analysis") << "DeviceBackUpStart" << 0 << true << true << 2;
    QTest::newRow("analysis done: results") << "BackUpFinish" << 2 << true << false << 3;
    QTest::newRow("failure, phone side, phone kept") << "BackUpFailure" << 2 << true << true << 0;
    QTest::newRow("failure, backups side") << "BackUpFailure" << 2 << false << false << 1;
    QTest::newRow("back home, phone side, no phone") << "BackHome" << 3 << true << false << 0;
    QTest::newRow("back home, backups side, phone kept") << "BackHome" << 3 << false << true << 1;
}

void HomeWindowTest::pageEventsMoveBetweenThePages() {
    QFETCH(QString, event);
    QFETCH(int, startPage);
    QFETCH(bool, deviceSide);
    QFETCH(bool, withPhone);
    QFETCH(int, expectedPage);
    HomeRig rig;
    NSHomeWindowController& home = *rig.home;
    const auto phone = Phone("A1");
    if (withPhone) home.AddDevice(phone);
    home.NavigationView()->setIsDeviceOriTunes(deviceSide);
    // Comes last in the setup, so that neither adding the phone nor setting the side can move the
    // window off startPage before the event.
    home.SwitchView(startPage);

    if (event == "DeviceBackUpStart") home.DeviceBackUpStartEvent(phone, PhotosOnly());
    else if (event == "BackUpFinish") home.BackUpFinishEvent(phone, PhotosOnly());
    else if (event == "BackUpFailure") home.BackUpFailure();
    else if (event == "BackHome") rig.results->GoBack();

    QCOMPARE(home.eHomeView(), qint64(expectedPage));
    QCOMPARE(home.RecoryView()->isVisible(), expectedPage >= 2);
    // The expected widget is looked for in the stack that holds it: page 2 in RecoryTabView, page
    // 1 in HomeTabView.
    QStackedWidget* tabs = expectedPage >= 2 ? home.RecoryTabView() : home.HomeTabView();
    const QWidget* shown = expectedPage == 0 ? home.pNSDeviceLinkView()->view()
                           : expectedPage == 1 ? home.pNSiTunesView()->view()
                           : expectedPage == 2 ? home.pNSBackUpView()->view()
                                               : rig.results->view();
    QCOMPARE(tabs->currentWidget(), shown);
    if (event == "DeviceBackUpStart") {
        // 0 goes with a run that first backs up a phone; a listed backup, which is only analysed,
        // shows 1.
        QCOMPARE(home.pNSBackUpView()->ProgressType(), 0);
        QCOMPARE(home.pNSBackUpView()->Info(), phone);
        // the tool was launched
        QTRY_VERIFY_WITH_TIMEOUT(DeviceManage::shareInstance().isRunIDeviceBackUp(), TestWaits::Ms());
    }
    if (event == "BackUpFinish") {
        QCOMPARE(rig.results->started.size(), size_t(1));
        // Shared pointers compare by address, so this asks for the very record handed in, not one
        // with equal fields. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(rig.results->started[0].first, std::shared_ptr<const DeviceInfo>(phone));
        QCOMPARE(rig.results->started[0].second, PhotosOnly());
    }
    if (expectedPage < 2)  // going home shows the phone kept, or the page without one
        QCOMPARE(home.pNSDeviceLinkView()->pDeviceInfo(), withPhone ? phone : nullptr);
}

void HomeWindowTest::listedBackupGoesThroughTheAnalysisToTheResults() {
    // Declared before the rig, so the folder outlives the window that reads the backup in it.
    QTemporaryDir backupDir;
    const auto backup = FixtureBackup(backupDir.path());
    HomeRig rig;
    NSHomeWindowController& home = *rig.home;
    home.NavigationView()->iTunesBtBtEvent();
    QCOMPARE(home.eHomeView(), qint64(1));

    home.iTunesStartScanEvent(backup, PhotosOnly());
    QCOMPARE(home.eHomeView(), qint64(2));
    QCOMPARE(home.pNSBackUpView()->ProgressType(), 1);
    // Nothing here calls BackUpFinishEvent: the step from page 2 to page 3 comes from the analysis
    // ending, so the event loop has to run until then.
    QTRY_COMPARE_WITH_TIMEOUT(home.eHomeView(), qint64(3), TestWaits::Ms(kBaseTime));
    QCOMPARE(rig.results->started.size(), size_t(1));
    QCOMPARE(rig.results->started[0].first, std::shared_ptr<const DeviceInfo>(backup));
    QCOMPARE(rig.results->started[0].second, PhotosOnly());

    rig.results->GoBack();
    QCOMPARE(home.eHomeView(), qint64(1));  // the switch stayed on the backups side
}

void HomeWindowTest::resultsPageScansAndGoesBackHome() {
    QTemporaryDir backupDir;
    const auto backup = FixtureBackup(backupDir.path());
    // makeResultsPage is left unset, which makes the window build its own results page instead of
    // the recording one.
    HomeWindowOptions options;
    options.openLogFile = false;
    NSHomeWindowController home(std::move(options));
    home.showWindow();
    auto* page = dynamic_cast<NSRecoryPage*>(home.pNSRecoryView());
    QVERIFY(page);  // the real results page
    home.NavigationView()->iTunesBtBtEvent();
    home.iTunesStartScanEvent(backup, PhotosOnly());
    QTRY_COMPARE_WITH_TIMEOUT(home.eHomeView(), qint64(3), TestWaits::Ms(kBaseTime));
    QCOMPARE(home.RecoryTabView()->currentWidget(), page->RecoryView().view());
    // The results page is on show before its scan has ended. Waiting here keeps a running scan out
    // of the way home.
    QTRY_VERIFY_WITH_TIMEOUT(!DeviceManage::shareInstance().isScan(), TestWaits::Ms(kBaseTime));

    // Set up before the click, because the page is compared right after the click with no wait:
    // the answer must be ready when the question appears.
    PressWhenShown(Localized("ok"));  // "go home?" answered yes
    page->RecoryView().BackHomeButton()->click();
    QCOMPARE(home.eHomeView(), qint64(1));
}

// answer is an index into the sheet's buttons: 0 is the confirming one, 1 is cancel. quits is the
// number of calls the quit handler should get.
void HomeWindowTest::closeButtonAsksBeforeQuitting_data() {
    QTest::addColumn<bool>("fromWindowSystem");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("quits");
    QTest::newRow("first button quits") << false << 0 << 1;
    QTest::newRow("cancel keeps running") << false << 1 << 0;
    QTest::newRow("window system's close asks too") << true << 1 << 0;
}

void HomeWindowTest::closeButtonAsksBeforeQuitting() {
    QFETCH(bool, fromWindowSystem);
    QFETCH(int, answer);
    QFETCH(int, quits);
    HomeRig rig;
    int quitCalls = 0;
    // Counts instead of ending the process, so the test can go on after the confirming answer.
    rig.home->SetQuitHandler([&] { ++quitCalls; });
    if (fromWindowSystem) {  // as the window manager asks
        QCloseEvent close;
        // Qt marks events that come from the window system as spontaneous; a QCloseEvent built by
        // hand is not marked, so the flag is set through the test helper.
        QSpontaneKeyEvent::setSpontaneous(&close);
        // QCoreApplication::sendEvent would clear the flag again, so notify is called directly.
        qApp->notify(rig.home->MainWindow(), &close);  // keeps the event spontaneous
    }
    else rig.home->MainWindow()->StandardWindowButton(WindowButtonRule::Close)->click();
    QCoreApplication::processEvents();

    QVERIFY(rig.home->MainWindow()->isVisible());  // the question comes first
    QMessageBox* sheet = ShownSheet();
    QVERIFY(sheet);
    // The sheet blocks its window without holding up the caller, which is why the test gets
    // control back while the question is still open.
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->informativeText(), Localized("你确定要退出程序吗？"));
    QCOMPARE(sheet->text(), QString());
    QCOMPARE(sheet->buttons().size(), 2);
    QCOMPARE(sheet->buttons()[0]->text(), Localized("确定"));
    QCOMPARE(sheet->buttons()[1]->text(), Localized("取消"));
    sheet->buttons()[answer]->click();
    QCoreApplication::processEvents();

    QCOMPARE(quitCalls, quits);
    // Holds for the confirming answer too: the window does not hide itself, and quitting is left
    // to the handler.
    QVERIFY(rig.home->MainWindow()->isVisible());
    QVERIFY(ShownAlerts().empty());
}

void HomeWindowTest::navigationSwitchMovesBetweenTheHomePages() {
    HomeRig rig;
    NSHomeWindowController& home = *rig.home;
    NSNavigationSwichView& nav = *home.NavigationView();
    // The steps share one window, so the side left by one is the start of the next. The third
    // leaves the device side selected; the fourth then clicks the backups half behind page 2,
    // which moves the highlight to backups while the page stays 2.
    const struct {
        const char* what;
        int page;  // the page shown before the click
        bool deviceHalf;  // which half is clicked
        qint64 expectedPage;
        bool expectedDeviceSide;
    } steps[] = {
        {"backups half", 0, false, 1, false},
        {"backups half again: nothing", 1, false, 1, false},
        {"device half", 1, true, 0, true},
        {"behind the progress page: page stays", 2, false, 2, false},
        {"behind the results page: page stays", 3, true, 3, true},
    };
    for (const auto& step : steps) {
        home.SwitchView(step.page);
        (step.deviceHalf ? nav.Device() : nav.iTunes()).button->click();
        QVERIFY2(home.eHomeView() == step.expectedPage, step.what);
        QVERIFY2(nav.isDeviceOriTunes() == step.expectedDeviceSide, step.what);
        // isVisibleTo asks about the highlight relative to the switch, so the result does not
        // depend on whether the switch itself is on show behind pages 2 and 3.
        const bool selectedShown = (step.expectedDeviceSide ? nav.Device() : nav.iTunes()).selectView->isVisibleTo(&nav);
        const bool otherShown = (step.expectedDeviceSide ? nav.iTunes() : nav.Device()).selectView->isVisibleTo(&nav);
        QVERIFY2(selectedShown && !otherShown, step.what);
    }
    // The cover of pages 2 and 3 lies over the whole body, switch included.
    home.SwitchView(2);
    QCOMPARE(home.RecoryView()->geometry(), home.DeviceOriTunesView()->geometry());
    QVERIFY(home.RecoryView()->isVisible());
    // Setting the side from code restyles it without calling the handler.
    home.SwitchView(0);
    nav.setIsDeviceOriTunes(false);
    QCOMPARE(home.eHomeView(), qint64(0));
}

void HomeWindowTest::phonesComeAndGoByIdentity() {
    HomeRig rig;
    NSHomeWindowController& home = *rig.home;
    const auto first = Phone("A1");
    const auto second = Phone("B2");
    // Carries the same fields as second but is another object. Removing it must leave second in
    // place, so a phone is matched by its record's address and not by its udid; the caller has to
    // remove with the pointer it added.
    const auto sameIdentityOtherRecord = Phone("B2");
    home.AddDevice(first);
    home.AddDevice(second);
    // The phone added last takes the place of the earlier one, so removing first afterwards
    // changes nothing.
    QCOMPARE(home.pDeviceInfo(), second);
    home.RemoveDevice(first);
    home.RemoveDevice(sameIdentityOtherRecord);
    QCOMPARE(home.pDeviceInfo(), second);
    QCOMPARE(home.pNSDeviceLinkView()->pDeviceInfo(), second);
    home.RemoveDevice(second);
    QCOMPARE(home.pDeviceInfo(), nullptr);
    QCOMPARE(home.pNSDeviceLinkView()->pDeviceInfo(), nullptr);
}

void HomeWindowTest::layoutFollowsSizeAndDirection_data() {
    QTest::addColumn<qint64>("language");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("English") << qint64(0) << false;
    QTest::newRow("Arabic") << qint64(7) << true;
    QTest::newRow("Hebrew") << qint64(17) << true;
}

void HomeWindowTest::layoutFollowsSizeAndDirection() {
    QFETCH(qint64, language);
    QFETCH(bool, rightToLeft);
    // Set before the rig is built, so the window is laid out in this direction from the start.
    NSLanguage::shareInstance().setLanguage(language);
    HomeRig rig;
    NSHomeWindowController& home = *rig.home;
    ShellWindow* window = home.MainWindow();
    window->resize(1200, 820);
    QCoreApplication::processEvents();
    // Read back instead of assuming 1200 and 820, since the window system may grant another size.
    const int W = window->width(), H = window->height();

    // Lines 49 points below the top and 30 above the bottom; the header centred.
    QCOMPARE(home.UpLineView()->geometry().bottom() + 1, 49);
    // QRect::bottom() is the last row inside the rectangle, one less than the edge, hence the + 1.
    // In a window 820 high the line ends at 790.
    QCOMPARE(home.DownLineView()->geometry().bottom() + 1, H - 30);
    // Equal margins written without a division that could round: a header 400 wide in a window of
    // 1200 must start at 400, as 2 * 400 + 400 = 1200.
    QCOMPARE(home.AppView()->x() * 2 + home.AppView()->width(), W);
    // Mapped to the window, so logo and name compare in one coordinate system whatever their
    // parents are.
    const int logoX = home.Logo()->mapTo(window, QPoint()).x();
    const int nameX = home.AppNameText()->mapTo(window, QPoint()).x();
    QCOMPARE(logoX > nameX, rightToLeft);
    // The bottom buttons swap sides; the window buttons run zoom, minimise, close at the right.
    QCOMPARE(home.QQBt()->x() < W / 2, rightToLeft);
    const int close = window->StandardWindowButton(WindowButtonRule::Close)->x();
    const int minimise = window->StandardWindowButton(WindowButtonRule::Minimise)->x();
    const int zoom = window->StandardWindowButton(WindowButtonRule::Zoom)->x();
    if (rightToLeft) {
        QVERIFY(zoom < minimise && minimise < close);
        // Measured from the right edge to the left side of zoom, the leftmost of the three here:
        // at a width of 1200 it starts at 1134.
        QCOMPARE(zoom, W - 66);
        // The window may have no menu bar of its own; where it has one, the bar must end before
        // the buttons begin.
        QVERIFY(window->MenuBar() == nullptr || window->MenuBar()->geometry().right() < zoom);
    } else {
        QVERIFY(close < minimise && minimise < zoom);
        QCOMPARE(close, 12);
    }
    // The leftmost button is zoom from right to left and close otherwise; minimise is in the
    // middle both times, one button and a gap of 6 further on.
    QCOMPARE(minimise - (rightToLeft ? zoom : close), WindowButton::kSize + 6);
    // The device half stands where the direction puts it.
    QCOMPARE(home.NavigationView()->Device().view->x() > 0, rightToLeft);
}

RECORY_QTEST_MAIN(HomeWindowTest)
#include "HomeWindow_test.moc"
