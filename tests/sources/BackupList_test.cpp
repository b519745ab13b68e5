// The backup list over a scratch data location: the fixture backups of the folder of backups in
// listing order (Info.plist or the "Lockdown" of Manifest.plist, others left out), read off the
// interface thread with stale replies dropped, the select button and the selection page in
// between, a folder chosen by hand (usable, encrypted, not a backup), and the folder access
// window when the folder of backups cannot be read.
#include <QDir>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QAbstractItemModelTester>
#include <QThread>
#include <QtTest>

#include "BackupBuilder.h"
#include "BackupListReader.h"
#include "BplistGraphWriter.h"
#include "EngineLog.h"
#include "NSButton.h"
#include "NSiTunesView.h"
#include "PageTestSupport.h"
#include "PropertyList.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"
#include "TestWaits.h"
#include "WideLists.h"

#include <algorithm>

namespace {

class Home : public QObject, public NSiTunesViewDelegate {
public:
    void iTunesStartScanEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) override {
        started.emplace_back(info, selection);
    }
    std::vector<std::pair<std::shared_ptr<DeviceInfo>, SelectionArray>> started;
};

// Says the folder of backups cannot be read until granted.
class LockedFolder : public BackupFolderAccess {
public:
    Listing List(const QString&, QStringList& entries) const override {
        entries.clear();
        return granted ? Listing::Listed : Listing::NoPermission;
    }
    bool IsGranted(const QString&) const override { return granted; }
    void Request(const QString&) const override { ++requests; }
    bool granted = false;
    mutable int requests = 0;
};

void WriteFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

QString Plist(const QString& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

QString Entry(const QString& key, const QString& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

QString LockdownManifest(const QString& name, const QString& serial, bool encrypted) {
    return Plist("<key>IsEncrypted</key><" + QString(encrypted ? "true" : "false") + "/>" +
                 "<key>Lockdown</key><dict>" + Entry("DeviceName", name) + Entry("UniqueDeviceID", "UDID-" + name) +
                 Entry("SerialNumber", serial) + Entry("ProductType", "iPhone10,3") + Entry("ProductVersion", "12.4") +
                 "</dict><key>Date</key><date>2023-11-20T18:40:00Z</date>");
}

// Engine log lines, each with whether the main thread wrote it.
struct LogCapture {
    LogCapture()
        : previous(SetEngineLogSink([this](std::string_view l) {
              lines.emplace_back(QString::fromUtf8(l.data(), qsizetype(l.size())), QThread::currentThread() == qApp->thread());
          })) {}
    ~LogCapture() { SetEngineLogSink(previous); }
    int Count(const QString& part) const {
        return int(std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first.contains(part); }));
    }
    std::vector<std::pair<QString, bool>> lines;
    EngineLogSink previous;
};

// XDG_DATA_HOME points to another data location while it lives.
class OtherDataLocation {
public:
    OtherDataLocation() : m_previous(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", m_dir.path().toUtf8()); }
    ~OtherDataLocation() { qputenv("XDG_DATA_HOME", m_previous); }
    QString Backups() const { return BackupListReader::SystemBackupFolder(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

QStringList ListedIdentifiers(const NSiTunesView& page) {
    QStringList listed;
    for (const auto& info : page.BackUpListArrar()) listed << QString::fromStdString(info->getIdentifyNumber());
    return listed;
}

}  // namespace

class BackupListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        UseScratchSettings(m_scratch);
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        m_backups = BackupListReader::SystemBackupFolder();
        QCOMPARE(m_backups, m_data.path() + "/MobileSync/Backup");
        // Two backups as a phone leaves them; the second has lost its Info.plist, so its Manifest.plist
        // names it.
        BackupBuilder anna;
        anna.SetDevice({.sProductVersion = "16.4", .sDeviceName = "Anna", .sSerialNumber = "SER-A"});
        const FixtureResult first = anna.WriteManifestDbBackup((m_backups + "/aaaa-info").toStdString());
        QVERIFY2(first.ok, first.error.c_str());
        BackupBuilder ben;
        ben.SetDevice({.sProductVersion = "12.4", .sDeviceName = "Ben", .sSerialNumber = "SER-B"});
        const FixtureResult second = ben.WriteManifestDbBackup((m_backups + "/bbbb-lockdown").toStdString());
        QVERIFY2(second.ok, second.error.c_str());
        QVERIFY(QFile::remove(m_backups + "/bbbb-lockdown/Info.plist"));
        WriteFile(m_backups + "/cccc-no-lockdown/Manifest.plist", Plist(Entry("Version", "10.0")));
        QDir().mkpath(m_backups + "/dddd-empty");
        WriteFile(m_backups + "/stray-file.txt", "not a backup");
    }
    void cleanup() {
        for (QMessageBox* box : ShownAlerts()) box->close();
    }

    void listsTheBackupsInListingOrder();
    void listIsReadOffTheInterfaceThread();
    void listRefusesAnInfoPlistThatSpellsOutTooMuch();
    void wideInfoPlistIsWalkedOnceAndACancelEndsTheWalk();
    void staleRepliesAreDropped();
    void selectThenStartHandsTheBackupOver();
    void folderChosenByHand_data();
    void folderChosenByHand();
    void unreadableFolderShowsTheAccessWindow_data();
    void unreadableFolderShowsTheAccessWindow();
    void columnsShareTheExcessWidth();
    void tableReadsInTheLanguagesDirection();
    void listsAreReadOnlyInsideTheBackup();

private:
    QTemporaryDir m_scratch;
    QTemporaryDir m_data;
    QString m_backups;
};

void BackupListTest::listsTheBackupsInListingOrder() {
    ManagerRig rig;
    NSiTunesView page;
    QAbstractItemModelTester tester(&page.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    page.LoadiTunesData();
    QTRY_VERIFY(!page.IsLoading());
    // The listing's own order, with the entries that are not backups left out.
    QStringList expected;
    for (const QString& name : QDir(m_backups).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (name == "aaaa-info" || name == "bbbb-lockdown") expected << name;
    QCOMPARE(ListedIdentifiers(page), expected);
    for (int row = 0; row < 2; ++row) {
        const auto& info = page.BackUpListArrar()[size_t(row)];
        const bool anna = info->getIdentifyNumber() == "aaaa-info";
        QCOMPARE(page.Model().index(row, BackupListModel::Name).data().toString(), anna ? "Anna" : "Ben");
        QCOMPARE(page.Model().index(row, BackupListModel::Serial).data().toString(), anna ? "SER-A" : "SER-B");
        QVERIFY(!page.Model().index(row, BackupListModel::Date).data().toString().isEmpty());
        QCOMPARE(QString::fromStdString(info->BackUpVersion), anna ? "16.4" : "12.4");
        QVERIFY(info->getDeviceHandle().empty());
        QCOMPARE(page.SelectCell(row)->pDeviceInfo(), info);
        QCOMPARE(page.SelectCell(row)->SelectBt()->text(), Localized("iTunesSelectBt"));
    }
    QCOMPARE(page.Model().headerData(BackupListModel::Date, Qt::Horizontal, Qt::DisplayRole).toString(),
             Localized("iTunesUpdateTimeCell"));
    QVERIFY(!page.PermissionsWindow());
}

// The page is back at once, its list empty: the backups' lists are read on a thread of the
// loader's, and each row arrives as a finished record.
void BackupListTest::listIsReadOffTheInterfaceThread() {
    ManagerRig rig;
    NSiTunesView page;
    LogCapture log;
    page.LoadiTunesData();
    QVERIFY(page.IsLoading());
    QCOMPARE(page.Model().rowCount(), 0);
    QTRY_VERIFY(!page.IsLoading());
    QCOMPARE(page.Model().rowCount(), 2);
    int read = 0;  // "添加设备" is logged as each backup's record is made from its lists
    for (const auto& [line, onMainThread] : log.lines) {
        if (!line.contains(QStringLiteral("添加设备"))) continue;
        ++read;
        QVERIFY2(!onMainThread, qPrintable(line));
    }
    QVERIFY(read >= 2);
}

// An Info.plist of some kilobytes whose references spell out one large text thousands of times
// is refused unread: the backup is listed by its Manifest.plist.
void BackupListTest::listRefusesAnInfoPlistThatSpellsOutTooMuch() {
    ManagerRig rig;
    OtherDataLocation data;
    BackupBuilder eve;
    eve.SetDevice({.sProductVersion = "15.1", .sDeviceName = "Eve", .sSerialNumber = "SER-E"});
    const FixtureResult written = eve.WriteManifestDbBackup((data.Backups() + "/eeee-shared").toStdString());
    QVERIFY2(written.ok, written.error.c_str());
    const auto shared = BplistGraphWriter::SharedText({{"Device Name", "Mallory"}}, 2000, 64 << 10);
    QFile info(data.Backups() + "/eeee-shared/Info.plist");
    QVERIFY(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(info.write(reinterpret_cast<const char*>(shared.data()), qint64(shared.size())), qint64(shared.size()));
    info.close();
    LogCapture log;
    NSiTunesView page;
    page.LoadiTunesData();
    QTRY_VERIFY(!page.IsLoading());
    QCOMPARE(page.Model().rowCount(), 1);
    QCOMPARE(page.Model().index(0, BackupListModel::Name).data().toString(), QStringLiteral("Eve"));
    QCOMPARE(log.Count(QStringLiteral("Info.plist is refused: more than 67108864 bytes of text and data spelled out (rule 13)")), 1);
}

// A binary Info.plist of 300,000 array entries (some hundred kilobytes) is walked once: the
// backup is listed well within the watch (before, each entry was found by a walk from the
// array's start: minutes on the loader's thread, which closing the list waited for). A cancel
// request asked during the walk ends the read: the folder gives nothing.
void BackupListTest::wideInfoPlistIsWalkedOnceAndACancelEndsTheWalk() {
    ManagerRig rig;
    OtherDataLocation data;
    BackupBuilder wendy;
    wendy.SetDevice({.sProductVersion = "15.1", .sDeviceName = "Wendy", .sSerialNumber = "SER-W"});
    const QString folder = data.Backups() + "/wwww-wide";
    const FixtureResult written = wendy.WriteManifestDbBackup(folder.toStdString());
    QVERIFY2(written.ok, written.error.c_str());
    const auto wide = WideDictionary({{"Device Name", "Wendy"}, {"Serial Number", "SER-W"}, {"Product Version", "15.1"}},
                                     300'000);
    QFile info(folder + "/Info.plist");
    QVERIFY(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(info.write(reinterpret_cast<const char*>(wide.data()), qint64(wide.size())), qint64(wide.size()));
    info.close();
    {
        NSiTunesView page;
        page.LoadiTunesData();
        QTRY_VERIFY_WITH_TIMEOUT(!page.IsLoading(), TestWaits::Ms());
        QCOMPARE(page.Model().rowCount(), 1);
        QCOMPARE(page.Model().index(0, BackupListModel::Name).data().toString(), QStringLiteral("Wendy"));
    }
    int asks = 0;
    QVERIFY(!PropertyList::ReadDictionary(folder + "/Info.plist", folder, [&] { return ++asks > 1; }));
    QCOMPARE(asks, 2);
    const auto whole = PropertyList::ReadDictionary(folder + "/Info.plist", folder, [] { return false; });
    QVERIFY(whole);
    QCOMPARE(whole->value("Filler").toList().size(), 300'000);
    QVERIFY(!BackupListReader::ReadBackup(folder, std::nullopt, [] { return true; }));
}

// A new request drops the replies of the one before: a list loaded again while it is read holds
// each backup once, and of two folders chosen one after the other only the second is answered
// (the first, encrypted, would show its sheet).
void BackupListTest::staleRepliesAreDropped() {
    ManagerRig rig;
    NSiTunesView page;
    page.view()->show();
    page.LoadiTunesData();
    page.LoadiTunesData();
    QTRY_VERIFY(!page.IsLoading());
    QStringList sorted = ListedIdentifiers(page);
    sorted.sort();
    QCOMPARE(sorted, (QStringList{"aaaa-info", "bbbb-lockdown"}));

    QTemporaryDir encrypted, usable;
    WriteFile(encrypted.filePath("Manifest.plist"), LockdownManifest("Dan", "SER-D", true));
    WriteFile(usable.filePath("Manifest.plist"), LockdownManifest("Cleo", "SER-C", false));
    page.OpenChosenBackup(encrypted.path());
    page.OpenChosenBackup(usable.path());
    QTRY_VERIFY(!page.IsLoading());
    QCOMPARE(TakeShownAlert(), QString());
    QCOMPARE(page.ContentView()->currentIndex(), 1);
    QCOMPARE(QString::fromStdString(page.SelectedDeviceInfo()->getIdentifyNumber()), "UDID-Cleo");
}

void BackupListTest::selectThenStartHandsTheBackupOver() {
    ManagerRig rig;
    Home home;
    NSiTunesView page;
    page.setDelegate(&home);
    page.LoadiTunesData();
    QTRY_VERIFY(!page.IsLoading());
    QCOMPARE(page.ContentView()->currentIndex(), 0);
    page.SelectionPage().TypeBox(0)->click();  // a click from an earlier visit; the choice resets it

    page.SelectCell(1)->SelectBt()->click();
    const std::shared_ptr<DeviceInfo> chosen = page.BackUpListArrar()[1];
    QCOMPARE(page.ContentView()->currentIndex(), 1);
    QCOMPARE(page.SelectedDeviceInfo(), chosen);
    QVERIFY(!page.SelectionPage().BackButton()->isHidden());
    QCOMPARE(page.SelectionPage().SelectFileTypeData(), SelectionArray(17, "1"));

    page.SelectionPage().BackButton()->click();
    QCOMPARE(page.ContentView()->currentIndex(), 0);
    QVERIFY(!page.SelectedDeviceInfo());

    page.SelectCell(0)->SelectBt()->click();
    page.SelectionPage().StartRecoryButton()->click();
    QCOMPARE(home.started.size(), size_t(1));
    QCOMPARE(home.started[0].first, page.BackUpListArrar()[0]);
    QCOMPARE(home.started[0].second, SelectionArray(17, "1"));
    QCOMPARE(page.ContentView()->currentIndex(), 0);
    QVERIFY(!page.SelectedDeviceInfo());
}

void BackupListTest::folderChosenByHand_data() {
    QTest::addColumn<QString>("manifest");   // Manifest.plist text, empty for none
    QTest::addColumn<bool>("asFile");        // the chosen path is a file, not a folder
    QTest::addColumn<QString>("alertKey");   // empty: the selection page shows
    QTest::newRow("usable backup") << LockdownManifest("Cleo", "SER-C", false) << false << "";
    QTest::newRow("encrypted backup") << LockdownManifest("Dan", "SER-D", true) << false << "IsEncryptedTitle";
    QTest::newRow("manifest without lockdown") << Plist(Entry("Version", "10.0")) << false << "ErrBackup";
    QTest::newRow("empty folder") << QString() << false << "ErrBackup";
    QTest::newRow("a file") << QString() << true << "ErrBackup";
}

void BackupListTest::folderChosenByHand() {
    QFETCH(QString, manifest);
    QFETCH(bool, asFile);
    QFETCH(QString, alertKey);
    ManagerRig rig;
    NSiTunesView page;
    page.view()->resize(900, 600);
    page.view()->show();
    QTemporaryDir chosen;
    if (!manifest.isEmpty()) WriteFile(chosen.filePath("Manifest.plist"), manifest);
    QString path = chosen.path();
    if (asFile) {
        path = chosen.filePath("Info.plist.txt");
        WriteFile(path, "text");
    }
    QString seen;
    if (alertKey == "ErrBackup") PressWhenShown(Localized("ok"), &seen);
    page.OpenChosenBackup(path);
    QTRY_VERIFY(!page.IsLoading());
    if (alertKey == "IsEncryptedTitle") seen = TakeShownAlert();
    QCOMPARE(seen, alertKey.isEmpty() ? QString() : Localized(alertKey));
    QCOMPARE(page.ContentView()->currentIndex(), alertKey.isEmpty() ? 1 : 0);
    if (alertKey.isEmpty()) {
        QCOMPARE(QString::fromStdString(page.SelectedDeviceInfo()->getIdentifyNumber()), "UDID-Cleo");
        QCOMPARE(QString::fromStdString(page.SelectedDeviceInfo()->BackUpPath), chosen.path());
    }
}

// A backup's property lists are read inside its folder: a list that is a link to another
// backup's gives no identity (the other list of the folder does, when it is its own).
void BackupListTest::listsAreReadOnlyInsideTheBackup() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("other/Info.plist"), Plist(Entry("Device Name", "Mallory")));
    WriteFile(dir.filePath("other/Manifest.plist"), LockdownManifest("Mallory", "SER-M", false));
    QDir().mkpath(dir.filePath("backup"));
    QVERIFY(QFile::link(dir.filePath("other/Info.plist"), dir.filePath("backup/Info.plist")));
    QVERIFY(QFile::link(dir.filePath("other/Manifest.plist"), dir.filePath("backup/Manifest.plist")));
    QVERIFY(!BackupListReader::ReadIdentity(dir.filePath("backup")));
    QVERIFY(QFile::remove(dir.filePath("backup/Manifest.plist")));
    WriteFile(dir.filePath("backup/Manifest.plist"), LockdownManifest("Erin", "SER-E", false));
    const auto identity = BackupListReader::ReadIdentity(dir.filePath("backup"));
    QVERIFY(identity);
    QCOMPARE(identity->name, QStringLiteral("Erin"));
}

void BackupListTest::unreadableFolderShowsTheAccessWindow_data() {
    QTest::addColumn<bool>("grantBeforeClosing");
    QTest::addColumn<QStringList>("answers");  // buttons pressed on the question, in order
    QTest::addColumn<bool>("dismissed");
    QTest::newRow("granted: closes without a question") << true << QStringList{} << true;
    QTest::newRow("not granted, continue keeps it") << false << QStringList{"继续"} << false;
    QTest::newRow("not granted, continue then close") << false << QStringList{"继续", "关闭"} << true;
}

void BackupListTest::unreadableFolderShowsTheAccessWindow() {
    QFETCH(bool, grantBeforeClosing);
    QFETCH(QStringList, answers);
    QFETCH(bool, dismissed);
    NSUserDefaults::standardUserDefaults().removeObjectForKey(NSiTunesView::kPermissionsDismissedKey);
    ManagerRig rig;
    auto locked = std::make_shared<LockedFolder>();
    NSiTunesView page;
    page.SetFolderAccess(locked);
    page.LoadiTunesData();
    QVERIFY(page.BackUpListArrar().empty());
    QPointer<NSPermissionsWindow> window = page.PermissionsWindow();
    QVERIFY(window);
    QVERIFY(window->window()->isVisible());
    window->OpenSetPermissionsBt()->click();
    QCOMPARE(locked->requests, 1);

    locked->granted = grantBeforeClosing;
    for (const QString& answer : answers) {
        QString question;
        PressWhenShown(Localized(answer), &question);
        page.PermissionsWindowCloseBtEvent();
        QCOMPARE(question, Localized("还未授权“完全磁盘访问权限”，是否继续"));
    }
    if (answers.isEmpty()) page.PermissionsWindowCloseBtEvent();
    QCOMPARE(page.PermissionsWindow() == nullptr, dismissed);
    QCOMPARE(NSUserDefaults::standardUserDefaults().boolForKey(NSiTunesView::kPermissionsDismissedKey), dismissed);
    if (dismissed) QTRY_VERIFY(window.isNull());
    else QVERIFY(window->window()->isVisible());
}

void BackupListTest::columnsShareTheExcessWidth() {
    ManagerRig rig;
    NSiTunesView page;
    page.view()->show();  // a shown page lays itself out on every resize
    const int frames = 40 + 2 * page.iTunesTable()->frameWidth();  // margins and the table's frame
    const struct {
        int inner;  // the table's width inside its frame
        int columns[4];
    } rows[] = {{700, {200, 300, 200, 120}}, {820, {200, 300, 200, 120}}, {1020, {250, 350, 250, 170}}};
    for (const auto& row : rows) {
        page.view()->resize(row.inner + frames, 600);
        for (int c = 0; c < 4; ++c) QCOMPARE(page.iTunesTable()->columnWidth(c), row.columns[c]);
    }
    QVERIFY(page.PreviewBt()->width() >= 150);
}

// Right to left the device name stands at the right edge and the select buttons at the left,
// header and rows alike; a switch of language turns the table round again.
void BackupListTest::tableReadsInTheLanguagesDirection() {
    ManagerRig rig;
    NSiTunesView page;
    page.view()->resize(900, 600);
    page.view()->show();
    page.LoadiTunesData();
    QTRY_VERIFY(!page.IsLoading());
    QTableView* table = page.iTunesTable();
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        page.UpdateLanguage();
        QCoreApplication::processEvents();  // the select buttons follow their cells
        const QByteArray where = c.Name();
        const int width = table->viewport()->width();
        const QRect name = table->visualRect(page.Model().index(0, BackupListModel::Name));
        const QRect select = table->visualRect(page.Model().index(0, BackupListModel::State));
        // The name column starts at the reading edge; the select column ends at the far one
        // (the columns' whole widths may leave a few pixels over).
        QVERIFY2(c.rightToLeft ? name.right() == width - 1 : name.left() == 0, where);
        QVERIFY2(c.rightToLeft ? select.left() <= 4 : select.right() >= width - 5, where);
        QHeaderView* header = table->horizontalHeader();
        const int nameHeader = header->sectionViewportPosition(BackupListModel::Name);
        const int selectHeader = header->sectionViewportPosition(BackupListModel::State);
        QVERIFY2(c.rightToLeft ? nameHeader > selectHeader : nameHeader < selectHeader, where);
        const QPushButton* button = page.SelectCell(0)->SelectBt();
        const QRect shown(button->mapTo(table->viewport(), QPoint()), button->size());
        QVERIFY2(select.contains(shown), where);
        // The backup time reads date first, then time, laid out in the table's direction.
        const QModelIndex date = page.Model().index(0, BackupListModel::Date);
        const auto* cells = qobject_cast<QStyledItemDelegate*>(table->itemDelegate());
        QVERIFY2(cells, where);
        const QString text = cells->displayText(date.data(), QLocale());
        const QString time = date.data().toString();
        const qsizetype at = text.indexOf(time);
        QVERIFY2(at >= 0, where);
        const Qt::LayoutDirection direction = table->layoutDirection();
        QVERIFY2(VisualX(text, at + 1, direction) < VisualX(text, at + time.indexOf(u' ') + 2, direction), where);
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

RECORY_QTEST_MAIN(BackupListTest)
#include "BackupList_test.moc"
