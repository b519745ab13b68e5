// The contacts view's group list keeps a deleted group's name readable on the chosen row of the
// dark appearance (the design's red on its grey selection reads at 1.5:1): the painted name
// pixels reach 4.5:1 there, still red, and the red stays on an unchosen row.
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

#include "Appearance.h"
#include "NSWXAddressBookCell.h"
#include "PaintedContrast.h"
#include "QtTestMain.h"
#include "WxGroupTreeModel.h"
#include "WxRowLayout.h"

class ContactTextColoursTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Appearance::shared().SetForcedName(QString()); }
    void deletedGroupNameStaysReadableWhenChosen();
};

void ContactTextColoursTest::deletedGroupNameStaysReadableWhenChosen() {
    Appearance::shared().SetForcedName(Appearance::kDarkAqua);
    QStandardItemModel model(2, 1);
    for (int row = 0; row < 2; ++row) {
        model.setData(model.index(row, 0), QStringLiteral("WWWWWWWW group"));
        model.setData(model.index(row, 0), true, WxGroupTreeModel::DeletedRole);
    }
    QTableView table;
    table.verticalHeader()->setDefaultSectionSize(NSWXAddressBookCell::kRowHeight);
    const QImage picture = PaintedTable(table, model, new NSWXAddressBookCell, QColor(33, 34, 35));
    for (int row = 0; row < 2; ++row) {
        const QRect cell = table.visualRect(model.index(row, 0));
        const QRect name = WxRowLayout::Layout(cell, NSWXAddressBookCell::kBoxWidth, NSWXAddressBookCell::kIconSize,
                                               false)
                               .name;
        const QColor background = picture.pixelColor(cell.right() - 2, cell.center().y());
        const QColor text = StrongestPixel(picture, name, background);
        const double ratio = TextContrast::Ratio(text, background);
        const QString what =
            QStringLiteral("row %1: %2 on %3: %4").arg(row).arg(text.name(), background.name()).arg(ratio);
        QVERIFY2(ratio >= (row == 0 ? 4.5 : 3.0), qPrintable(what));
        QVERIFY2(ReadsAsRed(text), qPrintable(what));  // still marked as deleted
    }
}

RECORY_QTEST_MAIN(ContactTextColoursTest)
#include "ContactTextColours_test.moc"
