// A right-to-left menu places its item texts from the right edge (under the application style
// that mirrors menu texts); a left-to-right menu keeps them at the left.
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "MirroredMenuStyle.h"
#include "QtTestMain.h"

namespace {
// The left- and rightmost columns of the item's rectangle that hold text-coloured pixels.
std::pair<int, int> InkColumns(const QImage& picture, const QRect& item, const QColor& text) {
    int left = item.right(), right = item.left();
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.lightness() - text.lightness()) < 60 && c != picture.pixelColor(item.left() + 2, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return {left, right};
}
}  // namespace

class MirroredMenuStyleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        MirroredMenuStyle::Install();
        MirroredMenuStyle::Install();  // a second call keeps the one proxy
        QVERIFY(qobject_cast<MirroredMenuStyle*>(QApplication::style()));
        QVERIFY(!qobject_cast<MirroredMenuStyle*>(static_cast<QProxyStyle*>(QApplication::style())->baseStyle()));
    }
    void shortItemSitsAtTheReadingEdge();
};

void MirroredMenuStyleTest::shortItemSitsAtTheReadingEdge() {
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        QMenu menu;
        menu.setLayoutDirection(direction);
        QAction* shortItem = menu.addAction(QStringLiteral("حول"));
        menu.addAction(QStringLiteral("فتح مجلد النسخ الاحتياطية للنظام والمزيد من النص"));
        menu.show();
        const QImage picture = menu.grab().toImage();
        const QRect item = menu.actionGeometry(shortItem);
        const auto [left, right] = InkColumns(picture, item, menu.palette().color(QPalette::Text));
        QVERIFY2(left <= right, "no text painted");
        const int middle = item.center().x();
        if (direction == Qt::RightToLeft)
            QVERIFY2(left > middle, qPrintable(QStringLiteral("text from %1 to %2 in %3").arg(left).arg(right).arg(item.width())));
        else
            QVERIFY2(right < middle, qPrintable(QStringLiteral("text from %1 to %2 in %3").arg(left).arg(right).arg(item.width())));
    }
}

RECORY_QTEST_MAIN(MirroredMenuStyleTest)
#include "MirroredMenuStyle_test.moc"
