// The one CSV writer: the cleaning rule on every field, the header line, new files beside an
// earlier save's (never appended to), and a folder that cannot take the file counted as a
// failure; the item loop's stop and progress.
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
}

void CsvFileTest::cleaning() {
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    QCOMPARE(CsvFile::Line(fields), line);
    QCOMPARE(CsvFile::Line(fields).count(u',') + 1, fields.size());
}

void CsvFileTest::newFilesAndFailures() {
    QTemporaryDir out;
    SaveRun run(out.path(), nullptr);
    for (int i = 0; i < 2; ++i) {
        auto csv = CsvFile::Create(run, out.path(), "a/b.csv", "CallLogDataStruct");  // "/" cannot climb
        QVERIFY(csv);
        QVERIFY(csv->WriteRow({"x,y", "z"}));
        QVERIFY(csv->Close());
    }
    QCOMPARE(FilesIn(out.path()), (QStringList{"a_b (2).csv", "a_b.csv"}));
    const std::vector<QStringList> expected = {Localized("CallLogDataStruct").split(','), {"x，y", "z"}};
    QCOMPARE(ReadCsv(out.filePath("a_b.csv")), expected);
    QCOMPARE(ReadCsv(out.filePath("a_b (2).csv")), expected);  // not appended to
    QCOMPARE(run.Failures(), 0);

    QVERIFY(!CsvFile::Create(run, out.filePath("missing"), "c.csv", "CallLogDataStruct"));
    QCOMPARE(run.Failures(), 1);
    QVERIFY(run.FirstFailure().endsWith("missing/c.csv"));
}

void CsvFileTest::stopAndProgress() {
    QTemporaryDir out;
    RecordingUpdateDelegate d;
    d.stopAfter = 2;
    SaveRun run(out.path(), &d);
    std::vector<size_t> done;
    QVERIFY(!ExportEach(run, 5, [&](size_t i) { done.push_back(i); }));
    QCOMPARE(done, (std::vector<size_t>{0, 1}));
    QCOMPARE(d.progress, (std::vector<std::pair<int, int>>{{5, 1}, {5, 2}}));
    d.stopAfter = -1;
    QVERIFY(ExportEach(run, 1, [](size_t) {}));
}

RECORY_QTEST_MAIN(CsvFileTest)
#include "CsvFile_test.moc"
