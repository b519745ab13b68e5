// The reminders view (NSRecoryMemoView): its columns (list, location, the localised state, the
// date), the search by title and notes only, the header box and the container's select-all,
// the detail pane and the right-to-left layout that leaves 10 points at the right edge, and the
// CSV read back field by field (seven fields, notes on one line).
#include <QAbstractItemModelTester>
#include <QTest>

#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecoryMemoView.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "ReminderColumns.h"
#include "TableViewTestSupport.h"

namespace {
constexpr qint64 kT0 = 1710000000;
using C = ReminderColumns;

// Open "Buy milk, eggs" in "Home" with notes of several lines (live); a completed, deleted
// "Call Anna" at the office; "Pay rent" without list or place (live); a deleted open reminder
// whose list and place hold the word "milk" (never searched).
Delivered<NSMemoData> Reminders() {
    return DeliverRecords<NSMemoData>({
        {false, "Buy milk, eggs", "Home", "2 litres\n\"organic\", if any", "Corner shop", false, 0, kT0},
        {true, "Call Anna", "Work", "about the offer", "Office", true, 0, kT0 + 3600},
        {false, "Pay rent", "", "", "", false, 0, kT0 + 7200},
        {true, "Water plants", "Milk run", "", "Milkwood Rd", true, 0, kT0 + 10800},
    });
}
}  // namespace

class RemindersViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnsAndCounts();
    void search_data();
    void search();
    void ticksAndSelectAll();
    void paneAndLayout();
    void exportReadBack();

private:
    QTemporaryDir m_defaults;
};

void RemindersViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void RemindersViewTest::columnsAndCounts() {
    NSRecoryMemoView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester tester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    LoadView(view, Reminders());
    QCOMPARE(d.counts, (std::vector<std::pair<qint64, quint64>>{{9, 4}}));
    QCOMPARE(ShownColumn(view, C::List), (QStringList{"Home", "Work", "", "Milk run"}));
    QCOMPARE(ShownColumn(view, C::Location), (QStringList{"Corner shop", "Office", "", "Milkwood Rd"}));
    const QString done = Localized("CompleteCell"), open = Localized("NotCompleteCell");
    QCOMPARE(ShownColumn(view, C::State), (QStringList{open, done, open, done}));
    QCOMPARE(ShownColumn(view, C::Date).at(1), CsvFile::TimeText(kT0 + 3600));  // to the second
    QCOMPARE(view.Records()->headerData(C::State, Qt::Horizontal, Qt::DisplayRole).toString(), Localized("StateCell"));
    view.SetShowDeleteFile(true);
    QCOMPARE(ShownColumn(view, C::Title), (QStringList{"Call Anna", "Water plants"}));
}

void RemindersViewTest::search_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("title in capitals") << "MILK" << QStringList{"Buy milk, eggs"};
    QTest::newRow("notes") << "offer" << QStringList{"Call Anna"};
    QTest::newRow("list name is not searched") << "work" << QStringList{};
    QTest::newRow("location is not searched") << "office" << QStringList{};
}

void RemindersViewTest::search() {
    QFETCH(QString, key);
    QFETCH(QStringList, shown);
    NSRecoryMemoView view;
    LoadView(view, Reminders());
    view.SearchKey(key);
    QCOMPARE(ShownColumn(view, C::Title), shown);
}

void RemindersViewTest::ticksAndSelectAll() {
    NSRecoryMemoView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    LoadView(view, Reminders());
    // A header click selects exactly the shown reminders (earlier ticks dropped), again none.
    view.TickRow(2, true);
    view.SetShowDeleteFile(true);
    view.HeaderClicked(C::SelectCell);
    QCOMPARE(view.Records()->TickedRows(), (std::vector<int>{1, 3}));
    QCOMPARE(d.allSelect.back(), false);
    view.HeaderClicked(C::SelectCell);
    QVERIFY(!view.isSelectData());
    // The view's own select-all takes the shown ones; the container's takes every reminder.
    view.AllSelectEvent(true);
    QCOMPARE(view.Records()->TickedCount(), 2);
    view.AllSelect();
    QCOMPARE(view.Records()->TickedCount(), 4);
    QVERIFY(view.TableHeadr()->isSelect());
    view.SetShowDeleteFile(false);
    view.TickRow(0, false);
    QVERIFY(!view.TableHeadr()->isSelect());
    QCOMPARE(d.allSelect.back(), false);
}

void RemindersViewTest::paneAndLayout() {
    for (qint64 language : {NSLanguage::kEnglish, qint64(7)}) {
        NSLanguage::shareInstance().setLanguage(language);
        NSRecoryMemoView view;
        LoadView(view, Reminders());
        // An 800-wide view: right to left, the table ends 10 before the right edge.
        const bool rtl = language == 7;
        QCOMPARE(view.Table()->geometry(), rtl ? QRect(250, 0, 540, 500) : QRect(0, 0, 550, 500));
        QCOMPARE(view.InfoView()->x(), rtl ? 10 : 560);
        view.SelectClickEvent(0);
        QVERIFY(!view.InfoView()->isHidden());
        QCOMPARE(view.InfoView()->Title()->toPlainText(), QString("Buy milk, eggs"));
        QCOMPARE(view.InfoView()->Content()->toPlainText(), QString("2 litres\n\"organic\", if any"));
        view.SearchKey("anna");
        QVERIFY(view.InfoView()->isHidden());
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void RemindersViewTest::exportReadBack() {
    NSRecoryMemoView view;
    LoadView(view, Reminders());
    view.AllSelect();
    QTemporaryDir out;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    const QString open = Localized("NotCompleteCell"), done = Localized("CompleteCell");
    const std::vector<QStringList> expected = {
        Localized("RemindersDataStruct").split(','),
        {"Buy milk， eggs", "Home", "Corner shop", open, CsvFile::TimeText(kT0), "2 litres\"organic\"， if any",
         Localized("NotDelete")},
        {"Call Anna", "Work", "Office", done, CsvFile::TimeText(kT0 + 3600), "about the offer", Localized("Delete")},
        {"Pay rent", "", "", open, CsvFile::TimeText(kT0 + 7200), "", Localized("NotDelete")},
        {"Water plants", "Milk run", "Milkwood Rd", done, CsvFile::TimeText(kT0 + 10800), "", Localized("Delete")},
    };
    QCOMPARE(expected.front().size(), 7);
    QCOMPARE(ReadCsv(out.filePath(Localized("Reminders") + ".csv")), expected);
}

RECORY_QTEST_MAIN(RemindersViewTest)
#include "RemindersView_test.moc"
