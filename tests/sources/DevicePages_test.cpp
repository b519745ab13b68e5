// The device page and the trust prompt over the scripted phone backend: the page follows the
// phones that DeviceManage reports, forwards the start with its phone, runs its animation one
// frame at a time; an untrusted phone brings up the trust prompt, which closes once the phone
// passes its checks (after the completion button or a pairing event) and drops its completion
// when the user closes it.
#include <QtTest>

#include "DeviceAuthorizationMessageWindow.h"
#include "NSDeviceLinkView.h"
#include "NSImageNamed.h"
#include "NSButton.h"
#include "PageTestSupport.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"

namespace {

using Kind = DeviceEvent::Kind;

// The home window as far as the device page needs it.
class Home : public QObject, public DeviceManageDelegate, public NSDeviceLinkViewDelegate {
public:
    // Keeps a reference to the page, so the page must outlive this object. The tests declare the
    // page first, which makes it the later one to be destroyed.
    explicit Home(NSDeviceLinkView& page) : m_page(page) {}
    void AddDevice(const std::shared_ptr<DeviceInfo>& info) override {
        added.push_back(info);
        m_page.SetDeviceInfo(info);
    }
    // The record is not looked at, because the page shows one phone at a time and is simply
    // emptied.
    void RemoveDevice(const std::shared_ptr<DeviceInfo>& info) override { m_page.RemoveDevice(); }
    void DeviceBackUpStartEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) override {
        started.emplace_back(info, selection);
    }
    std::vector<std::shared_ptr<DeviceInfo>> added;
    std::vector<std::pair<std::shared_ptr<DeviceInfo>, SelectionArray>> started;

private:
    NSDeviceLinkView& m_page;
};

// Returns the number of the one visible frame, 0 when none shows and -1 when several do. With
// frames 2 and 3 showing, the value goes from 2 to -1, and a further visible frame keeps it at -1.
// It asks isHidden() because isVisible() would be false for widgets whose window has not been
// shown.
int VisibleFrame(NSDeviceLinkView& page) {
    int visible = 0;
    for (int frame = 1; frame <= 4; ++frame)
        if (!page.USBImage(frame)->isHidden()) visible = visible ? -1 : frame;  // -1: more than one
    return visible;
}

}  // namespace

class DevicePagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseScratchSettings(m_scratch); }
    // Runs after each test and each data row. The trust prompt is a shared instance, so without
    // this reset a later row would find the earlier prompt and its wait for a new one would end at
    // once.
    void cleanup() { DeviceAuthorizationMessageWindow::ResetShareInstance(); }

    void pageFollowsThePhonesAndForwardsTheStart();
    void animationShowsOneFrameAtATime_data();
    void animationShowsOneFrameAtATime();
    void trustPromptForAnUntrustedPhone_data();
    void trustPromptForAnUntrustedPhone();
    void trustPromptPicturesForEveryLanguage();
    void trustPromptStepsInReadingOrder();

private:
    QTemporaryDir m_scratch;
};

void DevicePagesTest::pageFollowsThePhonesAndForwardsTheStart() {
    ManagerRig rig;
    NSDeviceLinkView page;
    Home home(page);
    page.setDelegate(&home);
    // Home is a delegate twice: the page reports the start of a backup to it, and the manager
    // reports the phones. Both are needed for the round trip from attach to start.
    DeviceManage::shareInstance().setDelegate(&home);
    page.view()->resize(900, 600);
    page.UpdateLanguage();
    QCOMPARE(page.TabView()->currentIndex(), 0);
    QCOMPARE(page.DeviceLinkText()->text(), Localized("DeviceLink"));

    rig.backend->SetPhone("udid-1", ScriptedPhone("udid-1", "Anna's iPhone"));
    rig.backend->Raise(Kind::Attach, "udid-1");
    // The raised event is handled later by the event loop, so the test has to keep the loop
    // running until the phone arrives.
    QTRY_COMPARE(home.added.size(), size_t(1));
    QCOMPARE(page.TabView()->currentIndex(), 1);
    QCOMPARE(page.pDeviceInfo(), home.added[0]);
    // A new phone starts with all 17 file types chosen, each marked "1".
    QCOMPARE(page.SelectionPage().SelectFileTypeData(), SelectionArray(17, "1"));
    QVERIFY(page.SelectionPage().BackButton()->isHidden());

    page.SelectionPage().TypeBox(0)->click();  // no photos
    page.SelectionPage().StartRecoryButton()->click();
    QCOMPARE(home.started.size(), size_t(1));
    QCOMPARE(home.started[0].first, home.added[0]);
    const std::string kNotChosen = "0";
    SelectionArray expected(17, "1");
    expected[0] = kNotChosen;
    // The click on the first box must change the first entry alone: "0" followed by sixteen times
    // "1". The record passed along must be the one the manager reported.
    QCOMPARE(home.started[0].second, expected);

    rig.backend->Raise(Kind::Detach, "udid-1");
    QTRY_COMPARE(page.TabView()->currentIndex(), 0);
    QVERIFY(!page.pDeviceInfo());
}

// The expected frame is steps modulo 4, plus 1: six steps give 2 + 1 = 3, and four steps come back
// to frame 1.
void DevicePagesTest::animationShowsOneFrameAtATime_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("frame");
    QTest::newRow("loaded") << 0 << 1;
    QTest::newRow("one step") << 1 << 2;
    QTest::newRow("three steps") << 3 << 4;
    QTest::newRow("a whole cycle") << 4 << 1;
    QTest::newRow("past a cycle") << 6 << 3;
}

void DevicePagesTest::animationShowsOneFrameAtATime() {
    QFETCH(int, steps);
    QFETCH(int, frame);
    ManagerRig rig;
    NSDeviceLinkView page;
    // Calling view() loads the page. The row with 0 steps depends on this, as frame 1 must already
    // show before the first step.
    page.view();
    for (int i = 0; i < steps; ++i) page.AnimationPlay();
    QCOMPARE(VisibleFrame(page), frame);
    QCOMPARE(page.Animation(), frame);
}

// The first two answers must both end with the phone added, the third without it, though the phone
// would pass a second check in all three rows.
void DevicePagesTest::trustPromptForAnUntrustedPhone_data() {
    QTest::addColumn<QString>("answer");  // what the user does once the prompt shows
    QTest::addColumn<bool>("added");
    QTest::newRow("completion button") << "complete" << true;
    QTest::newRow("phone reports the pairing") << "paired" << true;
    QTest::newRow("close button") << "close" << false;
}

void DevicePagesTest::trustPromptForAnUntrustedPhone() {
    QFETCH(QString, answer);
    QFETCH(bool, added);
    ManagerRig rig;
    NSDeviceLinkView page;
    page.view();
    Home home(page);
    DeviceManage::shareInstance().setDelegate(&home);
    rig.backend->SetPhone("udid-2", ScriptedPhone("udid-2", "New phone",
                                                  {HandshakeStatus::NotTrusted, HandshakeStatus::Connected}));
    rig.backend->Raise(Kind::Attach, "udid-2");
    // Waits for the instance to exist before asking for it, because shareInstance() creates the
    // prompt when there is none and would hide that the manager's request didn't arrive.
    QTRY_VERIFY(DeviceAuthorizationMessageWindow::HasShareInstance());
    DeviceAuthorizationMessageWindow& prompt = DeviceAuthorizationMessageWindow::shareInstance();
    QTRY_VERIFY(prompt.window()->isVisible());
    QVERIFY(static_cast<bool>(prompt.handlerComplete()));
    QVERIFY(home.added.empty());

    if (answer == "complete") prompt.CompleteButton()->click();
    if (answer == "paired") rig.backend->Raise(Kind::Paired, "udid-2");
    if (answer == "close") prompt.CloesButtonEvent();
    QTRY_VERIFY(!prompt.window()->isVisible());
    // After the completion button or the close button the handler must be gone. For a pairing
    // event the test accepts either state.
    QVERIFY(!prompt.handlerComplete() || answer == "paired");
    // Gives late work a few passes to run, so that in the close row the missing phone is a real
    // result and not just one that came too early.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCOMPARE(home.added.size(), size_t(added ? 1 : 0));
    QCOMPARE(page.TabView()->currentIndex(), added ? 1 : 0);
    // Two connections are the attach and the recheck. Closing the prompt leaves it at one, which
    // shows that no recheck took place.
    QCOMPARE(rig.backend->ConnectCount("udid-2"), added ? 2 : 1);
}

void DevicePagesTest::trustPromptPicturesForEveryLanguage() {
    // Codes may share a suffix, as 2 and 12 do. Code 0 and the out-of-range 99 both give "_GB",
    // while code 1 gives no suffix at all.
    const struct {
        qint64 code;
        const char* suffix;
    } rows[] = {{1, ""}, {2, "_HK"}, {12, "_HK"}, {7, "_EG"}, {17, "_HE"}, {23, "_TR"}, {0, "_GB"}, {99, "_GB"}};
    for (const auto& row : rows)
        QCOMPARE(DeviceAuthorizationMessageWindow::ImageSuffixForLanguage(row.code), QString::fromLatin1(row.suffix));
    // Tries the codes from 0 to 23 and loads both pictures, so a suffix without a matching image
    // resource fails here with the name of the picture.
    for (qint64 code = 0; code <= 23; ++code) {
        const QString suffix = DeviceAuthorizationMessageWindow::ImageSuffixForLanguage(code);
        QVERIFY2(!NSImageNamed("trust_pc" + suffix).isNull(), qPrintable("trust_pc" + suffix));
        QVERIFY2(!NSImageNamed("trust2_pc" + suffix).isNull(), qPrintable("trust2_pc" + suffix));
    }
}

// A reader meets step 1 first: at the left for left to right, at the right for right to left,
// with title, picture and explanation in one column; a switch of language while the prompt is
// loaded moves the steps.
void DevicePagesTest::trustPromptStepsInReadingOrder() {
    DeviceAuthorizationMessageWindow& prompt = DeviceAuthorizationMessageWindow::shareInstance();
    prompt.Show();
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        prompt.UpdateLanguage();
        const QByteArray where = c.Name();
        // Indexed by step, then by part: title, picture, explanation. The loop compares the two
        // steps part by part.
        const QWidget* steps[2][3] = {{prompt.Step1Title(), prompt.Step1Image(), prompt.Step1SubTitle()},
                                      {prompt.Step2Title(), prompt.Step2Image(), prompt.Step2SubTitle()}};
        // Geometry is relative to the parent widget, so the margins are measured against the
        // parent's width. At a width of 600, for example, the outer edges must lie beyond 20 on
        // the left and before 580 on the right.
        const int width = prompt.Step1Title()->parentWidget()->width();
        for (int part = 0; part < 3; ++part) {
            const QRect first = steps[0][part]->geometry();
            const QRect second = steps[1][part]->geometry();
            QVERIFY2(!first.intersects(second), where);
            QVERIFY2(c.rightToLeft ? first.left() > second.right() : first.right() < second.left(), where);
            // Each column keeps the window's margin on its outer side.
            QVERIFY2(c.rightToLeft ? first.right() < width - 20 && second.left() > 20
                                   : first.left() > 20 && second.right() < width - 20, where);
        }
        const Qt::Alignment side = c.rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // Tests the bit instead of the whole value, because an alignment can carry a vertical flag
        // as well.
        QVERIFY2(prompt.Step1Title()->alignment() & side, where);
        QVERIFY2(prompt.Step2SubTitle()->alignment() & side, where);
    }
    // The language is shared by the whole process and cleanup() resets just the prompt, so it is
    // set back to English here for whatever runs next.
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

RECORY_QTEST_MAIN(DevicePagesTest)
#include "DevicePages_test.moc"
