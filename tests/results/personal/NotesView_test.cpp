// The notes view (NSRecoryRemindersView): notes tick by their title (a note and its deleted copy
// tick together; only what is shown changes; the header box still counts records), the time to
// the minute in the table and to the second in the file, the pane, the right-to-left layout,
// and the CSV read back field by field with a note full of commas, quotes and line breaks.
#include <QAbstractItemModelTester>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTest>

#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecoryRemindersView.h"
#include "NSUserDefaults.h"
#include "NoteColumns.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"
#include "TableViewTestSupport.h"

namespace {
constexpr qint64 kT0 = 1720000000;
using C = NoteColumns;
const std::string kShopping = "Shopping, Saturday\nmilk, \"free range\" eggs\r\n- bread";

// A note as the scan makes it: its whole text in both Title and Content.
NSRemindersData Note(bool deleted, const std::string& text, qint64 time) { return {deleted, text, text, time}; }

// The shopping note (live), a plain note (live), a deleted copy of the shopping note, and a
// deleted note with a password.
Delivered<NSRemindersData> Notes() {
    return DeliverRecords<NSRemindersData>({
        Note(false, kShopping, kT0),
        Note(false, "Meeting notes", kT0 + 61),
        Note(true, kShopping, kT0 + 122),
        Note(true, "Wi-Fi: \"abc,123\"", kT0 + 183),
    });
}
}  // namespace

class NotesViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnsAndSearch();
    void ticksByTitle();
    void paneAndLayout();
    void paneKeepsEveryLineInsideItsText();
    void exportReadBack();

private:
    QTemporaryDir m_defaults;
};

void NotesViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void NotesViewTest::columnsAndSearch() {
    NSRecoryRemindersView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester tester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    LoadView(view, Notes());
    QCOMPARE(d.counts, (std::vector<std::pair<qint64, quint64>>{{10, 4}}));
    QCOMPARE(ShownColumn(view, C::Time).at(1), CsvFile::TimeText(kT0 + 61, "yyyy-MM-dd HH:mm"));
    QCOMPARE(view.Records()->headerData(C::Time, Qt::Horizontal, Qt::DisplayRole).toString(), Localized("TimeCell"));
    view.SearchKey("FREE RANGE");
    QCOMPARE(view.Proxy()->rowCount(), 2);
    view.SetShowDeleteFile(true);
    QCOMPARE(ShownColumn(view, C::Time), QStringList{CsvFile::TimeText(kT0 + 122, "yyyy-MM-dd HH:mm")});
    view.SearchKey(QString());
    QCOMPARE(view.Proxy()->rowCount(), 2);
}

void NotesViewTest::ticksByTitle() {
    NSRecoryRemindersView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester tester(view.Records(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    LoadView(view, Notes());
    RecordTableModel& model = *view.Records();

    // Ticking the shopping note ticks its deleted copy too; unticking either unticks both.
    view.TickRow(0, true);
    QCOMPARE(model.TickedRows(), (std::vector<int>{0, 2}));
    QCOMPARE(view.Proxy()->index(2, C::SelectCell).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    view.TickRow(2, false);
    QCOMPARE(model.TickedCount(), 0);

    // Only what is shown changes: the deleted copy alone, then shown ticked beside it.
    view.SetShowDeleteFile(true);
    view.TickRow(0, true);  // the deleted copy
    QCOMPARE(model.TickedRows(), std::vector<int>{2});
    QVERIFY(!view.TableHeadr()->isSelect());  // the password note is shown and not ticked
    view.SetShowDeleteFile(false);
    QVERIFY(model.isTicked(0));         // its box shows the title's tick
    QVERIFY(!model.isRecordTicked(0));  // but the live note is not selected
    QVERIFY(!view.TableHeadr()->isSelect());
    QTemporaryDir one;
    QCOMPARE(RunExport(*view.SaveSnapshot(), one.path()), 0);
    const auto saved = ReadCsv(one.filePath(Localized("Memo") + ".csv"));
    QCOMPARE(saved.size(), size_t(2));
    QCOMPARE(saved.at(1).at(1), CsvFile::TimeText(kT0 + 122));  // the deleted copy only

    // Only shown notes change: under the filter, unticking the copy keeps the hidden live note.
    view.TickRow(0, true);
    QCOMPARE(model.TickedRows(), (std::vector<int>{2, 0}));
    view.SetShowDeleteFile(true);
    view.TickRow(0, false);
    QCOMPARE(model.TickedRows(), std::vector<int>{0});
    QVERIFY(model.isTicked(2));  // the copy's box shows its title's tick all the same

    // Every record ticked by its own box: the header box turns on, the container is told.
    view.SetShowDeleteFile(false);
    view.TickRow(0, true);
    view.TickRow(1, true);
    QCOMPARE(d.allSelect.back(), false);
    view.TickRow(3, true);
    QCOMPARE(d.allSelect.back(), true);
    QVERIFY(view.TableHeadr()->isSelect());

    // The container's select-all: every note once, and the whole list saved in its order.
    view.AllSelect();
    QCOMPARE(model.TickedCount(), 4);
    QCOMPARE(model.TickedRows(), (std::vector<int>{0, 1, 2, 3}));
}

void NotesViewTest::paneAndLayout() {
    for (qint64 language : {NSLanguage::kEnglish, qint64(7)}) {
        NSLanguage::shareInstance().setLanguage(language);
        NSRecoryRemindersView view;
        LoadView(view, Notes());
        // Right to left the table reaches the right edge of an 800-wide view.
        const bool rtl = language == 7;
        QCOMPARE(view.Table()->geometry(), rtl ? QRect(250, 0, 550, 500) : QRect(0, 0, 550, 500));
        view.SelectRowEvent(3);
        QCOMPARE(view.InfoView()->Content()->toPlainText(), QString("Wi-Fi: \"abc,123\""));
        QCOMPARE(view.InfoView()->Title()->toPlainText(), QString("Wi-Fi: \"abc,123\""));
        view.SetShowDeleteFile(true);
        QVERIFY(view.InfoView()->isHidden());
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// Every shown line of the pane's title and text stands inside the text's visible width in both
// reading directions: a long note once shifted its right-aligned lines sideways, their first
// letters under the scroll bar.
void NotesViewTest::paneKeepsEveryLineInsideItsText() {
    // A long note as a phone keeps it: a title line, then many lines of long words (one longer
    // than the pane), Arabic and an address without spaces among them.
    std::string text = "Grandma's apple pie\nIngredients and steps, as she wrote them down:\n";
    for (int step = 1; text.size() < 9000; ++step)
        text += "Step " + std::to_string(step) + ": zmormdhxl cduavcoes diqfqyquvfbglchnfyzkqlrfgjnbiqiw rwufrp e\n";
    text += "وصفة الجدة: اخلطي الدقيق والسكر والزبدة ثم أضيفي البيض واحداً تلو الآخر\n"
            "https://example.com/a/very/long/address/without/any/spaces/in/it/index.html\n"
            "diqfqyquvfbglchnfyzkqlrfgjnbiqiwdiqfqyquvfbglchnfyzkqlrfgjnbiqiwdiqfqyquvfbglchnfyzkqlrfgjnbiqiw\n";
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        NSRecoryRemindersView view;
        LoadView(view, DeliverRecords<NSRemindersData>({Note(false, text, kT0)}));
        view.view()->show();
        view.SelectRowEvent(0);
        for (QPlainTextEdit* edit : {view.InfoView()->Title(), view.InfoView()->Content()}) {
            QCoreApplication::processEvents();
            const int width = edit->viewport()->width();
            QVERIFY2(width > 100, c.Name());
            for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
                const QTextLayout* layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    const QString shown = block.text().mid(line.textStart(), line.textLength()).trimmed();
                    if (shown.isEmpty()) continue;
                    const int from =
                        block.position() + line.textStart() + int(block.text().mid(line.textStart()).indexOf(shown));
                    for (const int at : {from, from + int(shown.size())}) {
                        QTextCursor cursor(edit->document());
                        cursor.setPosition(at);
                        const int x = edit->cursorRect(cursor).x();
                        QVERIFY2(x >= 0 && x <= width, c.Name() + " " + shown.toUtf8() + " at " + QByteArray::number(x));
                    }
                }
            }
        }
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void NotesViewTest::exportReadBack() {
    NSRecoryRemindersView view;
    LoadView(view, Notes());
    view.TickRow(3, true);
    view.TickRow(1, true);
    QTemporaryDir out;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    const QString header = Localized("MemoDataStruct");
    QCOMPARE(ReadCsv(out.filePath(Localized("Memo") + ".csv")),
             (std::vector<QStringList>{header.split(','),
                                       {"Wi-Fi: \"abc，123\"", CsvFile::TimeText(kT0 + 183), "Wi-Fi: \"abc，123\"", Localized("Delete")},
                                       {"Meeting notes", CsvFile::TimeText(kT0 + 61), "Meeting notes", Localized("NotDelete")}}));

    // The shopping note: one line, its line breaks gone and its commas full-width, quotes kept.
    view.AllSelect();
    QTemporaryDir all;
    QCOMPARE(RunExport(*view.SaveSnapshot(), all.path()), 0);
    const auto lines = ReadCsv(all.filePath(Localized("Memo") + ".csv"));
    QCOMPARE(lines.size(), size_t(5));
    const QString shopping = "Shopping， Saturdaymilk， \"free range\" eggs- bread";
    QCOMPARE(lines.at(1), (QStringList{shopping, CsvFile::TimeText(kT0), shopping, Localized("NotDelete")}));
    QCOMPARE(lines.at(3), (QStringList{shopping, CsvFile::TimeText(kT0 + 122), shopping, Localized("Delete")}));
}

RECORY_QTEST_MAIN(NotesViewTest)
#include "NotesView_test.moc"
