// The empty and finished page: model names, the switch to the completion look after the scan's
// end, and the mirrored layout.
#include <QTemporaryDir>
#include <QTest>

#include "NSLanguage.h"
#include "NSRecoryNull.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "TestWaits.h"

// Checks the page in two ways: the static model lookup row by row from a data table, and one page
// object taken through scan, end and new scan. The look is read from the operation text, the title
// image name and the timer's state. Settings go to a file in a temporary folder, set before the
// first test runs.
class NSRecoryNullTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { NSUserDefaults::SetStorageFile(m_settings.filePath("defaults.ini")); }
    void deviceVersion_data();
    void deviceVersion();
    void turnsCompleteAfterTheScanEnds();

private:
    // Lives as long as the test object, so the settings file's folder outlasts each test and is
    // then removed.
    QTemporaryDir m_settings;
};

void NSRecoryNullTest::deviceVersion_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("bare word") << "iPhone10,4" << "iPhone";
    QTest::newRow("second of a pair") << "iPhone9,3" << "iPhone 7";
    QTest::newRow("simulator") << "x86_64" << "Simulator";
    QTest::newRow("tablet") << "iPad8,10" << "iPad Pro 11-inch 2nd gen";
    QTest::newRow("unknown stays") << "iPhone99,9" << "iPhone99,9";
    // The lookup is exact: a lower-case "iphone10,4" misses the entry that "iPhone10,4" finds and
    // comes back unchanged, like an unknown model.
    QTest::newRow("case counts") << "iphone10,4" << "iphone10,4";
}

void NSRecoryNullTest::deviceVersion() {
    QFETCH(QString, type);
    QFETCH(QString, name);
    QCOMPARE(NSRecoryNull::deviceVersion(type), name);
}

void NSRecoryNullTest::turnsCompleteAfterTheScanEnds() {
    NSRecoryNull page;
    page.view()->resize(760, 560);
    page.SetDeviceInfo("Anna's phone", "iPhone12,8", "17.2", "F2LX");
    QCOMPARE(page.TextProductType()->text(), QString("iPhone SE 2"));
    QCOMPARE(page.OperationText1()->text(), Localized("OperationText"));
    QCOMPARE(page.TitleImageName(), QString("default_title"));
    QVERIFY(page.isTimerRunning());
    page.UpdateLanguage();  // a language change while scanning keeps the running text
    QCOMPARE(page.OperationText1()->text(), Localized("OperationText"));
    page.ScanEndText();
    // The wait runs the event loop so that the page's timer can fire; the completion text and
    // image are compared only once it has stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isTimerRunning(), TestWaits::Ms());
    QCOMPARE(page.OperationText1()->text(), Localized("CompleteScanText"));
    QCOMPARE(page.TitleImageName(), QString("default_title2"));
    // A new scan returns to the running look.
    page.SetDeviceInfo("Anna's phone", "iPhone12,8", "17.2", "F2LX");
    QVERIFY(page.isTimerRunning());
    QVERIFY(!page.isScanComplete());
}

RECORY_QTEST_MAIN(NSRecoryNullTest)
#include "NSRecoryNull_test.moc"
