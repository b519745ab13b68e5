// The About window's web-address line reads in the language's direction: its label ("Website:",
// "الموقع:") at the reading side, the address beside it in its own order.
#include <QTemporaryDir>
#include <QtTest>

#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "NSWindowsAbout.h"
#include "PaintedInk.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"

class AboutWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { NSUserDefaults::SetStorageFile(m_settings.filePath("defaults.ini")); }
    void cleanup() {
        NSWindowsAbout::ResetShareInstance();
        NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    }
    void addressStandsBesideItsLabelInReadingOrder();

private:
    QTemporaryDir m_settings;
};

// The label painted alone on the button is looked for in the painted line: it starts the line on
// the reading side, and the address follows it (left of it in Arabic and Hebrew, where the label
// once stood left of the address).
void AboutWindowTest::addressStandsBesideItsLabelInReadingOrder() {
    NSWindowsAbout& about = NSWindowsAbout::shareInstance();
    about.Show();
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        about.UpdateLanguage();
        NSButton& button = *about.OfficialButton();
        button.setFont(WholePixelFont(button.font()));
        const QString title = button.title();
        const QColor colour = button.textColor().value_or(Qt::white);
        const QImage line = button.grab().toImage();
        button.setTitle(Localized(QStringLiteral("Official")).remove(QStringLiteral("%@")).trimmed());
        button.setTextColor(colour);  // the colour goes with the title
        const QImage label = button.grab().toImage();
        button.setTitle(title);
        button.setTextColor(colour);

        const int round = line.height() / 2;  // the button's round ends
        const QRect area = line.rect().adjusted(round, 0, -round, 0);
        const QColor fill = line.pixelColor(area.center().x(), 1);
        const InkSpan ink = InkColumns(line, area, fill);
        const auto found = FindInk(line, area, label, area, fill);
        const QByteArray where = c.Name() + " " + title.toUtf8();
        QVERIFY2(found && !ink.empty(), where);
        QVERIFY2(found->error < 0.2, where + " label differs by " + QByteArray::number(found->error));
        if (c.rightToLeft) {
            QVERIFY2(std::abs(found->columns.last - ink.last) <= 1 && found->columns.first > ink.first,
                     where);
        } else {
            QVERIFY2(std::abs(found->columns.first - ink.first) <= 1 && found->columns.last < ink.last,
                     where);
        }
    }
}

RECORY_QTEST_MAIN(AboutWindowTest)
#include "AboutWindow_test.moc"
