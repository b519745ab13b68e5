// Alerts answer 1000 + the index of the clicked button, modal and as a window-modal sheet, show
// the paths of their texts whole, and show their texts as the characters they hold (never read
// as markup, which would load the files its tags name), of a long text its beginning as widgets
// are given it.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTimer>

#include "Alert.h"
#include "AlertTestSupport.h"
#include "PlainText.h"
#include "QtTestMain.h"
#include "TestWaits.h"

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
    void pathsShowWholeOverAsManyLinesAsTheyNeed();
    void textsShowAsTheirCharacters();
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
    QTRY_COMPARE_WITH_TIMEOUT(result, 1001, TestWaits::Ms());
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), TestWaits::Ms());  // the alert goes away after its handler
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
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), TestWaits::Ms());
        QCOMPARE(box->layoutDirection(), direction);
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        const int first = buttons[0]->mapTo(box, QPoint()).x(), second = buttons[1]->mapTo(box, QPoint()).x();
        QVERIFY2(direction == Qt::RightToLeft ? first > second : first < second,
                 qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
        box->reject();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), TestWaits::Ms());
    }
    Alert::SetLayoutDirection(Qt::LeftToRight);
}

// A path of the informative text is shown whole: on its line when it fits, else wrapped over
// lines, between its folders where each name fits a line, else inside a name but never inside
// a character; every line fits the alert and the alert wraps nothing further.
void AlertTest::pathsShowWholeOverAsManyLinesAsTheyNeed() {
    const QString longName = QStringLiteral("Recovered-data-of-Anna-Maria-from-the-backup-of-the-phone-of-1-May-2024-"
                                            "second-copy-for-the-family-archive");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        const char* what;
        QString text;  // %1: the path
        QString path;
        bool wraps;
        bool betweenFolders;  // every line of the path but its last ends with "/"
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"a short path stays on its line", "Saved to:\n%1", "/home/anna/Recovered", false, true, Qt::LeftToRight},
        {"short names break between folders", "Saved to:\n%1",
         "/home/anna/Recovered data of Anna Maria/The backup of the phone from 1 May 2024/Second copy for the family archive",
         true, true, Qt::LeftToRight},
        {"a name wider than a line breaks inside it", "Saved to:\n%1", "/media/" + longName, true, false, Qt::LeftToRight},
        {"a name of joined emoji breaks between them", "Saved to:\n%1", "/media/" + family.repeated(40), true, false,
         Qt::LeftToRight},
        {"after words on the same line", "Saved to %1",
         "/home/anna/Recovered data of Anna Maria/The backup of the phone from 1 May 2024/Second copy", true, true,
         Qt::LeftToRight},
        {"in a right-to-left alert", QStringLiteral("تم الحفظ في:\n%1"),
         "/home/anna/Recovered data of Anna Maria/The backup of the phone from 1 May 2024/Second copy", true, true,
         Qt::RightToLeft},
    };
    for (const Case& c : cases) {
        Alert::SetLayoutDirection(c.direction);
        QWidget window;
        window.resize(500, 300);
        window.show();
        QPointer<Alert> alive;
        auto alert = MakeAlert({"OK"});
        alert->setInformativeText(c.text.arg(c.path));
        alert->setWholeValues({c.path});
        alive = alert.get();
        Alert::beginSheetModalForWindow(std::move(alert), &window, [](int) {});
        QMessageBox* box = alive->box();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), TestWaits::Ms());
        const QStringList lines = ShownInformativeText(box).split(u'\n');
        const QString shown = lines.join(QString());
        QVERIFY2(shown == QString(c.text).remove(u'\n').arg(c.path), c.what);  // whole, in order
        const qsizetype textLines = c.text.count(u'\n') + 1;
        QVERIFY2((lines.size() > textLines) == c.wraps, c.what);
        if (c.betweenFolders)
            for (qsizetype i = textLines - 1; i + 1 < lines.size(); ++i)
                QVERIFY2(lines[i].endsWith(u'/'), qPrintable(QStringLiteral("%1: %2").arg(c.what, lines[i])));
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
        qsizetype at = 0;
        for (const QString& line : lines) {
            characters.setPosition(at += line.size());
            QVERIFY2(characters.isAtBoundary(), c.what);
        }
        const QString misfit = InformativeLinesMisfit(box);
        QVERIFY2(misfit.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(c.what, misfit)));
        box->reject();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), TestWaits::Ms());
    }
    Alert::SetLayoutDirection(Qt::LeftToRight);
}

void AlertTest::textsShowAsTheirCharacters() {
    const QString markup = QStringLiteral("<b>Anna</b> &amp; <i>Leo</i>");
    const QString tail = QStringLiteral(" word").repeated(PlainText::kShownLength);  // more than widgets are given
    const struct {
        const char* what;
        QString message, informative;
        QStringList wholeValues;
    } cases[] = {
        {"in the message", markup, QStringLiteral("Saved."), {}},
        {"in the informative text", QString(), QStringLiteral("Saved as %1.").arg(markup), {}},
        {"in a path shown whole", QString(), QStringLiteral("Saved to:\n/home/%1").arg(markup),
         {QStringLiteral("/home/") + markup}},
        {"a long message", markup + tail, QStringLiteral("Saved."), {}},
        {"a long informative text", QString(), markup + tail, {}},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(500, 300);
        window.show();
        QPointer<Alert> alive;
        auto alert = MakeAlert({"OK"});
        alert->setMessageText(c.message);
        alert->setInformativeText(c.informative);
        alert->setWholeValues(c.wholeValues);
        alive = alert.get();
        Alert::beginSheetModalForWindow(std::move(alert), &window, [](int) {});
        QMessageBox* box = alive->box();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), TestWaits::Ms());
        const QLabel* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY2(ShownLabelText(message) == PlainText::Shown(c.message), c.what);
        QVERIFY2(ShownInformativeText(box).remove(u'\n') == PlainText::Shown(c.informative).remove(u'\n'),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), ShownInformativeText(box))));
        box->reject();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), TestWaits::Ms());
    }
}

RECORY_QTEST_MAIN(AlertTest)
#include "Alert_test.moc"
