// Text from outside the program shows as the characters it holds: a plain label and a tooltip
// (shown by QToolTip as a person hovers) show markup, character references, runs of spaces, tabs
// and line breaks (also one that begins the text) as they stand; a text Qt shows as plain text
// anyway keeps its tooltip unchanged, and an empty one makes no tooltip. A button's title keeps
// its "&" and makes no shortcut key of it.
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "PlainText.h"
#include "QtTestMain.h"
#include "ShownText.h"

class PlainTextTest : public QObject {
    Q_OBJECT
private slots:
    void labelsAndTooltipsShowTheCharacters();
};

void PlainTextTest::labelsAndTooltipsShowTheCharacters() {
    const struct {
        const char* what;
        QString text;
        bool unchanged;  // the tooltip text is the text itself
    } cases[] = {
        {"plain words", QStringLiteral("Anna's iPhone"), true},
        {"a tag", QStringLiteral("<b>Anna</b> <i>Leo</i>"), false},
        {"a character reference Qt shows as it stands", QStringLiteral("Tom &amp; Jerry"), true},
        {"an ampersand", QStringLiteral("Tom & Jerry && Co &"), true},
        {"a character reference Qt reads", QStringLiteral("1 &lt; 2 &amp; 3"), false},
        {"spaces, a tab and line breaks", QStringLiteral("\n<u>a</u>  b\tc\n\nd"), false},
        {"right to left", QStringLiteral("<b>مرحبا</b> 12"), false},
    };
    QWidget host;
    host.resize(200, 100);
    host.show();
    for (const auto& c : cases) {
        QLabel* label = PlainText::Label(&host);
        label->setText(c.text);
        QVERIFY2(ShownLabelText(label) == c.text, c.what);
        delete label;

        const QString tip = PlainText::ToolTip(c.text);
        QVERIFY2((tip == c.text) == c.unchanged, c.what);
        QToolTip::showText(host.mapToGlobal(QPoint(10, 10)), tip, &host);
        QVERIFY2(ShownToolTip(), c.what);
        QVERIFY2(ShownLabelText(ShownToolTip()) == c.text,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), ShownLabelText(ShownToolTip()))));
        ShownToolTip()->hide();

        const QString title = PlainText::ButtonTitle(c.text);
        QVERIFY2(QKeySequence::mnemonic(title).isEmpty(), c.what);
        QPushButton button(title);
        QVERIFY2(ShownButtonTitle(&button) == c.text, c.what);
    }
    QCOMPARE(PlainText::ToolTip(QString()), QString());
}

RECORY_QTEST_MAIN(PlainTextTest)
#include "PlainText_test.moc"
