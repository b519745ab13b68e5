// User defaults read booleans, integers and texts the way the design's settings expect, and
// writes from other threads land on the main thread.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "TestWaits.h"

// Checks the boolean, integer and text readings of a stored value, that values come back from the
// settings file, and that a write made on a worker thread is carried out later by the main thread.
// The tests share one store, kept in a temporary folder that lives as long as the test object.
// Each test uses keys of its own, so what one leaves behind does not reach the next.
class NSUserDefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readingsOfStoredValues();
    void readingsSurviveAReopen();
    void writesFromAWorkerLandOnTheMainThread();

private:
    QTemporaryDir m_dir;
};

// Qt Test runs this before the test slots, so their values go to the temporary file and not to a
// user's settings.
void NSUserDefaultsTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    NSUserDefaults::SetStorageFile(m_dir.filePath("defaults.ini"));
}

void NSUserDefaultsTest::readingsOfStoredValues() {
    struct Case {
        // The readings are listed apart because they can disagree: "yes" is true but gives 0 as an
        // integer, "2024/01/02" gives 2024, the digits before the slash, and a number of twenty
        // nines is held at the largest qint64.
        QVariant stored;
        bool asBool;
        qint64 asInteger;
        QString asString;
    };
    const Case cases[] = {
        {QString("YES"), true, 1, "YES"},
        {QString("yes"), true, 0, "yes"},
        {QString("true"), true, 1, "true"},
        {QString("NO"), false, 0, "NO"},
        {QString("false"), false, 0, "false"},
        {QString("0"), false, 0, "0"},
        {QString("  -0007x"), true, -7, "  -0007x"},  // blanks, sign and zeros are skipped
        {QString("+000"), false, 0, "+000"},
        {QString("2024/01/02"), true, 2024, "2024/01/02"},  // a date flag reads as YES
        {QString("abc"), false, 0, "abc"},
        {QString(""), false, 0, ""},
        {QString("10001"), true, 10001, "10001"},
        {QString("99999999999999999999"), true, std::numeric_limits<qint64>::max(), "99999999999999999999"},
        {true, true, 1, "YES"},
        {false, false, 0, "NO"},
        {qint64(42), true, 42, "42"},
    };
    NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        d.setObject("key", c.stored);
        QCOMPARE(d.boolForKey("key"), c.asBool);
        QCOMPARE(d.integerForKey("key"), c.asInteger);
        QCOMPARE(d.stringForKey("key"), c.asString);
    }
    d.removeObjectForKey("key");
    QVERIFY(!d.hasKey("key"));
    QCOMPARE(d.boolForKey("key"), false);
    QCOMPARE(d.stringForKey("key"), QString());
}

void NSUserDefaultsTest::readingsSurviveAReopen() {
    NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
    d.setBool("Guide_Key", true);
    d.setString("Language_Key", "7");
    d.setString("Day", "2024/12/30");
    // Writes the values out before the file is opened again, so the readings below come from the
    // file.
    d.synchronize();
    NSUserDefaults::SetStorageFile(m_dir.filePath("defaults.ini"));  // reopens the file
    QVERIFY(d.boolForKey("Guide_Key"));
    QCOMPARE(d.integerForKey("Language_Key"), 7);
    QCOMPARE(d.stringForKey("Day"), QString("2024/12/30"));
}

void NSUserDefaultsTest::writesFromAWorkerLandOnTheMainThread() {
    NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
    d.removeObjectForKey("FromWorker");
    std::unique_ptr<QThread> worker(QThread::create([&] { d.setBool("FromWorker", true); }));
    worker->start();
    // wait() blocks the main thread without running its event loop, so the posted write cannot
    // have landed by the next check. The timed check after it runs the loop and lets the write
    // through.
    worker->wait();
    QVERIFY(!d.hasKey("FromWorker"));  // posted, not yet written
    QTRY_VERIFY_WITH_TIMEOUT(d.boolForKey("FromWorker"), TestWaits::Ms());
}

RECORY_QTEST_GUILESS_MAIN(NSUserDefaultsTest)
#include "NSUserDefaults_test.moc"
