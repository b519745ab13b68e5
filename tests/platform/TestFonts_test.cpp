// The fonts the interface tests paint with: those of the install step's packages and no other,
// however the test is started, so that a font only some machines have (a desktop's extra
// monospace or fallback font) changes no painted pixel.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include "QtTestMain.h"

class TestFontsTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheInstallStepsFontsAreOffered();
    void directionMarksTakeNoFontOfTheirOwn();
};

void TestFontsTest::onlyTheInstallStepsFontsAreOffered() {
    struct Case {
        const char* family;
        bool offered;
    };
    const Case cases[] = {
        {"DejaVu Sans", true},
        {"DejaVu Serif", true},
        {"DejaVu Sans Mono", true},
        {"Noto Sans CJK SC", true},
        {"Noto Serif CJK JP", true},
        {"Noto Color Emoji", true},
        // Fonts of packages that desktops often have beside them.
        {"Noto Mono", false},
        {"Noto Sans Mono", false},
        {"Droid Sans Fallback", false},
        {"Nimbus Sans", false},
        {"DejaVu Math TeX Gyre", false},
    };
    const QStringList families = QFontDatabase::families();
    for (const Case& c : cases)
        QVERIFY2(families.contains(QLatin1String(c.family)) == c.offered,
                 qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.family), c.offered ? "missing" : "offered")));
}

// A label with its count kept in its own direction: the isolating marks around the count must be
// laid out in the label's font, not in a fallback font whose taller lines move the whole label.
void TestFontsTest::directionMarksTakeNoFontOfTheirOwn() {
    QFont font;
    font.setPixelSize(13);
    const QString family = QFontInfo(font).family();
    const QString label = QStringLiteral("جهات اتصال WeChat(%1%2%3)").arg(QChar(0x2068), QStringLiteral("16"), QChar(0x2069));
    QTextLayout layout(label, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(1000);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs) QCOMPARE(run.rawFont().familyName(), family);
}

RECORY_QTEST_MAIN(TestFontsTest)
#include "TestFonts_test.moc"
