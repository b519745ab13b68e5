// Alerts answer 1000 + the index of the clicked button, modal and as a window-modal sheet.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "Alert.h"
#include "QtTestMain.h"

namespace {
// Presses a button of the alert that is about to show (by title; an empty title presses Escape).
void PressWhenShown(const QString& title) {
    QTimer::singleShot(0, [title] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {  // not shown yet: try again on the next turn of the event loop
            PressWhenShown(title);
            return;
        }
        if (title.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title) b->click();
    });
}

std::unique_ptr<Alert> MakeAlert(const QStringList& titles) {
    auto alert = std::make_unique<Alert>();
    for (const QString& t : titles) alert->addButtonWithTitle(t);
    alert->setMessageText(QStringLiteral(""));
    alert->setInformativeText(QStringLiteral("Quit?"));
    alert->setAlertStyle(Alert::Style::Informational);
    return alert;
}
}  // namespace

class AlertTest : public QObject {
    Q_OBJECT
private slots:
    void returnsTheClickedButtonsNumber_data();
    void returnsTheClickedButtonsNumber();
    void sheetHandsTheNumberToItsHandler();
    void rightToLeftAlertMirrors();
};

void AlertTest::returnsTheClickedButtonsNumber_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << QStringList{"OK", "Cancel"} << "OK" << 1000;
    QTest::newRow("second") << QStringList{"OK", "Cancel"} << "Cancel" << 1001;
    QTest::newRow("third") << QStringList{"Save", "Discard", "Cancel"} << "Cancel" << 1002;
    QTest::newRow("escape answers the last button") << QStringList{"OK", "Cancel"} << "" << 1001;
    QTest::newRow("no buttons gives one") << QStringList{} << "" << 1000;
}

void AlertTest::returnsTheClickedButtonsNumber() {
    QFETCH(QStringList, titles);
    QFETCH(QString, press);
    QFETCH(int, expected);
    auto alert = MakeAlert(titles);
    PressWhenShown(press);
    QCOMPARE(alert->runModal(), expected);
}

void AlertTest::sheetHandsTheNumberToItsHandler() {
    QWidget window;
    window.resize(400, 300);
    window.show();
    int result = 0;
    QPointer<Alert> alive;
    auto alert = MakeAlert({"确定", "取消"});
    alive = alert.get();
    Alert::beginSheetModalForWindow(std::move(alert), &window, [&](int r) { result = r; });
    QVERIFY(alive);
    QCOMPARE(alive->box()->windowModality(), Qt::WindowModal);
    PressWhenShown(QStringLiteral("取消"));
    QTRY_COMPARE(result, 1001);
    QTRY_VERIFY(alive.isNull());  // the alert goes away after its handler
}

// Right to left the buttons read from the right (the first one rightmost) and the text stands
// right of the icon; left to right the other way round.
void AlertTest::rightToLeftAlertMirrors() {
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        Alert::SetLayoutDirection(direction);
        QWidget window;
        window.resize(500, 300);
        window.show();
        QPointer<Alert> alive;
        auto alert = MakeAlert({QStringLiteral("موافق"), QStringLiteral("إلغاء")});
        alert->setMessageText(QStringLiteral("هل أنت متأكد من أنك تريد الخروج؟"));
        alive = alert.get();
        Alert::beginSheetModalForWindow(std::move(alert), &window, [](int) {});
        QMessageBox* box = alive->box();
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->layoutDirection(), direction);
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        const int first = buttons[0]->mapTo(box, QPoint()).x(), second = buttons[1]->mapTo(box, QPoint()).x();
        QVERIFY2(direction == Qt::RightToLeft ? first > second : first < second,
                 qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
        box->reject();
        QTRY_VERIFY(alive.isNull());
    }
    Alert::SetLayoutDirection(Qt::LeftToRight);
}

RECORY_QTEST_MAIN(AlertTest)
#include "Alert_test.moc"
