// Saving from the results page: the entry checks, the order and counting of a save, a stop in
// the middle (also of a copy under way), a second save into the same folder, a write failure and
// copies refused for want of room told at the end, the panel's category line in every language,
// and the final alert's folder and buttons.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "Alert.h"
#include "AlertTestSupport.h"
#include "BackupFileDevice.h"
#include "FakeRecory.h"
#include "FileSizeLimit.h"
#include "FolderTree.h"
#include "FormatText.h"
#include "NSLanguage.h"
#include "NSRecoryView.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "RecoryDataType.h"
#include "RecoryKinds.h"
#include "SaveFileInfoWindow.h"
#include "TestWaits.h"
#include "ViewAlpha.h"

namespace {
constexpr int kWaitMs = TestWaits::Ms();  // a result of the scripted engine, which delivers at once

struct Page {
    FakeScanEngine engine;
    RecoryViewFactory factory = FakeFactory();
    NSRecoryView page{engine, factory};
    std::shared_ptr<ExportProbe> probe = std::make_shared<ExportProbe>();

    explicit Page(const SelectionArray& selection, std::shared_ptr<DeviceInfo> info = std::make_shared<DeviceInfo>()) {
        page.view()->resize(1000, 680);
        for (qint64 kind = 0; kind < 17; ++kind) View(kind)->probe = probe;
        page.StartScan(std::move(info), selection);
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
    void stopDuringACopyEndsItAndLeavesNothing();
    void secondSaveIntoTheSameFolderWritesNewFiles();
    void aFolderOfTheBackupOrTheWorkFolderIsRefused();
    void failingWritesAreReportedAtTheEnd();
    void refusedCopiesHaveALineOfTheirOwn();
    void categoryLineReadsInEveryLanguage();
    void savedAlertShowsTheFolderWholeAndCloses();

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
        QVERIFY(ShowsSentenceAndPath(alerts.front(), FormatText(Localized("RecorySavePath"), {QString()}).trimmed(), out.path()));
        QCOMPARE(alerts.front()->buttons().size(), 2);
        // The line names the category of the last row of the sidebar.
        QCOMPARE(p.page.SaveWindow()->SaveFileNameText()->text(),
                 SaveFileInfoWindow::CategoryLine(Localized(RecoryKinds::LabelKey(13))));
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

// Stop pressed (or the program quit, which presses it) while a photo is being copied: the save
// thread's copy of a 64 GiB sparse file ends at the next chunk, removes what it began, and the
// thread ends. Before, the copy wrote the file out whole (here up to the bound of 256 MiB).
void NSRecoryViewSaveTest::stopDuringACopyEndsItAndLeavesNothing() {
    QTemporaryDir backup, out;
    QFile photo(backup.filePath("IMG_0001.HEIC"));
    QVERIFY(photo.open(QIODevice::WriteOnly) && photo.write(QByteArray(4 << 20, 'p')) > 0 && photo.resize(qint64(64) << 30));
    photo.close();
    const FileSizeLimit bound(qint64(256) << 20);
    QVERIFY(bound.Holds());
    Page p(SelectionOf({0}));
    p.Tick(0, {"IMG_0001.HEIC"}, "Photos");
    p.View(0)->exportCopySource = BackupFileDevice::FromText(photo.fileName(), backup.path());
    p.probe->blockKind = 0;
    p.probe->blockAt = 0;
    QVERIFY(p.page.SaveRecoveryFile(out.path()));
    p.probe->reached.acquire();  // the copy is about to begin
    p.page.StopRecoveryButton();
    p.probe->release.release();
    QTRY_VERIFY_WITH_TIMEOUT(!p.page.isSaving(), kWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(Listing(out.filePath("Photos")), QStringList());
    QVERIFY(p.Alerts().isEmpty());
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

// A folder inside the backup being read or the scan's work folder, however it is reached, is
// refused before anything is written: an alert says so in the user's language and names the
// folder whole, no save starts, and the backup and the work folder stay byte for byte what they
// were. Before, the save wrote its folders and files into the backup.
void NSRecoryViewSaveTest::aFolderOfTheBackupOrTheWorkFolderIsRefused() {
    QTemporaryDir backup, work, elsewhere;
    for (const char* name : {"Manifest.db", "ab/ab5e7c1d92f04a6b8e3d0c7f21a94b6e5d8c3f01"}) {
        QVERIFY(QDir().mkpath(QFileInfo(backup.filePath(name)).path()));
        QFile file(backup.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name) > 0);
    }
    QVERIFY(QDir().mkpath(work.filePath("contacts")));
    QVERIFY(QFile::link(backup.filePath("ab"), elsewhere.filePath("into")));
    auto info = std::make_shared<DeviceInfo>();
    info->BackUpPath = QFile::encodeName(backup.path()).toStdString();
    Page p(SelectionOf({5, 0}), info);
    p.engine.workFolder = QFile::encodeName(work.path()).toStdString();
    p.Tick(5, {"Messages.csv"});
    p.Tick(0, {"IMG_0001.JPG"}, "Photos");
    const auto backupBefore = FolderTree(backup.path()), workBefore = FolderTree(work.path());
    struct Case {
        const char* what;
        QString chosen;
    };
    const Case cases[] = {
        {"the backup folder", backup.path()},
        {"a folder of the backup", backup.filePath("ab")},
        {"a link to a folder of the backup", elsewhere.filePath("into")},
        {"the scan's work folder", work.path()},
        {"a folder of the work folder", work.filePath("contacts")},
    };
    // Each case in English, the first in every language.
    auto refuses = [&](const QString& language, const Case& c) {
        NSLanguage::shareInstance().setLanguage(NSLanguage::CodeForFolder(language));
        Alert::SetLayoutDirection(NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        const QByteArray what = (language + QStringLiteral(": ") + QLatin1String(c.what)).toUtf8();
        QVERIFY2(!p.page.SaveRecoveryFile(c.chosen), what.constData());
        QVERIFY(!p.page.isSaving());
        QVERIFY(p.page.SaveWindow()->isHidden());
        const auto alerts = p.Alerts();
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(ShowsSentenceAndPath(alerts.front(), FormatText(Localized("RecorySaveInBackup"), {QString()}).trimmed(),
                                      c.chosen),
                 what.constData());
        p.CloseAlerts();
    };
    for (const Case& c : cases) {
        refuses(QStringLiteral("en"), c);
        if (QTest::currentTestFailed()) return;
    }
    for (const QString& language : NSLanguage::AllFolders()) {
        refuses(language, cases[0]);
        if (QTest::currentTestFailed()) return;
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    Alert::SetLayoutDirection(Qt::LeftToRight);
    QVERIFY(p.Order().empty());  // no export ran
    QVERIFY(FolderTree(backup.path()) == backupBefore);
    QVERIFY(FolderTree(work.path()) == workBefore);
    // A folder beside them is saved into as ever.
    QVERIFY(QDir().mkpath(elsewhere.filePath("saved")));
    p.SaveAndWait(elsewhere.filePath("saved"));
    QCOMPARE(Listing(elsewhere.filePath("saved")), (QStringList{"Messages.csv", "Photos"}));
    p.CloseAlerts();
}

// Writes that fail are told at the end: the saved-to sentence with the folder, then the failure
// sentence with the first file that failed, which lies inside that folder. Each path stands whole
// on the lines after its sentence, every line of it kept left to right, and every line fits the
// alert, whether the folder is short or long enough to wrap, in either reading direction.
void NSRecoryViewSaveTest::failingWritesAreReportedAtTheEnd() {
    // Each name fits a line of the alert, but the last folder and the file's name together do not.
    const QString longFolder = QStringLiteral("Recovered data of Anna Maria/The backup of the phone from 1 May 2024/"
                                              "Second copy for the family archive on the new computer");
    struct Case {
        const char* what;
        QString folder;  // inside the temporary folder
        QString file;    // what the export writes into it
        QString language;
    };
    const QString longFile = QStringLiteral("Messages with Anna Maria, Peter and the family archive group of 2024.csv");
    const Case cases[] = {
        {"a short folder", "plain-file", "Messages.csv", "en"},
        {"a long folder", longFolder, longFile, "en"},
        {"a long folder, right to left", longFolder, longFile, "ar"},
    };
    for (const Case& c : cases) {
        NSLanguage::shareInstance().setLanguage(NSLanguage::CodeForFolder(c.language));
        Alert::SetLayoutDirection(NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        Page p(SelectionOf({5, 0}));
        QTemporaryDir out;
        // Nothing can be written: a plain file stands where the chosen folder should be.
        const QString notAFolder = out.filePath(c.folder);
        QVERIFY(QDir().mkpath(QFileInfo(notAFolder).path()));
        QFile blocker(notAFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        p.Tick(0, {"a.jpg", "b.jpg", "c.jpg"}, "Photos");
        p.Tick(5, {c.file});
        p.SaveAndWait(notAFolder);
        const auto alerts = p.Alerts();
        QCOMPARE(alerts.size(), 1);
        QMessageBox* box = alerts.front();
        // The temporary folder's name varies, and with it how many lines a path takes.
        const QStringList lines = ShownInformativeText(box).split(u'\n');
        const QStringList marked = InformativeTextWithMarks(box).split(u'\n');
        const QByteArray shown = c.what + QByteArrayLiteral(": ") + lines.join(u'|').toUtf8();
        QCOMPARE(lines[0], FormatText(Localized("RecorySavePath"), {QString()}).trimmed());
        const qsizetype folderLines = LinesOfPath(lines, 1, notAFolder);
        QVERIFY2(folderLines > 0, shown.constData());
        QCOMPARE(lines.value(1 + folderLines), FormatText(Localized("RecoryWriteFailed"), {"4", QString()}).trimmed());
        const qsizetype fileLines = LinesOfPath(lines, 2 + folderLines, QDir(notAFolder).filePath(c.file));
        QVERIFY2(fileLines > 0, shown.constData());
        QCOMPARE(lines.size(), 2 + folderLines + fileLines);
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (i != 1 + folderLines)
                QVERIFY2(marked[i].startsWith(QChar(0x2066)) && marked[i].endsWith(QChar(0x2069)), shown.constData());
        QTRY_VERIFY(box->isVisible());
        const QString misfit = InformativeLinesMisfit(box);
        QVERIFY2(misfit.isEmpty(), qPrintable(c.what + QStringLiteral(": ") + misfit));
        p.CloseAlerts();
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    Alert::SetLayoutDirection(Qt::LeftToRight);
}

// Copies refused because the volume has not the room for their data get their own sentence after
// the failures, with the first such file whole on the lines after it, in every language (either
// reading direction), each sentence on one line of the alert.
void NSRecoryViewSaveTest::refusedCopiesHaveALineOfTheirOwn() {
    const QString folder = QStringLiteral("/home/anna/Recovered data of Anna Maria/The backup of the phone from 1 May 2024");
    SaveRun::Counts unsaved;
    unsaved.failures = 1;
    unsaved.firstFailure = folder + QStringLiteral("/Messages.csv");
    unsaved.refused = 2;
    unsaved.firstRefused = folder + QStringLiteral("/Photos/IMG_0001.HEIC");
    for (const QString& language : NSLanguage::AllFolders()) {
        NSLanguage::shareInstance().setLanguage(NSLanguage::CodeForFolder(language));
        Alert::SetLayoutDirection(NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget window;
        window.resize(900, 600);
        window.show();
        Alert::beginSheetModalForWindow(NSRecoryView::MakeSavedAlert(folder, unsaved), &window, {});
        auto* box = window.findChild<QMessageBox*>();
        QVERIFY(box);
        const QStringList lines = ShownInformativeText(box).split(u'\n');
        const QByteArray shown = (language + QStringLiteral(": ") + lines.join(u'|')).toUtf8();
        const qsizetype folderLines = LinesOfPath(lines, 1, folder);
        const qsizetype failureLines = LinesOfPath(lines, 2 + folderLines, unsaved.firstFailure);
        QVERIFY2(folderLines > 0 && failureLines > 0, shown.constData());
        const qsizetype refusedAt = 2 + folderLines + failureLines;
        QVERIFY2(lines.value(refusedAt) == FormatText(Localized("RecoryNoRoom"), {"2", QString()}).trimmed(), shown.constData());
        const qsizetype refusedLines = LinesOfPath(lines, refusedAt + 1, unsaved.firstRefused);
        QVERIFY2(refusedLines > 0, shown.constData());
        QCOMPARE(lines.size(), refusedAt + 1 + refusedLines);
        QTRY_VERIFY(box->isVisible());
        const QString misfit = InformativeLinesMisfit(box);
        QVERIFY2(misfit.isEmpty(), qPrintable(language + QStringLiteral(": ") + misfit));
        box->done(QMessageBox::Cancel);
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    Alert::SetLayoutDirection(Qt::LeftToRight);
}

// The panel's category line with the label of each category, in each language: the label stands
// in it whole; the line reads as a sentence of its language (no verb that agrees with only some
// labels, no space inside a text written without spaces, no doubled space); it fits the panel;
// and before the first category the start text stands alone.
void NSRecoryViewSaveTest::categoryLineReadsInEveryLanguage() {
    const qint64 before = NSLanguage::shareInstance().Language();
    // Faults once seen, by language: the label made the subject of a singular verb.
    const std::map<QString, QString> kNoAgreement = {{"de", " wird"}};
    const QSet<QString> kWithoutSpaces = {"ja", "zh-Hans", "zh-HK"};
    SaveFileInfoWindow panel;
    panel.show();
    QLabel* line = panel.SaveFileNameText();
    QStringList faults;
    for (const QString& folder : NSLanguage::AllFolders()) {
        NSLanguage::shareInstance().setLanguage(NSLanguage::CodeForFolder(folder));
        panel.UpdateLanguage();
        QCoreApplication::processEvents();
        if (SaveFileInfoWindow::CategoryLine({}) != Localized("StartRecory"))
            faults << folder + ": the start line is " + SaveFileInfoWindow::CategoryLine({});
        for (qint64 kind = 0; kind < RecoryDataType::kKindCount; ++kind) {
            const QString name = Localized(RecoryKinds::LabelKey(kind));
            const QString text = SaveFileInfoWindow::CategoryLine(name);
            const qsizetype at = text.indexOf(name);
            QStringList wrong;
            if (at < 0) wrong << "the label is not in it";
            if (text.contains(QStringLiteral("  "))) wrong << "a doubled space";
            if (kNoAgreement.count(folder) && text.contains(name + kNoAgreement.at(folder))) wrong << "a verb for one thing";
            if (at >= 0 && kWithoutSpaces.contains(folder) &&
                ((at > 0 && text[at - 1].isSpace()) || (at + name.size() < text.size() && text[at + name.size()].isSpace())))
                wrong << "a space beside the label";
            if (line->fontMetrics().horizontalAdvance(text) > line->contentsRect().width()) wrong << "wider than the panel";
            if (!wrong.isEmpty()) faults << folder + ": \"" + text + "\": " + wrong.join(", ");
        }
    }
    NSLanguage::shareInstance().setLanguage(before);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// The final alert names a long folder with spaces in its names whole, on the lines after its
// sentence: wrapped between the folders (each name fits a line), never shortened, broken at a
// space or cut at the label's edge; its buttons open the folder or close the alert.
void NSRecoryViewSaveTest::savedAlertShowsTheFolderWholeAndCloses() {
    Page p(SelectionOf({5}));
    QTemporaryDir out;
    const QString folder = out.filePath("Recovered data of Anna Maria/The backup of the phone from 1 May 2024/"
                                        "Second copy for the family archive");
    QVERIFY(QDir().mkpath(folder));
    p.Tick(5, {"Messages.csv"});
    p.SaveAndWait(folder);
    const auto alerts = p.Alerts();
    QCOMPARE(alerts.size(), 1);
    QMessageBox* box = alerts.front();
    QStringList titles;
    for (QAbstractButton* b : box->buttons()) titles << b->text();
    QCOMPARE(titles, (QStringList{Localized("open"), Localized("关闭")}));

    QVERIFY(ShowsSentenceAndPath(box, FormatText(Localized("RecorySavePath"), {QString()}).trimmed(), folder));
    const QStringList lines = ShownInformativeText(box).split(u'\n');
    QVERIFY2(lines.size() > 2, qPrintable(lines.join(u'|')));  // wider than an alert's line
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) QVERIFY2(lines[i].endsWith(u'/'), qPrintable(lines[i]));
    // Nothing runs past the label's edge, and the label wraps nothing more.
    QTRY_VERIFY(box->isVisible());
    const QString misfit = InformativeLinesMisfit(box);
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
    p.CloseAlerts();
}

RECORY_QTEST_MAIN(NSRecoryViewSaveTest)
#include "NSRecoryViewSave_test.moc"
