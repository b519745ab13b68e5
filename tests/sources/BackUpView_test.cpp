// The progress page: a fixture backup analysed by the real engine half through DeviceManage up
// to the hand-over to the home window; an encrypted backup refused before any analysis; the
// outcomes of a backup; the fill of the bar in both directions and progress written from
// another thread.
#include <QtTest>
#include <thread>

#include "Appearance.h"
#include "BackupBuilder.h"
#include "NSBackUpView.h"
#include "PaintedContrast.h"
#include "PageTestSupport.h"
#include "QtTestMain.h"
#include "UnflippedFrame.h"

namespace {

// Exercises the backup page against real fixture folders, with a Home object recording what the
// page hands on. A backup either ends in Home as a finished record with its selection, or raises
// an alert and counts as a failure. The remaining tests set progress directly and check the
// geometry of the bar, a call from a second thread and the painted colours. Language and
// appearance are shared by the whole program, so tests that change them rely on a reset
// afterwards.
class Home : public QObject, public NSBackUpViewDelegate {
public:
    void BackUpFinishEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) override {
        finished.emplace_back(info, selection);
    }
    void BackUpFailure() override { ++failures; }
    std::vector<std::pair<std::shared_ptr<DeviceInfo>, SelectionArray>> finished;
    int failures = 0;
};

// A listed backup written by the fixture builder and read as the backup list reads it.
std::shared_ptr<DeviceInfo> FixtureBackup(const QTemporaryDir& dir, bool encrypted) {
    // The message store holds plain text and the picture is little more than a JPEG start. The
    // readable row still expects success, so only the manifest has to be sound for the analysis to
    // finish.
    BackupBuilder builder;
    builder.SetDevice({.sProductVersion = "12.4", .bEncrypted = encrypted});
    builder.AddFile("HomeDomain", "Library/SMS/sms.db", "not really a database");
    builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "\xff\xd8\xff\xe0 picture");
    const FixtureResult written = builder.WriteManifestDbBackup(dir.path().toStdString());
    // Without a fixture the tests have nothing to work on, so the whole program is ended with the
    // builder's message.
    if (!written.ok) qFatal("fixture: %s", written.error.c_str());
    auto info = std::make_shared<DeviceInfo>();
    info->SaveDeviceInfo("Test Phone", "fixture", "SN", "iPhone9,1", "", "12.4");
    // Fills in the record from the folder, including the two flags that the first test checks. The
    // record keeps using files in that folder, so the caller's temporary directory has to outlive
    // the analysis.
    info->AnalysisBackup(dir.path().toStdString());
    return info;
}

// Seventeen entries with only the first switched on. Such an uneven choice shows that the page
// passes on the selection it was given and not a default one.
SelectionArray Chosen() {
    SelectionArray selection(17, "0");
    selection[0] = std::string(1, '1');
    return selection;
}

}  // namespace

class BackUpViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseScratchSettings(m_scratch); }
    // Runs after each data row, also when a check ended the row early. An open alert could
    // otherwise be mistaken for one of the next row, and the right-to-left rows leave their
    // language set.
    void cleanup() {
        for (QMessageBox* box : ShownAlerts()) box->close();
        NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    }

    void analysisOfABackupReachesTheHomeWindow_data();
    void analysisOfABackupReachesTheHomeWindow();
    void endOfTheBackup_data();
    void endOfTheBackup();
    void fillFollowsTheProgress_data();
    void fillFollowsTheProgress();
    void progressFromAnotherThread();
    void panelAndTrackFollowTheAppearance();

private:
    QTemporaryDir m_scratch;
};

void BackUpViewTest::analysisOfABackupReachesTheHomeWindow_data() {
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("damaged");  // the manifest is not a database
    QTest::newRow("readable backup") << false << false;
    QTest::newRow("encrypted backup") << true << false;
    QTest::newRow("damaged manifest") << false << true;
}

void BackUpViewTest::analysisOfABackupReachesTheHomeWindow() {
    QFETCH(bool, encrypted);
    QFETCH(bool, damaged);
    ManagerRig rig;
    QTemporaryDir dir;
    const std::shared_ptr<DeviceInfo> backup = FixtureBackup(dir, encrypted);
    QVERIFY(backup->isAnalysisBackup);
    QCOMPARE(backup->isEncryptedBackUp, encrypted);
    if (damaged) {
        // The manifest is overwritten only after FixtureBackup has read the folder. The record
        // therefore still looks usable, and the damage is met during the analysis, not before it.
        QFile manifest(dir.filePath("Manifest.db"));
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manifest.write("this is not a database file, only text");
    }
    Home home;
    NSBackUpView page;
    page.setDelegate(&home);
    page.view()->resize(900, 600);
    page.view()->show();
    // The page has to be registered as the manager's backup delegate, or progress and finish
    // messages would not reach it.
    QCOMPARE(DeviceManage::shareInstance().backUpdelegate(), static_cast<BackUpDelegate*>(&page));

    QString failureText;
    // Prepared before the analysis starts, because the alert has to be answered while the test is
    // already waiting for the outcome.
    if (damaged) PressWhenShown(Localized("ok"), &failureText);
    page.StartAnalyze(backup, Chosen());
    QCOMPARE(page.ProgressType(), 1);
    QCOMPARE(page.ProgressTitle()->text(), Localized("TitleAnalysing"));
    if (encrypted) {
        // Refused at once: the sheet, the failure, and no analysis behind it.
        QCOMPARE(home.failures, 1);
        QCOMPARE(TakeShownAlert(), Localized("IsEncryptedTitle"));
        // Gives queued work a few rounds to run, so an analysis started in spite of the refusal
        // would have a chance to show itself.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QVERIFY(home.finished.empty());
        return;
    }
    // Waits for either outcome, so an unexpected failure ends the wait at once and is reported by
    // the exact checks below.
    QTRY_VERIFY(home.finished.size() + size_t(home.failures) > 0);
    if (damaged) {
        QCOMPARE(home.failures, 1);
        QCOMPARE(failureText, Localized("数据解析失败"));
        QVERIFY(home.finished.empty());
        return;
    }
    QCOMPARE(home.failures, 0);
    QCOMPARE(home.finished.size(), size_t(1));
    QCOMPARE(home.finished[0].first, backup);
    QCOMPARE(home.finished[0].second, Chosen());
    QVERIFY(page.nProgress() >= 0 && page.nProgress() <= 100);
}

void BackUpViewTest::endOfTheBackup_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("alertKey");  // empty: the analysis starts
    QTest::newRow("tool failed") << "BackUpFailureTitle" << false << "BackUpFailureTitle";
    QTest::newRow("encrypted backup") << "" << true << "IsEncryptedTitle";
    QTest::newRow("made, on to the analysis") << "" << false << "";
}

void BackUpViewTest::endOfTheBackup() {
    QFETCH(QString, error);
    QFETCH(bool, encrypted);
    QFETCH(QString, alertKey);
    ManagerRig rig;
    Home home;
    NSBackUpView page;
    page.setDelegate(&home);
    page.view()->show();
    QTemporaryDir dir;
    const std::shared_ptr<DeviceInfo> phone = FixtureBackup(dir, encrypted);
    // A first run gives the page its record and selection, as a backup start would.
    page.StartAnalyze(phone, Chosen());
    if (encrypted) QCOMPARE(TakeShownAlert(), Localized("IsEncryptedTitle"));
    else QTRY_COMPARE(home.finished.size(), size_t(1));
    // The first run has already moved the counters: the encrypted row stands at 0 finished and 1
    // failure, the other two at 1 finished and 0 failures. The checks below therefore compare
    // against these values and not against zero.
    const size_t finishedBefore = home.finished.size();
    const int failuresBefore = home.failures;
    page.BackUpProgress(50);

    QString seen;
    if (!error.isEmpty()) PressWhenShown(Localized("ok"), &seen);
    // An empty error text means that the backup was made. Whether it can be analysed then depends
    // on the record, which is how the encrypted row still ends in an alert.
    page.BackUpFinish(error.isEmpty() ? std::string() : Localized(error).toStdString(), phone);
    if (!alertKey.isEmpty()) {
        QTRY_COMPARE(home.failures, failuresBefore + 1);
        // Only the row with a tool error has its alert pressed and its text stored in advance; the
        // encrypted row leaves the text empty, and its sheet is read here.
        if (seen.isEmpty()) seen = TakeShownAlert();
        QCOMPARE(seen, Localized(alertKey));
        QCOMPARE(home.finished.size(), finishedBefore);
        return;
    }
    QTRY_COMPARE(page.ProgressType(), 1);
    QCOMPARE(page.ProgressTitle()->text(), Localized("TitleAnalysing"));
    // The second analysis uses the same record and adds one more hand-over to the one from the
    // first run, so the count goes from 1 to 2.
    QTRY_COMPARE(home.finished.size(), finishedBefore + 1);
    QCOMPARE(home.failures, failuresBefore);
}

void BackUpViewTest::fillFollowsTheProgress_data() {
    QTest::addColumn<qint64>("language");
    QTest::addColumn<int>("progress");
    QTest::newRow("empty") << qint64(0) << 0;
    QTest::newRow("half") << qint64(0) << 50;
    QTest::newRow("full") << qint64(0) << 100;
    // Languages 7 and 17 stand for the right-to-left case; the checks treat any language other
    // than 0 in this table as such.
    QTest::newRow("right to left, a third") << qint64(7) << 33;
    QTest::newRow("right to left, full") << qint64(17) << 100;
}

void BackUpViewTest::fillFollowsTheProgress() {
    QFETCH(qint64, language);
    QFETCH(int, progress);
    NSLanguage::shareInstance().setLanguage(language);
    ManagerRig rig;
    NSBackUpView page;
    page.view()->resize(901, 600);  // a track of 701 points
    page.view()->show();
    page.UpdateLanguage();
    page.setNProgress(progress);
    QCoreApplication::processEvents();
    const NSRect track = UnflippedFrame::Frame(page.ProgressBackgroundView());
    const NSRect fill = UnflippedFrame::Frame(page.ProgressView());
    QCOMPARE(track.width, 701.0);
    // Calculated in float on purpose: QCOMPARE on doubles tolerates far less than float rounding,
    // so the same sum in double could differ for a value such as 33.
    const double width = float(progress) / 100.0f * 701.0f;
    QCOMPARE(fill.width, width);
    // Left to right, the fill starts at the track's left edge. Right to left it grows from the
    // right: at 33 it is about 231.3 wide and starts about 469.7 into the track, and at 100 both
    // directions start at the track's edge.
    QCOMPARE(fill.x, language == 0 ? track.x : track.x + track.width - width);
    // The advice rows stand on the reading side: the picture right of the panel for right to left.
    const NSRect picture = UnflippedFrame::Frame(page.iPhoneIcon());
    const NSRect panel = UnflippedFrame::Frame(page.InfoView());
    QCOMPARE(picture.x > panel.x, language != 0);
}

void BackUpViewTest::progressFromAnotherThread() {
    ManagerRig rig;
    NSBackUpView page;
    page.view()->show();
    std::thread worker([&page] { page.BackUpProgress(70); });
    worker.join();
    // The main thread was blocked in join and has handled no events since, so the value must have
    // been stored by the worker's call itself. The bar is only expected to follow once events run,
    // hence the retrying check below.
    QCOMPARE(page.nProgress(), 70);
    QTRY_VERIFY(UnflippedFrame::Frame(page.ProgressView()).width > 0);
}

// The advice panel and the bar's track: the design's white in the light appearance, dark greys in
// the dark one (also after a switch while the page shows); the advice lines read on the panel at
// 4.5:1 and the bar's fill stands out from its track.
void BackUpViewTest::panelAndTrackFollowTheAppearance() {
    ManagerRig rig;
    NSBackUpView page;
    page.view()->resize(900, 600);
    page.view()->show();
    page.UpdateLanguage();
    // Half full, so that one picture shows both the fill at the left end of the track and the bare
    // track at the right end.
    page.setNProgress(50);
    // Dark comes twice, so the last round checks the way back from light while the page stays on
    // screen.
    for (const QString& name : {Appearance::kDarkAqua, Appearance::kAqua, Appearance::kDarkAqua}) {
        Appearance::shared().SetForcedName(name);
        QCoreApplication::processEvents();
        const QImage picture = page.view()->grab().toImage();
        // Widget positions are mapped into the page first, because the picture was taken of the
        // whole page.
        const auto at = [&](QWidget* w, QPoint p) { return picture.pixelColor(w->mapTo(page.view(), p)); };
        const QColor panel = at(page.InfoView(), QPoint(page.InfoView()->width() - 4, page.InfoView()->height() / 2));
        QWidget* track = page.ProgressBackgroundView();
        const QColor empty = at(track, QPoint(track->width() - 12, track->height() / 2));
        const QColor filled = at(page.ProgressView(), QPoint(12, track->height() / 2));
        const bool dark = name == Appearance::kDarkAqua;
        const QString what = name + " panel " + panel.name() + " track " + empty.name();
        // The light appearance must match white exactly, while the dark one only has to stay below
        // a brightness limit, so the exact grey is left open.
        QVERIFY2(dark ? TextContrast::Luminance(panel) < 0.1 : panel == QColor(Qt::white), qPrintable(what));
        QVERIFY2(dark ? TextContrast::Luminance(empty) < 0.15 : empty == QColor(Qt::white), qPrintable(what));
        QVERIFY2(TextContrast::Ratio(filled, empty) >= 1.5, qPrintable(what + " fill " + filled.name()));
        for (int row = 1; row <= 3; ++row) {
            QLabel* line = page.InfoTitle(row);
            // Measures the text as it was really painted in the picture, against the panel colour
            // sampled above, and not from the colours set on the label.
            const double ratio = PaintedContrast(picture, QRect(line->mapTo(page.view(), QPoint(0, 0)), line->size()), panel);
            QVERIFY2(ratio >= 4.5, qPrintable(what + QStringLiteral(" line %1: %2").arg(row).arg(ratio)));
        }
    }
    // The last round leaves the dark appearance forced in the shared object, so the forced name is
    // cleared again here.
    Appearance::shared().SetForcedName(QString());
}

RECORY_QTEST_MAIN(BackUpViewTest)
#include "BackUpView_test.moc"
