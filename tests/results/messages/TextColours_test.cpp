// Deleted records and chat bubbles keep their texts readable: the painted text pixels reach 4.5:1
// where the design's fixed colour falls below 3:1 (the red of a deleted record on the dark
// selection, texts on the green sent bubble), a deleted record stays red on every row, and the
// design's colours stay where they read.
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

// Row 0 selected, row 1 not; both deleted. The text pixels of each row against the row's own
// background pixel (taken left of the text).
void TextColoursTest::deletedRecordStaysReadableOnTheSelectedRow() {
    for (const QString& appearance : {Appearance::kDarkAqua, Appearance::kAqua}) {
        Appearance::shared().SetForcedName(appearance);
        QStandardItemModel model(2, 1);
        for (int row = 0; row < 2; ++row) {
            model.setData(model.index(row, 0), QStringLiteral("WWWWWWWWWW deleted"));
            model.setData(model.index(row, 0), true, RecordTableModel::DeletedRole);
        }
        QTableView table;
        const bool dark = appearance == Appearance::kDarkAqua;
        const QImage picture = PaintedTable(table, model, new RecordCellDelegate,
                                            dark ? QColor(33, 34, 35) : QColor(Qt::white));
        for (int row = 0; row < 2; ++row) {
            const QRect cell = table.visualRect(model.index(row, 0));
            const QColor background = picture.pixelColor(cell.left() + 1, cell.center().y());
            const QColor text = StrongestPixel(picture, cell.adjusted(3, 1, -3, -1), background);
            const double ratio = TextContrast::Ratio(text, background);
            const QString what = appearance + " row " + QString::number(row) + ": " + text.name() + " on " +
                                 background.name() + ": " + QString::number(ratio);
            QVERIFY2(ratio >= (row == 0 && dark ? 4.5 : 3.0), qPrintable(what));
            // Still marked as deleted: the text's own pixels (right of the tick mark) are red.
            const QColor letters = StrongestPixel(picture, cell.adjusted(26, 1, -3, -1), background);
            QVERIFY2(ReadsAsRed(letters), qPrintable(what + " letters " + letters.name()));
        }
        // The unselected deleted record keeps the design's red where it reads.
        QCOMPARE(RecordCellDelegate::TextColor(true, !dark), QColor(Qt::red));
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
