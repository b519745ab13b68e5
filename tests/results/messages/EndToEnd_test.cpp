// The three views on the results page over a real scan: a fixture backup with messages,
// contacts (one with a picture) and calls, some deleted, is analysed and scanned through the
// scan hand-over with the real parsers, shown by the results page with the views registered
// in its factory, ticked whole through the device box and saved on the page's save thread;
// the saved files hold the expected rows.
#include <QBuffer>
#include <QImage>
#include <QTest>

#include "AnalysisWaiter.h"
#include "BackupBuilder.h"
#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecoryTableView.h"
#include "NSRecoryView.h"
#include "NSUserDefaults.h"
#include "ParserRegistration.h"
#include "PhoneDatabases.h"
#include "QtTestMain.h"
#include "QueryGuard.h"
#include "RecoryDataType.h"
#include "RegisterMessageViews.h"
#include "RegisterPersonalViews.h"
#include "ScanHandOver.h"
#include "TestWaits.h"
#include "ViewTestSupport.h"

namespace {
constexpr int64_t kApple0 = 600000000;  // 2020-01-05 in Apple seconds
// Adds the 978307200 seconds between 1970-01-01 and 2001-01-01 UTC: the fixture rows are written
// in Apple seconds from kApple0, while the expected CSV times are built in Unix seconds from
// kUnix0 with the same offsets.
constexpr int64_t kUnix0 = kApple0 + 978307200;

// The sides differ, so the size check on the saved contact picture at the end of the test would
// also notice swapped width and height.
std::string PngBytes() {
    QImage image(40, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The phone databases: Anna (with a picture) and Bob live, Eve deleted; two conversations, one
// message deleted; two calls, one deleted.
void AddDatabases(BackupBuilder& builder, const QString& work) {
    const std::filesystem::path dir = work.toStdString();
    phonedb::AddressBookDatabase book;
    book.persons.resize(2);
    book.persons[0].first = "Anna";
    book.persons[0].last = "Lee";
    book.persons[0].phones = {"+86 138-1234-5678"};
    book.persons[0].emails = {"anna@example.com"};
    book.persons[0].image = PngBytes();
    book.persons[1].first = "Bob";
    book.persons[1].last = "Stone";
    book.persons[1].phones = {"+1 (415) 555-0100"};
    // Eve has a row here but no entry in persons, and hers is the only row whose flag is true; she
    // is the contact expected as deleted. Anna and Bob are in both places and must still come out
    // once each, which makes three contacts in all.
    book.fullText = {{"Eve", "Frost", "", "13700002222", "eve@example.com", true},
                     {"Anna", "Lee", "", "13812345678 +8613812345678", "anna@example.com", false},
                     {"Bob", "Stone", "", "14155550100 +1 (415) 555-0100", "", false}};
    // QVERIFY leaves a function with a plain return, so this helper has to stay void. Each
    // database is written to the work folder before the builder is given its path.
    QVERIFY(phonedb::WriteAddressBook(dir / "ab.sqlitedb", book));
    QVERIFY(phonedb::WriteAddressBookImages(dir / "abi.sqlitedb", book));
    builder.AddFileFromDisk(phonedb::kAddressBookDb.domain, phonedb::kAddressBookDb.relativePath, dir / "ab.sqlitedb");
    builder.AddFileFromDisk(phonedb::kAddressBookImagesDb.domain, phonedb::kAddressBookImagesDb.relativePath,
                            dir / "abi.sqlitedb");

    phonedb::SmsDatabase sms;
    // The leading number ties a message to its handle: 1 is Anna and 2 is Bob. "Gone" and "Later"
    // both use 2, so three messages make two conversations.
    sms.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}, {2, "+1 (415) 555-0100", "SMS", "us", false}};
    sms.messages = {{"Hello, are you there?\nCall me", kApple0 + 10, false, 1, "", false},
                    {"Gone", kApple0 + 20, true, 2, "", true},
                    {"Later", kApple0 + 30, false, 2, "", false}};
    QVERIFY(phonedb::WriteSmsDatabase(dir / "sms.db", sms));
    builder.AddFileFromDisk(phonedb::kSmsDb.domain, phonedb::kSmsDb.relativePath, dir / "sms.db");

    // The numbers are spaced differently from the address book ("+86 138 1234 5678" against "+86
    // 138-1234-5678"), so the names expected in the calls file appear only if matching ignores
    // punctuation.
    phonedb::CallDatabase calls;
    // Real-valued dates, as the phone stores them (whole numbers would be stored as integers).
    calls.calls = {{"+86 138 1234 5678", kApple0 + 100.5, 60, false, false},
                   {"+1 415 555 0100", kApple0 + 50.5, 9, true, true}};
    QVERIFY(phonedb::WriteCallDatabase(dir / "calls.db", calls));
    builder.AddFileFromDisk(phonedb::kCallHistoryStoreDb.domain, phonedb::kCallHistoryStoreDb.relativePath,
                            dir / "calls.db");
}
}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scanShowTickAllAndSave();

private:
    // A member, so that the folder with the settings file lasts as long as the test object.
    QTemporaryDir m_defaults;
};

// The expected headers and states are looked up with Localized, so the language is fixed before
// any test runs, after the settings have been pointed at a temporary file.
void EndToEndTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void EndToEndTest::scanShowTickAllAndSave() {
    // Declared first and so destroyed last: the hand-over and the page, which work on the backup
    // and work folders inside it, are gone before it is removed.
    QTemporaryDir dir;
    BackupBuilder builder;
    AddDatabases(builder, dir.path());
    const QString backup = dir.filePath("backup");
    QVERIFY(builder.WriteManifestDbBackup(backup.toStdString()));

    ScanHandOver handOver;
    QVERIFY(handOver.InitScanFileSuffix(RECORY_EXC_DIR "/conf", RECORY_EXC_DIR "/Option"));
    handOver.SetParsers(MakeParserRegistry());
    handOver.SetWorkParent(dir.filePath("work").toStdString());
    // Tasks are queued to the application object's thread and run only when its event loop turns,
    // which the QTRY waits below make happen. Calling a task directly would run it on whichever
    // thread handed it over.
    handOver.SetDispatcher([](MainThreadTask task) {
        QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
    });
    AnalysisWaiter analysis;
    handOver.setBackUpdelegate(&analysis);
    // The same object is given to the analysis and later to the page's scan, so its path and
    // version are filled in before StartAnalyze.
    auto info = std::make_shared<DeviceInfo>();
    info->BackUpPath = backup.toStdString();
    info->BackUpVersion = "10.3.3";
    handOver.StartAnalyze(info);
    QTRY_VERIFY_WITH_TIMEOUT(analysis.finished, TestWaits::Ms(kBaseTime));  // the scan's queries' limit
    QCOMPARE(analysis.error, std::string());

    RecoryViewFactory factory;
    RegisterMessageViews(factory);
    RegisterPersonalViews(factory);
    // The exact list from both register calls together; registering a view for another kind means
    // extending it. Only 5, 6 and 7 are scanned here.
    QCOMPARE(factory.KindsWithViews(), (std::vector<qint64>{5, 6, 7, 8, 9, 10, 11}));
    RecoryScanEngineOf<ScanHandOver> engine(handOver);
    NSRecoryView page(engine, factory);
    page.view()->resize(1000, 640);
    const SelectionArray selection = SelectionOf({RecoryDataType::SMS, RecoryDataType::CallLog, RecoryDataType::Contact});
    page.StartScan(info, selection);

    // The cast is unchecked, so this may be used only for kinds whose view is an
    // NSRecoryTableView.
    auto view = [&](qint64 kind) { return static_cast<NSRecoryTableView*>(page.CategoryView(kind)); };
    // Shown once the scan ended and each view's refresh tick came.
    auto state = [&] {
        // Builds the message shown if the wait below times out, telling which view was still
        // waiting or empty.
        QString text = QString("scanning %1").arg(handOver.isScan());
        for (qint64 k : {5, 6, 7})
            text += QString("; kind %1: waiting %2, records %3").arg(k).arg(view(k)->isUpDateUI()).arg(view(k)->AllSelectNum());
        return text.toUtf8();
    };
    // Requiring counts above zero keeps the wait from ending while a view is still empty, when the
    // other conditions alone could already hold.
    QTRY_VERIFY2_WITH_TIMEOUT(!handOver.isScan() && !view(5)->isUpDateUI() && !view(6)->isUpDateUI() &&
                                 !view(7)->isUpDateUI() && view(5)->AllSelectNum() > 0 && view(6)->AllSelectNum() > 0 &&
                                 view(7)->AllSelectNum() > 0,
                             state().constData(), 20000);
    QCOMPARE(view(5)->AllSelectNum(), quint64(2));  // conversations
    QCOMPARE(view(6)->AllSelectNum(), quint64(2));
    QCOMPARE(view(7)->AllSelectNum(), quint64(3));

    // setChecked does not emit clicked(), so the handler is called directly, once the box has its
    // new state.
    page.DeviceNameButton()->setChecked(true);
    page.AllSelectDeviceNameEvent();
    for (qint64 kind : {5, 6, 7}) QCOMPARE(quint64(view(kind)->Model()->TickedCount()), view(kind)->AllSelectNum());
    QTemporaryDir out;
    QVERIFY(page.SaveRecoveryFile(out.path()));
    // The save runs on another thread, so the files may be read only after isSaving turns false.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isSaving(), TestWaits::Ms(kBaseTime));
    QCOMPARE(page.SaveFileProgressNum(), 3);

    const QString del = Localized("Delete"), live = Localized("NotDelete");
    // Calls: one file in the chosen folder, the scan's order.
    const std::vector<QStringList> calls = ReadCsv(out.filePath(Localized("CallLog") + ".csv"));
    QCOMPARE(calls.size(), size_t(3));
    QCOMPARE(calls[0], Localized("CallLogDataStruct").split(','));
    // The fixture's 50.5 is expected as the whole second 50, and the 9 seconds as 00:00:09. "+1
    // 415 555 0100" keeps its country code.
    QCOMPARE(calls[1], (QStringList{"Stone Bob", "14155550100", CsvFile::TimeText(kUnix0 + 50), Localized("TypeOut"),
                                    "00:00:09", del}));
    // Here the +86 is dropped: "+86 138 1234 5678" becomes 13812345678.
    QCOMPARE(calls[2], (QStringList{"Lee Anna", "13812345678", CsvFile::TimeText(kUnix0 + 100), Localized("TypeInto"),
                                    "00:01:00", live}));

    // Contacts: a folder with the CSV and Anna's picture, copied as the PNG it is.
    const QString contactsFolder = out.filePath(Localized("联系人"));
    const std::vector<QStringList> contacts = ReadCsv(contactsFolder + "/" + Localized("联系人") + ".csv");
    QCOMPARE(contacts.size(), size_t(4));
    QStringList pictures = QDir(contactsFolder).entryList({"*.png"}, QDir::Files);
    QCOMPARE(pictures.size(), 1);
    // Only the end of the name is fixed here; the contact's CSV row must then hold the full file
    // name found on disk.
    QVERIFY(pictures[0].endsWith("13812345678.png"));
    QCOMPARE(contacts[1], (QStringList{"Frost Eve", "13700002222", "eve@example.com", "", del}));
    QCOMPARE(contacts[2], (QStringList{"Lee Anna", "13812345678", "anna@example.com", pictures[0], live}));
    QCOMPARE(contacts[3], (QStringList{"Stone Bob", "14155550100", "", "", live}));
    QCOMPARE(QImage(contactsFolder + "/" + pictures[0]).size(), QSize(40, 80));

    // Messages: one file per conversation; the text's comma and line break are cleaned.
    const QString smsFolder = out.filePath(Localized("SMS"));
    const QStringList files = FilesIn(smsFolder);
    QCOMPARE(files.size(), 2);
    std::vector<QStringList> rows;
    for (const QString& f : files) {
        const std::vector<QStringList> lines = ReadCsv(smsFolder + "/" + f);
        QCOMPARE(lines.at(0), Localized("SMSDataStruct").split(','));
        for (size_t i = 1; i < lines.size(); ++i) {
            QCOMPARE(lines[i].size(), 6);
            // The first column of every row repeats the conversation's file name without its
            // extension, tying rows to their file.
            QCOMPARE(lines[i][0] + ".csv", f);
            // Keeps the name, state, deletion mark and text; column 2 is not compared.
            rows.push_back({lines[i][1], lines[i][3], lines[i][4], lines[i][5]});
        }
    }
    // Sorting makes the comparison independent of file and row order, so the expected list must
    // itself stay in sorted order: by name, then by state text.
    std::sort(rows.begin(), rows.end());
    const std::vector<QStringList> expected = {
        {"Lee Anna", Localized("SMSState1"), live, "Hello， are you there?Call me"},
        {"Stone Bob", Localized("SMSState1"), live, "Later"},
        {"Stone Bob", Localized("SMSState2"), del, "Gone"},
    };
    QCOMPARE(rows, expected);
}

RECORY_QTEST_MAIN(EndToEndTest)
#include "EndToEnd_test.moc"
