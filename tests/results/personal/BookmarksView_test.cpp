// The bookmarks view: one table without a pane, searched by title and address, ticked by
// title (ticking one bookmark ticks every shown bookmark of its title), the layout kept in both
// writing directions, and the CSV read back field by field (a title with "/", commas made
// full-width, line breaks removed: three fields on every line).
#include <QAbstractItemModelTester>
#include <QTest>

#include "BookmarkColumns.h"
#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecoryBookmarksView.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "TableViewTestSupport.h"

namespace {
using C = BookmarkColumns;

// Two bookmarks of the title "News / World" (one deleted), a guide, and a deleted bookmark
// whose title holds a comma, quotes and a line break.
Delivered<NSBookmarksData> Bookmarks() {
    return DeliverRecords<NSBookmarksData>({
        {false, "News / World", "https://news.example.com/world?a=1,2"},
        {false, "Guide", "https://docs.example.org/guide"},
        {true, "News / World", "https://old.example.net/"},
        {true, "Recipes, \"best\"\nones", "https://food.example/r"},
    });
}
}  // namespace

class BookmarksViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnsSearchAndLayout();
    void ticksByTitle();
    void exportReadBack();

private:
    QTemporaryDir m_defaults;
};

void BookmarksViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void BookmarksViewTest::columnsSearchAndLayout() {
    for (qint64 language : {NSLanguage::kEnglish, qint64(7)}) {
        NSLanguage::shareInstance().setLanguage(language);
        NSRecoryBookmarksView view;
        RecordingUpdateDelegate d;
        view.setDelegate(&d);
        QAbstractItemModelTester tester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        LoadView(view, Bookmarks());
        QCOMPARE(d.counts, (std::vector<std::pair<qint64, quint64>>{{8, 4}}));
        QCOMPARE(view.Table()->geometry(), QRect(0, 0, 800, 500));  // the same in both directions
        QCOMPARE(view.Records()->headerData(C::Address, Qt::Horizontal, Qt::DisplayRole).toString(),
                 Localized("BookmarksURLCell"));
        QCOMPARE(ShownColumn(view, C::Address).at(1), QString("https://docs.example.org/guide"));
        view.SearchKey("DOCS.example");  // part of an address
        QCOMPARE(ShownColumn(view, C::Bookmarks), QStringList{"Guide"});
        view.SearchKey("news /");
        view.SetShowDeleteFile(true);
        QCOMPARE(ShownColumn(view, C::Address), QStringList{"https://old.example.net/"});
        view.SelectClickEvent(0);  // no pane: nothing to show
        view.SelectRowEvent(0);
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void BookmarksViewTest::ticksByTitle() {
    NSRecoryBookmarksView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    LoadView(view, Bookmarks());
    RecordTableModel& model = *view.Records();
    view.TickRow(2, true);
    QCOMPARE(model.TickedRows(), (std::vector<int>{0, 2}));
    view.TickRow(0, false);
    QCOMPARE(model.TickedCount(), 0);

    // The deleted one ticked under the filter: the live one of that title shows ticked after
    // the filter is off, but only the deleted one is saved.
    view.SetShowDeleteFile(true);
    view.TickRow(0, true);
    view.SetShowDeleteFile(false);
    QVERIFY(model.isTicked(0) && !model.isRecordTicked(0));
    QTemporaryDir out;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    QCOMPARE(ReadCsv(out.filePath(Localized("Bookmarks") + ".csv")),
             (std::vector<QStringList>{Localized("BookmarksDataStruct").split(','),
                                       {"News / World", "https://old.example.net/", Localized("Delete")}}));
    // A header click takes the shown records and compares records, not titles.
    view.HeaderClicked(C::SelectCell);
    QCOMPARE(model.TickedCount(), 4);
    QCOMPARE(d.allSelect.back(), true);
}

void BookmarksViewTest::exportReadBack() {
    NSRecoryBookmarksView view;
    LoadView(view, Bookmarks());
    view.AllSelect();
    QTemporaryDir out;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    const std::vector<QStringList> expected = {
        Localized("BookmarksDataStruct").split(','),
        {"News / World", "https://news.example.com/world?a=1，2", Localized("NotDelete")},
        {"Guide", "https://docs.example.org/guide", Localized("NotDelete")},
        {"News / World", "https://old.example.net/", Localized("Delete")},
        {"Recipes， \"best\"ones", "https://food.example/r", Localized("Delete")},
    };
    QCOMPARE(ReadCsv(out.filePath(Localized("Bookmarks") + ".csv")), expected);
}

RECORY_QTEST_MAIN(BookmarksViewTest)
#include "BookmarksView_test.moc"
