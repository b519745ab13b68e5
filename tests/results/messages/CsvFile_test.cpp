// The one CSV writer: the cleaning rule on every field, the quoting of a field with a double
// quote and the replacement of a NUL, so that a reader of the common CSV rules reads every line
// as one record with the texts written; ordinary rows written byte for byte as before; the header
// line, new files beside an earlier save's (never appended to), and a folder that cannot take the
// file counted as a failure; the item loop's stop and progress.
#include <QTest>

#include "CsvFile.h"
#include "ExportEach.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "ViewTestSupport.h"

class CsvFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleaning_data();
    void cleaning();
    void tablesReadBackWholeByACsvReader();
    void ordinaryRowsAreWrittenAsBefore();
    void newFilesAndFailures();
    void stopAndProgress();

private:
    QTemporaryDir m_defaults;
};

void CsvFileTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void CsvFileTest::cleaning_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringList{"a", "b"} << "a,b";
    QTest::newRow("comma becomes full-width") << QStringList{"Stone, Bob", "x"} << "Stone， Bob,x";
    QTest::newRow("line breaks removed first") << QStringList{"a,\nb", "c\r\nd"} << "a，b,cd";
    QTest::newRow("other separators kept") << QStringList{QString("a") + QChar(0x2028) + "b"}
                                           << QString("a") + QChar(0x2028) + "b";
    QTest::newRow("empty fields stay") << QStringList{"", "", ""} << ",,";
    QTest::newRow("a quote first is quoted") << QStringList{"\"Hi\" she said", "x"} << "\"\"\"Hi\"\" she said\",x";
    QTest::newRow("a quote inside is quoted") << QStringList{"x", "5\" screen"} << "x,\"5\"\" screen\"";
    QTest::newRow("a quote with a comma") << QStringList{"\"a,b"} << QString("\"\"\"a") + QChar(0xFF0C) + "b\"";
    QTest::newRow("NUL becomes U+FFFD") << QStringList{QString::fromLatin1("a\0b", 3), "c"}
                                        << QString("a") + QChar(0xFFFD) + "b,c";
}

void CsvFileTest::cleaning() {
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    QCOMPARE(CsvFile::Line(fields), line);
    QCOMPARE(CsvFile::Line(fields).count(u',') + 1, fields.size());
}

// Texts that once broke every common reader: a message that begins with a double quote opened a
// quoted field that ran over the next lines, and a NUL was written as a raw byte. Each row now
// reads back as one record with the texts as cleaned, and so do the rows around them.
void CsvFileTest::tablesReadBackWholeByACsvReader() {
    const std::vector<QStringList> rows = {
        {"+1 415 555 0100", "Anna", "\"Quoted\" at the start", "NotDelete"},
        {"+1 415 555 0100", "Anna", "ends with a quote \"", "NotDelete"},
        {"+1 415 555 0100", "Anna", "\"", "Delete"},
        {"+1 415 555 0100", "Anna", QString::fromLatin1("a NUL\0 inside", 13), "NotDelete"},
        {"+1 415 555 0100", "Anna", "a \"quote\", with a comma", "NotDelete"},
        {"+1 415 555 0100", "Anna", "plain", "NotDelete"},
    };
    QTemporaryDir out;
    SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr);
    auto csv = CsvFile::Create(run, run.Folder(), "sms.csv", "SMSDataStruct");
    QVERIFY(csv);
    for (const QStringList& row : rows) QVERIFY(csv->WriteRow(row));
    QVERIFY(csv->Close());
    QFile file(csv->Path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count('\n'), qsizetype(rows.size() + 1));  // one line a record
    const auto records = CsvRecords(bytes);
    QVERIFY2(records, bytes.constData());
    QCOMPARE(records->size(), rows.size() + 1);
    QCOMPARE(records->front(), Localized("SMSDataStruct").split(u','));
    for (size_t i = 0; i < rows.size(); ++i) {
        QStringList expected;
        for (const QString& field : rows[i]) expected << CsvFile::Clean(field).replace(QChar(0), QChar(0xFFFD));
        QCOMPARE((*records)[i + 1], expected);
    }
}

// What users and earlier saves rely on: rows without a double quote or a NUL are written exactly
// as they always were, unquoted, with their cleaning.
void CsvFileTest::ordinaryRowsAreWrittenAsBefore() {
    QTemporaryDir out;
    SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr);
    auto csv = CsvFile::Create(run, run.Folder(), "calls.csv", "CallLogDataStruct");
    QVERIFY(csv);
    QVERIFY(csv->WriteRow({"Stone, Bob", "14155550100", "2020-01-05 10:00:00", "", "Delete"}));
    QVERIFY(csv->WriteRow({"Lee Anna", "line\nbreak\r", QString::fromUtf8("微信 😀 'single'"), " ", "NotDelete"}));
    QVERIFY(csv->Close());
    QFile file(csv->Path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), Localized("CallLogDataStruct").toUtf8() + "\n" +
                                 QString::fromUtf8("Stone， Bob,14155550100,2020-01-05 10:00:00,,Delete\n"
                                                   "Lee Anna,linebreak,微信 😀 'single', ,NotDelete\n").toUtf8());
}

void CsvFileTest::newFilesAndFailures() {
    QTemporaryDir out;
    SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr);
    for (int i = 0; i < 2; ++i) {
        auto csv = CsvFile::Create(run, run.Folder(), "a/b.csv", "CallLogDataStruct");  // "/" cannot climb
        QVERIFY(csv);
        QVERIFY(csv->WriteRow({"x,y", "z"}));
        QVERIFY(csv->Close());
    }
    QCOMPARE(FilesIn(out.path()), (QStringList{"a_b (2).csv", "a_b.csv"}));
    const std::vector<QStringList> expected = {Localized("CallLogDataStruct").split(','), {"x，y", "z"}};
    QCOMPARE(ReadCsv(out.filePath("a_b.csv")), expected);
    QCOMPARE(ReadCsv(out.filePath("a_b (2).csv")), expected);  // not appended to
    QCOMPARE(run.Failures(), 0);

    QVERIFY(!CsvFile::Create(run, SaveFolder::OpenChosen(out.filePath("missing")), "c.csv", "CallLogDataStruct"));
    QCOMPARE(run.Failures(), 1);
    QVERIFY(run.FirstFailure().endsWith("missing/c.csv"));
}

void CsvFileTest::stopAndProgress() {
    QTemporaryDir out;
    RecordingUpdateDelegate d;
    d.stopAfter = 2;
    SaveRun run(SaveFolder::OpenChosen(out.path()), &d);
    std::vector<size_t> done;
    QVERIFY(!ExportEach(run, 5, [&](size_t i) { done.push_back(i); }));
    QCOMPARE(done, (std::vector<size_t>{0, 1}));
    QCOMPARE(d.progress, (std::vector<std::pair<int, int>>{{5, 1}, {5, 2}}));
    d.stopAfter = -1;
    QVERIFY(ExportEach(run, 1, [](size_t) {}));
}

RECORY_QTEST_MAIN(CsvFileTest)
#include "CsvFile_test.moc"
