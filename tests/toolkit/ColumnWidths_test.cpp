// How table columns share a width: all fit, each its want and the last the rest; too narrow, the
// narrow columns keep their want and the wide ones share the rest, never below their least; and
// the widest text of a column measured from the model.
#include <QStandardItemModel>
#include <QTest>
#include <numeric>

#include "ColumnWidths.h"
#include "QtTestMain.h"

class ColumnWidthsTest : public QObject {
    Q_OBJECT
private slots:
    void columnsShareTheRoom();
    void contentWidthIsTheWidestText();
};

void ColumnWidthsTest::columnsShareTheRoom() {
    using C = ColumnWidths::Column;
    struct Case {
        const char* what;
        std::vector<C> columns;
        int room;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"all fit: the last takes the rest", {{60, 170}, {60, 150}, {48, 120}}, 600, {170, 150, 280}},
        {"a long title beside short columns keeps its text", {{60, 300}, {48, 90}, {48, 120}}, 510, {300, 90, 120}},
        {"too narrow: the short ones keep theirs, the long ones share", {{60, 400}, {60, 300}, {48, 100}}, 500, {200, 200, 100}},
        {"too narrow for the wants: an equal share above the leasts", {{60, 400}, {60, 400}}, 300, {150, 150}},
        {"narrower than the leasts: the leasts", {{100, 400}, {100, 400}}, 150, {100, 100}},
        {"an odd pixel goes to the first", {{10, 100}, {10, 100}}, 61, {31, 30}},
    };
    for (const Case& c : cases) {
        const std::vector<int> widths = ColumnWidths::Share(c.columns, c.room);
        QVERIFY2(widths == c.widths, c.what);
    }
}

void ColumnWidthsTest::contentWidthIsTheWidestText() {
    QStandardItemModel model(3, 2);
    model.setData(model.index(0, 1), QStringLiteral("short"));
    model.setData(model.index(1, 1), QStringLiteral("a much longer text"));
    model.setData(model.index(2, 1), QStringLiteral("two\nlines"));
    const QFontMetrics metrics(QFont{});
    QCOMPARE(ColumnWidths::ContentWidth(model, 1, metrics),
             metrics.horizontalAdvance(QStringLiteral("a much longer text")) + ColumnWidths::kTextPadding);
    QCOMPARE(ColumnWidths::ContentWidth(model, 1, metrics, 1),
             metrics.horizontalAdvance(QStringLiteral("short")) + ColumnWidths::kTextPadding);
    QCOMPARE(ColumnWidths::ContentWidth(QStandardItemModel(0, 2), 1, metrics), 0);
}

RECORY_QTEST_MAIN(ColumnWidthsTest)
#include "ColumnWidths_test.moc"
