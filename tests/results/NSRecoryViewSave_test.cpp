// Saving from the results page: the entry checks, the order and counting of a save, a stop in
// the middle, a second save into the same folder, and a write failure told at the end.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "FakeRecory.h"
#include "FormatText.h"
#include "NSLanguage.h"
#include "NSRecoryView.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "RecoryDataType.h"
#include "ViewAlpha.h"

namespace {
constexpr int kWaitMs = 10000;

struct Page {
    FakeScanEngine engine;
    RecoryViewFactory factory = FakeFactory();
    NSRecoryView page{engine, factory};
    std::shared_ptr<ExportProbe> probe = std::make_shared<ExportProbe>();

    explicit Page(const SelectionArray& selection) {
        page.view()->resize(1000, 680);
        for (qint64 kind = 0; kind < 17; ++kind) View(kind)->probe = probe;
        page.StartScan(std::make_shared<DeviceInfo>(), selection);
        QTRY_VERIFY_WITH_TIMEOUT(page.ProgressBar()->isHidden(), kWaitMs);
    }
    FakeCategoryView* View(qint64 kind) const { return static_cast<FakeCategoryView*>(page.CategoryView(kind)); }
    void Tick(qint64 kind, QStringList names, QString subfolder = {}) {
        View(kind)->selected = true;
        View(kind)->exportNames = std::move(names);
        View(kind)->exportSubfolder = std::move(subfolder);
    }
    // The visible alert boxes on the page's window.
    QList<QMessageBox*> Alerts() {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : page.view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible()) shown.push_back(box);
        return shown;
    }
    void CloseAlerts() {
        for (QMessageBox* box : Alerts()) box->done(QMessageBox::Cancel);
        QCoreApplication::processEvents();
    }
    std::vector<qint64> Order() {
        std::lock_guard lock(probe->mutex);
        return probe->order;
    }
    void SaveAndWait(const QString& folder) {
        QVERIFY(page.SaveRecoveryFile(folder));
        QTRY_VERIFY_WITH_TIMEOUT(!page.isSaving(), kWaitMs);
        QCoreApplication::processEvents();  // the last progress and the final step
    }
};

QStringList Listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
}  // namespace

class NSRecoryViewSaveTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { NSUserDefaults::SetStorageFile(m_settings.filePath("defaults.ini")); }
    void nothingTickedShowsNoSelectFile();
    void recoverIsIgnoredWhileTheScanRuns();
    void saveRunsInSidebarOrderAndCountsTickedViews();
    void stopDuringASaveEndsBeforeTheNextItem();
    void secondSaveIntoTheSameFolderWritesNewFiles();
    void failingWritesAreReportedAtTheEnd();

private:
    QTemporaryDir m_settings;
};

void NSRecoryViewSaveTest::nothingTickedShowsNoSelectFile() {
    Page p(SelectionOf({5, 0}));
    p.page.RecroyAllDataEvent();
    const auto alerts = p.Alerts();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.front()->informativeText(), Localized("NoSelectFile"));
    QVERIFY(!p.page.FolderPanel());
    QVERIFY(!p.page.isSaving());
    QVERIFY(p.page.SaveWindow()->isHidden());
    p.CloseAlerts();
}

void NSRecoryViewSaveTest::recoverIsIgnoredWhileTheScanRuns() {
    FakeScanEngine engine;
    engine.script = [](FakeScanEngine& e) { e.Hold(); };
    RecoryViewFactory factory = FakeFactory();
    NSRecoryView page(engine, factory);
    page.StartScan(std::make_shared<DeviceInfo>(), SelectionOf({0}));
    page.RecroyAllDataEvent();
    QVERIFY(page.view()->window()->findChildren<QMessageBox*>().isEmpty());
    QVERIFY(!page.FolderPanel());
    engine.ReleaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(page.ProgressBar()->isHidden(), kWaitMs);
}

void NSRecoryViewSaveTest::saveRunsInSidebarOrderAndCountsTickedViews() {
    struct Case {
        const char* what;
        std::vector<qint64> ticked;
        std::vector<qint64> order;
    };
    const Case cases[] = {
        {"only photos ticked", {0}, {0}},
        {"photos and messages: messages first", {0, 5}, {5, 0}},
        {"WeChat chats, photos, calls", {13, 0, 6}, {6, 0, 13}},
    };
    for (const Case& c : cases) {
        Page p(SelectionOf({5, 6, 0, 13}));
        QTemporaryDir out;
        for (qint64 kind : c.ticked) p.Tick(kind, {QString("%1-a.txt").arg(kind), QString("%1-b.txt").arg(kind)});
        p.SaveAndWait(out.path());
        QVERIFY2(p.Order() == c.order, c.what);
        const QString n = QString::number(c.ticked.size());
        QCOMPARE(p.page.SaveWindow()->FileNumShow()->text(), FormatText(Localized("InRecovering"), {n, n}));
        QCOMPARE(p.page.SaveFileProgressNum(), int(c.ticked.size()));
        QCOMPARE(Listing(out.path()).size(), qsizetype(c.ticked.size() * 2));
        // The last category's own progress drives the bar: item 1 of 2.
        QCOMPARE(p.page.SaveWindow()->SaveFileProgress()->maximum(), 2);
        QCOMPARE(p.page.SaveWindow()->SaveFileProgress()->value(), 1);
        const auto alerts = p.Alerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.front()->informativeText(), FormatText(Localized("RecorySavePath"), {out.path()}));
        QCOMPARE(alerts.front()->buttons().size(), 2);
        QVERIFY(p.page.SaveWindow()->isHidden());
        QVERIFY(p.page.BackHomeButton()->isEnabled());
        QCOMPARE(AlphaValue(p.page.RecoryAllButton()), 1.0);
        QVERIFY(p.page.RecoryTypeList()->isEnabled());
        p.CloseAlerts();
    }
}

void NSRecoryViewSaveTest::stopDuringASaveEndsBeforeTheNextItem() {
    Page p(SelectionOf({0, 1}));
    QTemporaryDir out;
    p.Tick(0, {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"});
    p.Tick(1, {"1.mov"});
    p.probe->blockKind = 0;
    p.probe->blockAt = 2;
    QVERIFY(p.page.SaveRecoveryFile(out.path()));
    p.probe->reached.acquire();  // the photo export waits before its third file
    // While it runs, selection, search, filter and sidebar are locked; a second save is refused.
    QVERIFY(!p.page.RecoryTypeList()->isEnabled());
    QVERIFY(!p.page.DeviceNameButton()->isEnabled());
    QVERIFY(!p.page.SearchKeyField()->isEnabled());
    QVERIFY(!p.page.BackHomeButton()->isEnabled());
    QVERIFY(!p.page.SaveRecoveryFile(out.path()));
    p.page.RecroyAllDataEvent();
    QVERIFY(!p.page.FolderPanel());

    p.page.StopRecoveryButton();
    QVERIFY(p.page.SaveWindow()->isHidden());
    QVERIFY(p.page.BackHomeButton()->isEnabled());
    QVERIFY(!p.page.SaveWindow()->StopSaveFileButton()->isEnabled());
    p.probe->release.release();
    QTRY_VERIFY_WITH_TIMEOUT(!p.page.isSaving(), kWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(Listing(out.path()), (QStringList{"1.jpg", "2.jpg"}));
    QCOMPARE(p.Order(), (std::vector<qint64>{0}));  // no later category
    QVERIFY(p.Alerts().isEmpty());                   // no final alert after a stop
    QTRY_VERIFY_WITH_TIMEOUT(p.page.RecoryTypeList()->isEnabled(), kWaitMs);
}

void NSRecoryViewSaveTest::secondSaveIntoTheSameFolderWritesNewFiles() {
    Page p(SelectionOf({5, 0}));
    QTemporaryDir out;
    p.Tick(5, {"Messages.csv"});
    p.Tick(0, {"IMG_0001.JPG"}, "Photos");
    p.SaveAndWait(out.path());
    p.CloseAlerts();
    QFile first(out.filePath("Messages.csv"));
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    p.SaveAndWait(out.path());
    QCOMPARE(p.page.SaveWindow()->SaveFileProgress()->minimum(), 0);
    p.CloseAlerts();
    QCOMPARE(Listing(out.path()), (QStringList{"Messages (2).csv", "Messages.csv", "Photos", "Photos (2)"}));
    QCOMPARE(Listing(out.filePath("Photos (2)")), QStringList{"IMG_0001.JPG"});
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), before);  // never appended to
}

void NSRecoryViewSaveTest::failingWritesAreReportedAtTheEnd() {
    Page p(SelectionOf({5, 0}));
    QTemporaryDir out;
    // The photo folder cannot be made: a plain file stands where the chosen folder should be.
    const QString notAFolder = out.filePath("plain-file");
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    p.Tick(0, {"a.jpg", "b.jpg", "c.jpg"}, "Photos");
    p.Tick(5, {"Messages.csv"});
    p.SaveAndWait(notAFolder);
    const auto alerts = p.Alerts();
    QCOMPARE(alerts.size(), 1);
    const QString text = alerts.front()->informativeText();
    QVERIFY2(text.startsWith(FormatText(Localized("RecorySavePath"), {notAFolder})), qPrintable(text));
    const QString failed = FormatText(Localized("RecoryWriteFailed"), {"4", QDir(notAFolder).filePath("Messages.csv")});
    QVERIFY2(text.endsWith(failed), qPrintable(text));
    p.CloseAlerts();
}

RECORY_QTEST_MAIN(NSRecoryViewSaveTest)
#include "NSRecoryViewSave_test.moc"
