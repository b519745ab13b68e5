// The call history view and, through it, the shared table base: counts, the show-deleted
// filter, search by number and name, ticks through cells, the header box and the container's
// select-all, the saved CSV read back field by field, the duration text, the model tester, and
// names of either writing direction aligned to the table's reading side in their own order.
#include <QAbstractItemModelTester>
#include <QTest>

#include "CallLogColumns.h"
#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecoryCallLogView.h"
#include "NSUserDefaults.h"
#include "PaintedInk.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"
#include "ViewTestSupport.h"

namespace {
constexpr qint64 kT0 = 1600000000;

// Anna (live), Bob with a comma and a line break in his name (deleted), an unnamed call
// (deleted) and Carol (live, outgoing).
Delivered<NSCallLogData> Calls() {
    return DeliverRecords<NSCallLogData>({
        {false, 0, kT0, 59, "Anna Lee", "+8613812345678"},
        {true, 1, kT0 + 60, 3600, "Stone, Bob\nJr", "+14155550100"},
        {true, 0, kT0 + 120, 0, "", "10086"},
        {false, 1, kT0 + 180, 36000, "carol", ""},
    });
}

// The base's other rules, as later views use them: a header click that keeps hidden ticks, and
// ticks compared by a text (here the name) instead of by record.
struct CallsByName : CallLogColumns {
    static QString TickKey(const Record& call) { return QString::fromStdString(call.Name); }
};
class KeepHiddenView : public NSRecoryTableView {
public:
    KeepHiddenView() : NSRecoryTableView(6, {AllSelectScope::FullList, HeaderClickRule::KeepHidden, false}) {
        m_calls = new RecordTableModelOf<CallsByName>(this);
        SetModel(m_calls);
    }
    void AddRecoryFile(const RecoryResults& results) override {
        m_calls->SetRecords(SharedRecords<NSCallLogData>(RecoryResultsAs<Delivered<NSCallLogData>>(results)));
        RecordsStored();
        UpdataUiFinish();
    }

protected:
    void ClearRecords() override { m_calls->SetRecords({}); }
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>&) const override { return nullptr; }

private:
    RecordTableModelOf<CallsByName>* m_calls;
};

QStringList ShownNames(NSRecoryTableView& view) {
    QStringList names;
    for (int r = 0; r < view.Proxy()->rowCount(); ++r)
        names << view.Proxy()->index(r, CallLogColumns::Name).data().toString();
    return names;
}
}  // namespace

class CallLogViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void durationText_data();
    void durationText();
    void countsFilterAndModel();
    void search_data();
    void search();
    void ticksAndHeaderBox();
    void exportsTickedAndAll();
    void keepHiddenAndTickByText();
    void namesStandOnTheReadingSide();

private:
    QTemporaryDir m_defaults;
};

void CallLogViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void CallLogViewTest::durationText_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "00:00:00";
    QTest::newRow("59") << qint64(59) << "00:00:59";
    QTest::newRow("60") << qint64(60) << "00:01:00";
    QTest::newRow("3599") << qint64(3599) << "00:59:59";
    QTest::newRow("3600") << qint64(3600) << "01:00:00";
    QTest::newRow("36000") << qint64(36000) << "10:00:00";
    QTest::newRow("hours without limit") << qint64(100 * 3600 + 61) << "100:01:01";
    QTest::newRow("negative") << qint64(-61) << "-00:01:01";
}

void CallLogViewTest::durationText() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(CallLogColumns::DurationText(seconds), text);
}

void CallLogViewTest::countsFilterAndModel() {
    NSRecoryCallLogView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester modelTester(view.Calls(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.StartUpdateUI();
    view.AddRecoryFile(Calls());
    QVERIFY(view.isUpDateUI());
    QVERIFY(d.counts.empty());  // nothing is reported before the refresh
    view.RefreshNow();
    QCOMPARE(d.counts, (std::vector<std::pair<qint64, quint64>>{{6, 4}}));
    QCOMPARE(view.AllSelectNum(), quint64(4));

    // Texts, raw values and the deleted mark of one row.
    const QModelIndex bob = view.Calls()->index(1, CallLogColumns::Length);
    QCOMPARE(bob.data().toString(), QString("01:00:00"));
    QCOMPARE(bob.data(RecordTableModel::SortRole).toLongLong(), 3600);
    QVERIFY(bob.data(RecordTableModel::DeletedRole).toBool());
    QCOMPARE(view.Calls()->index(2, CallLogColumns::Name).data().toString(), Localized("Unknown"));
    QCOMPARE(view.Calls()->index(3, CallLogColumns::Type).data().toString(), Localized("TypeOut"));
    QCOMPARE(view.Calls()->headerData(CallLogColumns::Phone, Qt::Horizontal, Qt::DisplayRole).toString(),
             Localized("PhoneCell"));

    view.SetShowDeleteFile(true);
    QCOMPARE(ShownNames(view), (QStringList{"Stone, Bob\nJr", Localized("Unknown")}));
    view.SetShowDeleteFile(false);
    QCOMPARE(view.Proxy()->rowCount(), 4);

    // An empty delivery shows "no data" and reports 0.
    view.StartUpdateUI();
    view.AddRecoryFile(DeliverRecords<NSCallLogData>({}));
    view.RefreshNow();
    QCOMPARE(d.counts.back(), (std::pair<qint64, quint64>{6, 0}));
    QCOMPARE(view.Proxy()->rowCount(), 0);
}

void CallLogViewTest::search_data() {
    QTest::addColumn<bool>("deletedOnly");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("digits of a number") << false << "1381" << QStringList{"Anna Lee"};
    QTest::newRow("name in capitals") << false << "CAROL" << QStringList{"carol"};
    QTest::newRow("part of a name, any case") << false << "sToNe" << QStringList{"Stone, Bob\nJr"};
    QTest::newRow("empty fields never match") << false << "+" << QStringList{"Anna Lee", "Stone, Bob\nJr"};
    QTest::newRow("deleted only") << true << "1" << QStringList{"Stone, Bob\nJr", Localized("Unknown")};
    QTest::newRow("deleted only, live match hidden") << true << "anna" << QStringList{};
}

void CallLogViewTest::search() {
    QFETCH(bool, deletedOnly);
    QFETCH(QString, key);
    QFETCH(QStringList, shown);
    NSRecoryCallLogView view;
    view.StartUpdateUI();
    view.AddRecoryFile(Calls());
    view.RefreshNow();
    view.SearchKey(key);
    view.SetShowDeleteFile(deletedOnly);  // the active search is re-run over the new source
    QCOMPARE(ShownNames(view), shown);
    QCOMPARE(view.GetSearchKey(), key.toLower());
    // An empty key ends the search; a second empty key changes nothing.
    view.SearchKey(QString());
    QVERIFY(!view.isSearchKey());
    QCOMPARE(view.Proxy()->rowCount(), deletedOnly ? 2 : 4);
}

void CallLogViewTest::ticksAndHeaderBox() {
    NSRecoryCallLogView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    view.StartUpdateUI();
    view.AddRecoryFile(Calls());
    view.RefreshNow();

    // Cells: ticking twice keeps one entry; the box turns on once every shown row is ticked.
    view.SetShowDeleteFile(true);
    view.TickRow(0, true);
    view.TickRow(0, true);
    QCOMPARE(view.Model()->TickedCount(), 1);
    QVERIFY(!view.TableHeadr()->isSelect());
    view.TickRow(1, true);
    QVERIFY(view.TableHeadr()->isSelect());
    QCOMPARE(d.allSelect, (std::vector<bool>{false, false}));  // 2 of 4 is not everything
    view.TickRow(1, false);
    QVERIFY(!view.TableHeadr()->isSelect());

    // The header box: a click selects exactly the shown records, a second click none.
    view.SetShowDeleteFile(false);
    view.HeaderClicked(CallLogColumns::Phone);  // other columns do nothing
    QCOMPARE(view.Model()->TickedCount(), 1);
    view.HeaderClicked(CallLogColumns::SelectCell);
    QVERIFY(view.TableHeadr()->isSelect());
    QCOMPARE(view.Model()->TickedCount(), 4);
    QCOMPARE(d.allSelect.back(), true);
    view.HeaderClicked(CallLogColumns::SelectCell);
    QCOMPARE(view.Model()->TickedCount(), 0);
    QVERIFY(!view.isSelectData());

    // The container's select-all takes the shown calls in this view.
    view.SearchKey("anna");
    view.AllSelect();
    QCOMPARE(view.Model()->TickedRows(), (std::vector<int>{0}));
    QVERIFY(view.TableHeadr()->isSelect());
    view.ClearSelect();
    QVERIFY(!view.isSelectData() && !view.TableHeadr()->isSelect());

    // A new scan starts with nothing ticked.
    view.TickRow(0, true);
    view.StartUpdateUI();
    QVERIFY(!view.isSelectData());
    QCOMPARE(view.GetSearchKey(), QString());
}

void CallLogViewTest::exportsTickedAndAll() {
    NSRecoryCallLogView view;
    view.StartUpdateUI();
    view.AddRecoryFile(Calls());
    view.RefreshNow();
    QVERIFY(!view.SaveSnapshot());  // nothing ticked: nothing to save

    const QString header = Localized("CallLogDataStruct");
    const QStringList anna = {"Anna Lee", "+8613812345678", CsvFile::TimeText(kT0), Localized("TypeInto"), "00:00:59",
                              Localized("NotDelete")};
    const QStringList bob = {"Stone， BobJr", "+14155550100", CsvFile::TimeText(kT0 + 60), Localized("TypeOut"),
                             "01:00:00", Localized("Delete")};
    const QStringList unnamed = {Localized("Unknown"), "10086", CsvFile::TimeText(kT0 + 120), Localized("TypeInto"),
                                 "00:00:00", Localized("Delete")};
    const QStringList carol = {"carol", "", CsvFile::TimeText(kT0 + 180), Localized("TypeOut"), "10:00:00",
                               Localized("NotDelete")};

    // Ticked records are saved in ticking order.
    view.TickRow(1, true);
    view.TickRow(0, true);
    QTemporaryDir out;
    RecordingUpdateDelegate progress;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path(), &progress), 0);
    const QString file = out.filePath(Localized("CallLog") + ".csv");
    QCOMPARE(ReadCsv(file), (std::vector<QStringList>{header.split(','), bob, anna}));
    QCOMPARE(progress.progress, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));

    // Everything ticked (in another order) saves the full list in its own order, into a new
    // file beside the first: an earlier save is never appended to.
    view.AllSelect();
    view.Model()->SetTicked({3, 2, 1, 0});
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    QCOMPARE(ReadCsv(out.filePath(Localized("CallLog") + " (2).csv")),
             (std::vector<QStringList>{header.split(','), anna, bob, unnamed, carol}));
    QCOMPARE(ReadCsv(file).size(), size_t(3));

    // A stop request ends the export before the next record; the rows written stay.
    QTemporaryDir stopped;
    RecordingUpdateDelegate stopper;
    stopper.stopAfter = 2;
    RunExport(*view.SaveSnapshot(), stopped.path(), &stopper);
    QCOMPARE(ReadCsv(stopped.filePath(Localized("CallLog") + ".csv")).size(), size_t(3));
}

void CallLogViewTest::keepHiddenAndTickByText() {
    KeepHiddenView view;
    view.StartUpdateUI();
    auto calls = Calls();
    auto twin = std::make_shared<NSCallLogData>(*calls->at(0));  // a second call of "Anna Lee"
    std::vector<std::shared_ptr<NSCallLogData>> list(calls->begin(), calls->end());
    list.push_back(twin);
    view.AddRecoryFile(Deliver(std::move(list)));

    // Rows with the same text tick and untick together.
    view.TickRow(0, true);
    QCOMPARE(view.Model()->TickedRows(), (std::vector<int>{0, 4}));
    view.TickRow(4, false);
    QCOMPARE(view.Model()->TickedCount(), 0);

    // With a search on, the header box adds the shown records and keeps the hidden ticked one;
    // off unticks everything, hidden ones included.
    view.TickRow(3, true);  // carol
    view.SearchKey("stone");
    view.HeaderClicked(CallLogColumns::SelectCell);
    QCOMPARE(view.Model()->TickedRows(), (std::vector<int>{3, 1}));
    view.HeaderClicked(CallLogColumns::SelectCell);
    QCOMPARE(view.Model()->TickedCount(), 0);
}

// A name stands at the reading side of its column whatever its own writing: an Arabic name at the
// left of an English table (it once stood at the right), a Latin one at the right of an Arabic or
// Hebrew one. And a name keeps its own order: "Anna عزيز" reads "Anna" first, at the left, in
// every table. Parts of names are painted alone in rows of the same column and looked for.
void CallLogViewTest::namesStandOnTheReadingSide() {
    const std::string arabic = "مريم الأحمد", latin = "Anna Lee", mixed = "Anna عزيز";
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        NSRecoryCallLogView view;
        view.view()->resize(1000, 500);
        view.StartUpdateUI();
        view.AddRecoryFile(DeliverRecords<NSCallLogData>({{false, 0, kT0, 1, arabic, "1"},
                                                          {false, 0, kT0, 1, latin, "2"},
                                                          {false, 0, kT0, 1, mixed, "3"},
                                                          {false, 0, kT0, 1, "Anna", "4"},
                                                          {false, 0, kT0, 1, "عزيز", "5"}}));
        view.RefreshNow();
        view.UpdateLanguage();
        QTableView& table = *view.Table();
        table.setFont(WholePixelFont(table.font()));
        view.view()->show();
        QCoreApplication::processEvents();
        const auto cell = [&](int row) {
            return table.viewport()
                ->grab(table.visualRect(view.Proxy()->index(row, CallLogColumns::Name)))
                .toImage();
        };
        const QImage first = cell(0);
        const QRect area = first.rect().adjusted(1, 0, -1, 0);
        const QColor paper = first.pixelColor(area.left(), 1);
        for (int row : {0, 1}) {
            const InkSpan ink = InkColumns(cell(row), area, paper);
            const QByteArray where = c.Name() + " row " + QByteArray::number(row);
            QVERIFY2(!ink.empty(), where);
            const int fromLeft = ink.first - area.left(), fromRight = area.right() - ink.last;
            QVERIFY2(c.rightToLeft ? fromRight < fromLeft : fromLeft < fromRight,
                     where + " ink " + QByteArray::number(ink.first) + ".." + QByteArray::number(ink.last) +
                         " of " + QByteArray::number(area.width()));
        }
        const QImage both = cell(2);
        const auto anna = FindInk(both, area, cell(3), area, paper),
                   aziz = FindInk(both, area, cell(4), area, paper);
        QVERIFY2(anna && aziz && anna->error < 0.2 && aziz->error < 0.2, c.Name());
        QVERIFY2(anna->columns.last < aziz->columns.first, c.Name());
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

RECORY_QTEST_MAIN(CallLogViewTest)
#include "CallLogView_test.moc"
