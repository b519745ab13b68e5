// Deleted records and chat bubbles keep their texts readable: the painted text pixels of a
// deleted record reach 4.5:1 on every row (the design's red reads below that on the tables' grey,
// on white and on the dark selection) and stay red; texts on the bubbles reach 4.5:1 where the
// design's fixed colour falls below 3:1 (the green sent bubble).
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include "Appearance.h"
#include "NSSMSListCell.h"
#include "PaintedContrast.h"
#include "QtTestMain.h"
#include "RecordCellDelegate.h"
#include "RecordTableModel.h"
#include "SmsConversationColumns.h"

class TextColoursTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Appearance::shared().SetForcedName(QString()); }
    void deletedRecordStaysReadableOnTheSelectedRow();
    void bubbleTextsStayReadable();
};

// Row 0 selected, row 1 not; both deleted; on the record tables' own backgrounds and on white.
// The text pixels of each row against the row's own background pixel (taken left of the text).
void TextColoursTest::deletedRecordStaysReadableOnTheSelectedRow() {
    const struct {
        const QString appearance;
        QColor base;
    } cases[] = {{Appearance::kDarkAqua, QColor(33, 34, 35)},
                 {Appearance::kAqua, QColor(236, 236, 236)},
                 {Appearance::kAqua, QColor(Qt::white)}};
    for (const auto& c : cases) {
        Appearance::shared().SetForcedName(c.appearance);
        QStandardItemModel model(2, 1);
        for (int row = 0; row < 2; ++row) {
            model.setData(model.index(row, 0), QStringLiteral("WWWWWWWWWW deleted"));
            model.setData(model.index(row, 0), true, RecordTableModel::DeletedRole);
        }
        QTableView table;
        const QImage picture = PaintedTable(table, model, new RecordCellDelegate, c.base);
        for (int row = 0; row < 2; ++row) {
            const QRect cell = table.visualRect(model.index(row, 0));
            const QColor background = picture.pixelColor(cell.left() + 1, cell.center().y());
            // The text's own pixels (right of the tick mark): readable, and still marked as deleted.
            const QColor letters = StrongestPixel(picture, cell.adjusted(26, 1, -3, -1), background);
            const double ratio = TextContrast::Ratio(letters, background);
            const QString what = c.appearance + " on " + c.base.name() + " row " + QString::number(row) +
                                 ": " + letters.name() + " on " + background.name() + ": " +
                                 QString::number(ratio);
            QVERIFY2(ratio >= 4.5, qPrintable(what));
            QVERIFY2(ReadsAsRed(letters), qPrintable(what));
        }
        // The design's own colour stays the red it names.
        QCOMPARE(RecordCellDelegate::TextColor(true, c.appearance == Appearance::kAqua), QColor(Qt::red));
    }
}

// A sent and a received bubble, each live and deleted: the text against the bubble's fill.
void TextColoursTest::bubbleTextsStayReadable() {
    Appearance::shared().SetForcedName(Appearance::kDarkAqua);
    QStandardItemModel model(4, 1);
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = model.index(row, 0);
        model.setData(index, QStringLiteral("WWWWWW message"));
        model.setData(index, row % 2, SmsMessageColumns::AlignmentRole);  // 0 received, 1 sent
        model.setData(index, row >= 2, RecordTableModel::DeletedRole);
    }
    NSSMSListCell cell;
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = model.index(row, 0);
        QImage picture(500, 60, QImage::Format_ARGB32);
        picture.fill(QColor(33, 34, 35));
        QStyleOptionViewItem option;
        option.rect = picture.rect();
        {
            QPainter painter(&picture);
            cell.paint(&painter, option, index);
        }
        const bool sent = row % 2 == 1;
        const QColor fill = sent ? NSSMSListCell::kSentColor : NSSMSListCell::kReceivedColor;
        const QRect text = sent ? QRect(330, 12, 160, 20) : QRect(16, 12, 160, 20);
        const double ratio = PaintedContrast(picture, text, fill);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("row %1: %2").arg(row).arg(ratio)));
    }
}

RECORY_QTEST_MAIN(TextColoursTest)
#include "TextColours_test.moc"
