// The calendar view: the events' columns (location "Unknown" when missing, times to the
// minute), the count, the show-deleted filter and the search by title and notes, the detail
// pane and its place in both writing directions, the header box that keeps hidden ticks, and
// the CSV read back field by field (times to the second, notes on one line). The model under
// the shared table base is checked by QAbstractItemModelTester while all of this happens.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>

#include "CalendarColumns.h"
#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecoryCalendarView.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "TableViewTestSupport.h"

namespace {
constexpr qint64 kT0 = 1700000000;
using C = CalendarColumns;

// A meeting whose place and notes hold commas, quotes and line breaks (live), a deleted
// appointment without a place, a trip (live) and a deleted lunch.
Delivered<NSCalendarData> Events() {
    return DeliverRecords<NSCalendarData>({
        {false, "Team meeting, Q3", "Room 4, 2nd floor", "Agenda:\n- budget, \"draft\"\n- plan", kT0, kT0 + 5400},
        {true, "Dentist", "", "bring the card", kT0 + 86400, kT0 + 88200},
        {false, "Trip to Paris", "Gare de Lyon", "", kT0 + 172800, kT0 + 432000},
        {true, "team lunch", "Café Nord", "with Bob", kT0 + 200000, kT0 + 203600},
    });
}

QString Minutes(qint64 t) { return CsvFile::TimeText(t, "yyyy-MM-dd HH:mm"); }
}  // namespace

class CalendarViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnsCountsAndFilter();
    void search_data();
    void search();
    void detailPane();
    void paneLayout_data();
    void paneLayout();
    void columnsFitTheTable();
    void longTextsTakeRoomFromRoomyColumns();
    void headerBoxKeepsHiddenTicks();
    void exportReadBack();

private:
    QTemporaryDir m_defaults;
};

void CalendarViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void CalendarViewTest::columnsCountsAndFilter() {
    NSRecoryCalendarView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester modelTester(view.Records(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    LoadView(view, Events());
    QCOMPARE(d.counts, (std::vector<std::pair<qint64, quint64>>{{11, 4}}));

    QCOMPARE(ShownColumn(view, C::Title), (QStringList{"Team meeting, Q3", "Dentist", "Trip to Paris", "team lunch"}));
    QCOMPARE(ShownColumn(view, C::Addres),
             (QStringList{"Room 4, 2nd floor", Localized("Unknown"), "Gare de Lyon", "Café Nord"}));
    QCOMPARE(ShownColumn(view, C::BeginTime).at(0), Minutes(kT0));
    QCOMPARE(ShownColumn(view, C::EndTime).at(2), Minutes(kT0 + 432000));
    QCOMPARE(view.Records()->index(0, C::BeginTime).data(RecordTableModel::SortRole).toLongLong(), kT0);
    const QStringList titles = {Localized("TitleCell"), Localized("AddresCell"), Localized("StartTimeCell"),
                                Localized("EndTimeCell")};
    for (int c = C::Title; c < C::ColumnCount; ++c)
        QCOMPARE(view.Records()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles.at(c - 1));

    view.SetShowDeleteFile(true);
    QCOMPARE(ShownColumn(view, C::Title), (QStringList{"Dentist", "team lunch"}));
    QVERIFY(view.Proxy()->index(0, C::Title).data(RecordTableModel::DeletedRole).toBool());
    view.TickRow(0, true);  // the testers watch the tick's change too
    view.SetShowDeleteFile(false);
    QCOMPARE(view.Proxy()->rowCount(), 4);

    view.StartUpdateUI();
    view.AddRecoryFile(DeliverRecords<NSCalendarData>({}));
    view.RefreshNow();
    QCOMPARE(d.counts.back(), (std::pair<qint64, quint64>{11, 0}));
}

void CalendarViewTest::search_data() {
    QTest::addColumn<bool>("deletedOnly");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("title, any case") << false << "TEAM" << QStringList{"Team meeting, Q3", "team lunch"};
    QTest::newRow("a word of the notes") << false << "Budget" << QStringList{"Team meeting, Q3"};
    QTest::newRow("the place is not searched") << false << "gare" << QStringList{};
    QTest::newRow("deleted only") << true << "team" << QStringList{"team lunch"};
}

void CalendarViewTest::search() {
    QFETCH(bool, deletedOnly);
    QFETCH(QString, key);
    QFETCH(QStringList, shown);
    NSRecoryCalendarView view;
    LoadView(view, Events());
    view.SearchKey(key);
    view.SetShowDeleteFile(deletedOnly);
    QCOMPARE(ShownColumn(view, C::Title), shown);
    view.SearchKey(QString());
    QCOMPARE(view.Proxy()->rowCount(), deletedOnly ? 2 : 4);
}

void CalendarViewTest::detailPane() {
    NSRecoryCalendarView view;
    LoadView(view, Events());
    TitleContentPane* pane = view.InfoView();
    QVERIFY(pane->isHidden());
    QCOMPARE(pane->ShowInfoTitle()->text(), Localized("TitleCell"));
    QCOMPARE(pane->ShowInfoContent()->text(), Localized("ContentCell"));

    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;
        QString title, content;
    };
    const Step steps[] = {
        {"click the meeting", [&] { view.SelectClickEvent(0); }, true, "Team meeting, Q3", "Agenda:\n- budget, \"draft\"\n- plan"},
        {"arrow to the dentist", [&] { view.SelectRowEvent(1); }, true, "Dentist", "bring the card"},
        {"arrow beyond the rows", [&] { view.SelectRowEvent(7); }, true, "Dentist", "bring the card"},
        {"click beside the rows", [&] { view.SelectClickEvent(-1); }, false, {}, {}},
        {"click the trip", [&] { view.SelectClickEvent(2); }, true, "Trip to Paris", ""},
        {"a search", [&] { view.SearchKey("team"); }, false, {}, {}},
        {"click the found lunch", [&] { view.SelectClickEvent(1); }, true, "team lunch", "with Bob"},
        {"the deleted filter", [&] { view.SetShowDeleteFile(true); }, false, {}, {}},
    };
    for (const Step& s : steps) {
        s.act();
        QVERIFY2(pane->isHidden() != s.shown, s.what);
        if (!s.shown) continue;
        QCOMPARE(pane->Title()->toPlainText(), s.title);
        QCOMPARE(pane->Content()->toPlainText(), s.content);  // plain text, line breaks kept
    }
}

void CalendarViewTest::paneLayout_data() {
    QTest::addColumn<qint64>("language");
    QTest::addColumn<QRect>("table");
    QTest::addColumn<int>("paneX");
    QTest::addColumn<bool>("alignedRight");
    // An 800 x 500 view, the pane 230 x 400: at the right, 10 from the edge and the table; right
    // to left at 10 from the left, the table 10 beside it and up to the right edge.
    QTest::newRow("left to right") << NSLanguage::kEnglish << QRect(0, 0, 550, 500) << 560 << false;
    QTest::newRow("right to left") << qint64(7) << QRect(250, 0, 550, 500) << 10 << true;
}

void CalendarViewTest::paneLayout() {
    QFETCH(qint64, language);
    QFETCH(QRect, table);
    QFETCH(int, paneX);
    QFETCH(bool, alignedRight);
    NSLanguage::shareInstance().setLanguage(language);
    NSRecoryCalendarView view;
    LoadView(view, Events());
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    QCOMPARE(view.Table()->geometry(), table);
    QCOMPARE(view.InfoView()->pos(), QPoint(paneX, 50));
    QCOMPARE(bool(view.InfoView()->ShowInfoTitle()->alignment() & Qt::AlignRight), alignedRight);
    QVERIFY(view.InfoView()->ShowInfoTitle()->alignment() & Qt::AlignAbsolute);  // whatever the text's direction
}

void CalendarViewTest::columnsFitTheTable() {
    // Title and place want 170 and 130; the two times keep room for their text. A wide table
    // gives every column what it wants, a narrower one shrinks title and place; nothing runs out
    // of view and no time is cut.
    for (const int width : {1200, 800, 700}) {
        NSRecoryCalendarView view;
        LoadView(view, Events(), {width, 500});
        view.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.view()));
        QHeaderView* header = view.Table()->horizontalHeader();
        const QString what = QString::number(width);
        QVERIFY2(header->length() <= view.Table()->viewport()->width(), qPrintable(what));
        const int timeText = view.Table()->fontMetrics().horizontalAdvance(Minutes(kT0));
        QVERIFY2(header->sectionSize(C::BeginTime) > timeText && header->sectionSize(C::EndTime) > timeText, qPrintable(what));
        const int title = header->sectionSize(C::Title);
        QVERIFY2(width == 1200 ? title == 170 : title < 170 && title >= 60, qPrintable(what));
    }
}

// A place longer than the column prefers, beside times that leave room: the place is shown
// whole, in every width where the table has the room for it, and the captions too.
void CalendarViewTest::longTextsTakeRoomFromRoomyColumns() {
    const QString place = QStringLiteral("Italian place on Market Street, upstairs");
    for (const int width : {1200, 1000}) {
        NSRecoryCalendarView view;
        LoadView(view, DeliverRecords<NSCalendarData>({{false, "Dinner", place.toStdString(), "", kT0, kT0 + 3600}}),
                 {width, 500});
        view.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.view()));
        QHeaderView* header = view.Table()->horizontalHeader();
        const QString what = QString::number(width);
        QVERIFY2(header->length() <= view.Table()->viewport()->width(), qPrintable(what));
        QVERIFY2(header->sectionSize(C::Addres) > view.Table()->fontMetrics().horizontalAdvance(place),
                 qPrintable(what + ": " + QString::number(header->sectionSize(C::Addres))));
        for (int column = C::Title; column <= C::EndTime; ++column) {
            const QString caption = view.Table()->model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) > header->fontMetrics().horizontalAdvance(caption), qPrintable(caption));
        }
    }
}

void CalendarViewTest::headerBoxKeepsHiddenTicks() {
    NSRecoryCalendarView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    LoadView(view, Events());
    view.TickRow(2, true);  // the trip
    view.SearchKey("team");
    view.HeaderClicked(C::SelectCell);
    QVERIFY(view.TableHeadr()->isSelect());
    QCOMPARE(view.Records()->TickedRows(), (std::vector<int>{2, 0, 3}));
    QCOMPARE(d.allSelect.back(), false);
    view.HeaderClicked(C::SelectCell);  // off: everything, hidden ticks included
    QCOMPARE(view.Records()->TickedCount(), 0);
    // The view's own select-all follows the same rule; the header box stays as it is.
    view.TickRow(0, true);
    view.SearchKey(QString());
    view.SearchKey("dentist");
    view.AllSelectEvent(true);
    QCOMPARE(view.Records()->TickedRows(), (std::vector<int>{0, 1}));
    // The container's select-all takes every event, whatever is shown.
    view.SetShowDeleteFile(true);
    view.AllSelect();
    QCOMPARE(view.Records()->TickedCount(), 4);
    QVERIFY(view.TableHeadr()->isSelect());
}

void CalendarViewTest::exportReadBack() {
    NSRecoryCalendarView view;
    LoadView(view, Events());
    const QStringList meeting = {"Team meeting， Q3", "Room 4， 2nd floor", CsvFile::TimeText(kT0),
                                 CsvFile::TimeText(kT0 + 5400), "Agenda:- budget， \"draft\"- plan", Localized("NotDelete")};
    const QStringList dentist = {"Dentist", Localized("Unknown"), CsvFile::TimeText(kT0 + 86400),
                                 CsvFile::TimeText(kT0 + 88200), "bring the card", Localized("Delete")};
    const QStringList trip = {"Trip to Paris", "Gare de Lyon", CsvFile::TimeText(kT0 + 172800),
                              CsvFile::TimeText(kT0 + 432000), "", Localized("NotDelete")};
    const QStringList lunch = {"team lunch", "Café Nord", CsvFile::TimeText(kT0 + 200000),
                               CsvFile::TimeText(kT0 + 203600), "with Bob", Localized("Delete")};
    QCOMPARE(meeting.at(2).size(), 19);  // to the second: "yyyy-MM-dd HH:mm:ss"
    const QStringList header = Localized("CalendarDataStruct").split(',');
    QCOMPARE(header.size(), 6);

    // Ticked events in ticking order, into "<Calendar>.csv" directly in the chosen folder.
    view.TickRow(3, true);
    view.TickRow(0, true);
    QTemporaryDir out;
    RecordingUpdateDelegate progress;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path(), &progress), 0);
    QCOMPARE(FilesIn(out.path()), QStringList{Localized("Calendar") + ".csv"});
    QCOMPARE(ReadCsv(out.filePath(Localized("Calendar") + ".csv")), (std::vector<QStringList>{header, lunch, meeting}));
    QCOMPARE(progress.progress, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));

    // Everything ticked: the full list in its own order.
    QTemporaryDir all;
    view.AllSelect();
    QCOMPARE(RunExport(*view.SaveSnapshot(), all.path()), 0);
    QCOMPARE(ReadCsv(all.filePath(Localized("Calendar") + ".csv")),
             (std::vector<QStringList>{header, meeting, dentist, trip, lunch}));
}

RECORY_QTEST_MAIN(CalendarViewTest)
#include "CalendarView_test.moc"
