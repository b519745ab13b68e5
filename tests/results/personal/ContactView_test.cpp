// The contacts view: the table and its search, the detail pane (shown on click and arrow keys,
// hidden by a click beside the rows, by filtering and searching; captions; the stand-in
// picture; plain text), the right-to-left layout, and the export: a folder with the CSV and
// the pictures copied unchanged under the extension of their real format, never overwriting,
// and no part of a picture that could not be written. A name of 8 MiB reaches the table and the
// pane only as far as widgets show it, while the search and the export read it whole.
#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include "ContactExport.h"
#include "ContactPicture.h"
#include "CsvFile.h"
#include "FileSizeLimit.h"
#include "HelperPictures.h"
#include "NSLanguage.h"
#include "NSRecoryContactView.h"
#include "NSUserDefaults.h"
#include "NamingFiles.h"
#include "OpenWatch.h"
#include "PlainText.h"
#include "PipeWatchdog.h"
#include "QtTestMain.h"
#include "TestWaits.h"
#include "ViewTestSupport.h"

namespace {
// A contact's picture is waited for as long as the program lets a helper decode it, and a margin.
constexpr int kPictureWait = TestWaits::Ms(HelperPictures::kStepLimits.wall);
constexpr qint64 kNow = ContactPicture::kReferenceDate + 700000000;

QString MakePicture(const QString& path, const char* format, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, format) ? path : QString();
}

std::string Utf8(const QString& s) { return s.toStdString(); }
}  // namespace

class ContactViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableSearchAndPane();
    void rightToLeftLayout();
    void exportsFolderCsvAndPictures();
    void pictureNamingAnotherFileOpensNothing();
    void longNameIsCutForTheWidgetsNotForTheExport();

private:
    Delivered<NSContactData> Contacts();

    QTemporaryDir m_defaults;
    QTemporaryDir m_pictures;
};

void ContactViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// Anna with a PNG picture 212x424, "<b>Bob</b>, Jr" (deleted) with a JPEG written under a
// ".png" name, a contact without a name, and Carol whose picture file is not a picture.
Delivered<NSContactData> ContactViewTest::Contacts() {
    const QString png = MakePicture(m_pictures.filePath("anna.png"), "PNG", {212, 424});
    const QString jpeg = MakePicture(m_pictures.filePath("bob.png"), "JPEG", {50, 50});
    QFile junk(m_pictures.filePath("carol.jpg"));
    if (junk.open(QIODevice::WriteOnly)) junk.write("not a picture");
    return DeliverRecords<NSContactData>({
        {false, 0, "Anna Lee", "+8613812345678", "anna@example.com", Utf8(png)},
        {true, 0, "<b>Bob</b>, Jr\nII", "+14155550100", "", Utf8(jpeg)},
        {true, 0, "", "10086", "", ""},
        {false, 0, "carol", "555", "carol@example.com", Utf8(junk.fileName())},
    });
}

void ContactViewTest::tableSearchAndPane() {
    NSRecoryContactView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester tester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.view()->resize(800, 500);
    view.StartUpdateUI();
    view.AddRecoryFile(Contacts());
    view.RefreshNow();
    view.UpdateLanguage();
    QCOMPARE(d.counts.back(), (std::pair<qint64, quint64>{7, 4}));
    QCOMPARE(view.Proxy()->index(2, ContactColumns::Name).data().toString(), Localized("Unknown"));
    QVERIFY(view.InfoView()->isHidden());

    struct Step {
        const char* what;
        std::function<void()> act;
        bool paneShown;
        QString name, phone;
        bool emailCaption;
    };
    const Step steps[] = {
        {"click Anna", [&] { view.SelectClickEvent(0); }, true, "Anna Lee", "+8613812345678", true},
        {"arrow to Bob", [&] { view.SelectRowEvent(1); }, true, "<b>Bob</b>, Jr\nII", "+14155550100", false},
        {"arrow beyond the rows", [&] { view.SelectRowEvent(9); }, true, "<b>Bob</b>, Jr\nII", "+14155550100", false},
        {"arrow to the unnamed", [&] { view.SelectRowEvent(2); }, true, "", "10086", false},
        {"click beside the rows", [&] { view.SelectClickEvent(-1); }, false, "", "10086", false},
        {"click Carol", [&] { view.SelectClickEvent(3); }, true, "carol", "555", true},
        {"search by phone digits", [&] { view.SearchKey("1415"); }, false, "carol", "555", true},
        {"click the found one", [&] { view.SelectClickEvent(0); }, true, "<b>Bob</b>, Jr\nII", "+14155550100", false},
        {"show deleted", [&] { view.SetShowDeleteFile(true); }, false, "<b>Bob</b>, Jr\nII", "+14155550100", false},
    };
    for (const Step& s : steps) {
        s.act();
        QVERIFY2(view.InfoView()->isHidden() != s.paneShown, s.what);
        if (!s.paneShown) continue;
        QCOMPARE(view.ContactName()->text(), s.name);
        QCOMPARE(view.ContactPhone()->text(), s.phone);
        QVERIFY2(view.ShowInfoEmailTitle()->isHidden() != s.emailCaption, s.what);
        QVERIFY2(!view.ShowInfoPhoneTitle()->isHidden(), s.what);
    }
    QCOMPARE(view.ContactName()->textFormat(), Qt::PlainText);  // backup text is never markup

    // Pictures: scaled to 106 high with proportions kept; a missing one shows the stand-in.
    view.SearchKey(QString());
    view.SetShowDeleteFile(false);
    view.SelectClickEvent(0);
    QTRY_COMPARE_WITH_TIMEOUT(view.ContactImage()->pixmap().size(), QSize(53, 106), kPictureWait);  // decoded off the interface thread
    view.SelectClickEvent(2);
    QCOMPARE(view.ContactImage()->pixmap().size(), QSize(106, 106));  // "contact_logo"
    QCOMPARE(view.ShowInfoPhoneTitle()->text(), Localized("PhoneCell") + ":");

    // A search by a name in capitals; the container's select-all still ticks everything.
    view.SearchKey("ANNA");
    QCOMPARE(view.Proxy()->rowCount(), 1);
    view.AllSelect();
    QCOMPARE(view.Model()->TickedCount(), 4);
}

void ContactViewTest::rightToLeftLayout() {
    struct Case {
        qint64 language;
        int tableX;
        int paneX;
    };
    // An 800-wide view: the table is 210 wide; the 380-wide pane is centred in the other 590.
    for (const Case c : {Case{NSLanguage::kEnglish, 0, 210 + 105}, Case{7, 590, 105}}) {
        NSLanguage::shareInstance().setLanguage(c.language);
        NSRecoryContactView view;
        view.view()->resize(800, 500);
        view.StartUpdateUI();
        view.AddRecoryFile(Contacts());
        view.RefreshNow();
        view.UpdateLanguage();
        QCOMPARE(view.Table()->geometry(), QRect(c.tableX, 0, 210, 500));
        QCOMPARE(view.InfoView()->x(), c.paneX);
        const bool rtl = c.language == 7;
        QVERIFY(rtl ? view.ContactPhone()->x() < view.ShowInfoPhoneTitle()->x()
                    : view.ContactPhone()->x() > view.ShowInfoPhoneTitle()->x());
        QCOMPARE(bool(view.ContactPhone()->alignment() & Qt::AlignRight), rtl);
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void ContactViewTest::exportsFolderCsvAndPictures() {
    const Delivered<NSContactData> contacts = Contacts();
    // A second PNG contact with Anna's phone: the same picture name in the same second.
    auto twin = std::make_shared<NSContactData>(*contacts->at(0));
    twin->Name = "Anna Twin";
    std::vector<std::shared_ptr<const NSContactData>> records(contacts->begin(), contacts->end());
    records.push_back(twin);
    ContactExport exported(records, [] { return kNow; });
    QTemporaryDir out;
    QCOMPARE(RunExport(exported, out.path()), 0);

    const QString folder = out.filePath(Localized("联系人"));
    const QString base = QString::number(kNow - ContactPicture::kReferenceDate);
    const QString annaPicture = base + "+8613812345678.png", twinPicture = base + "+8613812345678 (2).png";
    const QString bobPicture = base + "+14155550100.jpg";  // real format, not the source's name
    QStringList files{annaPicture, twinPicture, bobPicture, Localized("联系人") + ".csv"};
    files.sort();
    QCOMPARE(FilesIn(folder), files);
    const std::vector<QStringList> expected = {
        Localized("ContactDataStruct").split(','),
        {"Anna Lee", "+8613812345678", "anna@example.com", annaPicture, Localized("NotDelete")},
        {"<b>Bob</b>， JrII", "+14155550100", "", bobPicture, Localized("Delete")},
        {Localized("Unknown"), "10086", "", "", Localized("Delete")},
        {"carol", "555", "carol@example.com", "", Localized("NotDelete")},
        {"Anna Twin", "+8613812345678", "anna@example.com", twinPicture, Localized("NotDelete")},
    };
    QCOMPARE(ReadCsv(folder + "/" + Localized("联系人") + ".csv"), expected);
    // The picture's bytes are copied unchanged.
    QFile source(QString::fromStdString(contacts->at(1)->ImagePath)), copy(folder + "/" + bobPicture);
    QVERIFY(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), source.readAll());

    // A picture that cannot be read (here: gone from the work folder) is counted with its path
    // and its field left empty; the row is written all the same.
    const QString locked = m_pictures.filePath("gone.png");
    auto unreadable = std::make_shared<NSContactData>(*contacts->at(0));
    unreadable->ImagePath = Utf8(locked);
    QTemporaryDir second;
    SaveRun run(SaveFolder::OpenChosen(second.path()), nullptr);
    ContactExport({unreadable}, [] { return kNow; }).RecoryData(run);
    QCOMPARE(run.Failures(), 1);
    QCOMPARE(run.FirstFailure(), locked);
    QCOMPARE(ReadCsv(second.filePath(Localized("联系人") + "/" + Localized("联系人") + ".csv")).at(1).at(3), QString());

    // A picture that cannot be written whole (the volume takes no more than 16 KiB a file) is
    // counted with its path, leaves no part of itself, and its field is left empty.
    QImage noise(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate());
    auto large = std::make_shared<NSContactData>(*contacts->at(0));
    large->ImagePath = Utf8(m_pictures.filePath("large.png"));
    QVERIFY(noise.save(m_pictures.filePath("large.png"), "PNG") && QFileInfo(m_pictures.filePath("large.png")).size() > 16 << 10);
    QTemporaryDir third;
    SaveRun full(SaveFolder::OpenChosen(third.path()), nullptr);
    {
        const FileSizeLimit limit(16 << 10);
        QVERIFY(limit.Holds());
        ContactExport({large}, [] { return kNow; }).RecoryData(full);
    }
    const QString thirdFolder = third.filePath(Localized("联系人"));
    QCOMPARE(full.Failures(), 1);
    QCOMPARE(full.FirstFailure(), thirdFolder + "/" + annaPicture);
    QCOMPARE(FilesIn(thirdFolder), QStringList{Localized("联系人") + ".csv"});
    QCOMPARE(ReadCsv(thirdFolder + "/" + Localized("联系人") + ".csv").at(1).at(3), QString());
}

// A contact picture whose bytes are an SVG naming a picture outside the backup, or a named pipe,
// shows the stand-in: nothing outside is opened, nothing waits on the pipe, and the export saves
// no picture for it.
void ContactViewTest::pictureNamingAnotherFileOpensNothing() {
    QTemporaryDir outside;
    const QString secret = MakePicture(outside.filePath("secret.png"), "PNG", {64, 64});
    PipeWatchdog watchdog;
    const QString pipe = outside.filePath("pipe.png");
    QVERIFY(watchdog.Make(QFile::encodeName(pipe).toStdString()));
    OpenWatch opened(QFile::encodeName(outside.path()).toStdString());
    QVERIFY(opened.Watching());
    // The picture files the scan would have written from the backup's bytes.
    std::string files[2];
    const QString named[2] = {secret, pipe};
    for (int i = 0; i < 2; ++i) {
        const QByteArray svg = QByteArray::fromStdString(SvgNaming(QFile::encodeName(named[i]).toStdString()));
        QCOMPARE(ContactPicture::Extension(svg), QString());
        QFile picture(m_pictures.filePath(QStringLiteral("named%1.svg").arg(i)));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(svg);
        files[i] = Utf8(picture.fileName());
    }
    const auto contacts = DeliverRecords<NSContactData>({{false, 0, "Dave", "1", "", files[0]}, {false, 0, "Eve", "2", "", files[1]}});
    NSRecoryContactView view;
    view.view()->resize(800, 500);
    view.StartUpdateUI();
    view.AddRecoryFile(contacts);
    view.RefreshNow();
    for (int row = 0; row < 2; ++row) {
        view.SelectClickEvent(row);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoadingPicture(), kPictureWait);
        QCOMPARE(view.ContactImage()->pixmap().size(), QSize(106, 106));  // "contact_logo"
    }
    const std::vector<std::string> names = opened.Opened();
    QVERIFY2(names.empty(), names.empty() ? "" : names.front().c_str());
    QVERIFY2(!watchdog.Finish(), "the contact picture's reader waited on the named pipe");
}

// A contact whose name is 8 MiB of words: the table's cell and the pane's label hold the name's
// beginning and the mark that it goes on, the page paints, a search finds the word at the name's
// end, and the export writes the whole name.
void ContactViewTest::longNameIsCutForTheWidgetsNotForTheExport() {
    const std::string name = QByteArray("name ").repeated((8 << 20) / 5).toStdString() + "tail";
    const Delivered<NSContactData> contacts = DeliverRecords<NSContactData>(
        {{false, 0, name, "+8613812345678", "anna@example.com", ""}, {false, 0, "Bob", "555", "", ""}});
    NSRecoryContactView view;
    view.view()->resize(800, 500);
    view.StartUpdateUI();
    view.AddRecoryFile(contacts);
    view.RefreshNow();
    view.SelectClickEvent(0);
    const QString shown = PlainText::ShownUtf8(name);
    QCOMPARE(shown.size(), PlainText::kShownLength);
    QCOMPARE(view.Proxy()->index(0, ContactColumns::Name).data().toString(), shown);
    QCOMPARE(view.ContactName()->text(), shown);
    QCOMPARE(view.ContactPhone()->text(), QStringLiteral("+8613812345678"));
    QVERIFY(!view.view()->grab().isNull());

    view.SearchKey("TAIL");
    QCOMPARE(view.Proxy()->rowCount(), 1);
    QCOMPARE(view.Proxy()->index(0, ContactColumns::Name).data().toString(), shown);

    ContactExport exported(std::vector<std::shared_ptr<const NSContactData>>(contacts->begin(), contacts->end()),
                           [] { return kNow; });
    QTemporaryDir out;
    QCOMPARE(RunExport(exported, out.path()), 0);
    const std::vector<QStringList> rows =
        ReadCsv(out.filePath(Localized("联系人") + "/" + Localized("联系人") + ".csv"));
    QCOMPARE(rows.size(), size_t(3));
    QVERIFY(rows[1][0] == QString::fromStdString(name));
}

RECORY_QTEST_MAIN(ContactViewTest)
#include "ContactView_test.moc"
