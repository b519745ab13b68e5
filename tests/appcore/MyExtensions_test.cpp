// String helpers: digests, caption shortening, percent-encoding and measuring.
#include <QGuiApplication>
#include <QTest>

#include "MyExtensions.h"
#include "QtTestMain.h"

// Qt Test runs each private slot as a test of its own, so a new check runs only once it is
// declared there.
class MyExtensionsTest : public QObject {
    Q_OBJECT
private slots:
    void shortensCaptions();
    void digestsAndEncodes();
    void measuresText();
};

void MyExtensionsTest::shortensCaptions() {
    struct Case {
        QString name, narrow, wide;
    };
    // Both widths shorten these eight characters, although eleven Latin letters stay whole at the
    // narrow width, so a caption is not measured by its number of characters alone.
    const QString eightHan = QString::fromUtf8("一二三四五六七八");
    const QString emoji = QString::fromUtf8("😀😀😀😀😀😀😀");  // 14 units, weight 14
    // The letter rows pin the narrow limit: eleven letters stay whole, while twelve become five,
    // three dots and five, which is thirteen characters.
    const Case cases[] = {
        {"IMG_20190101_123456.JPG", "IMG_2...6.JPG", "IMG_20...456.JPG"},
        {eightHan, QString::fromUtf8("一二...七八"), QString::fromUtf8("一二三...六七八")},
        {QString::fromUtf8("一二三四五"), QString::fromUtf8("一二三四五"), QString::fromUtf8("一二三四五")},
        {"abcdefghijkl", "abcde...hijkl", "abcdefghijkl"},
        {"abcdefghijk", "abcdefghijk", "abcdefghijk"},
        {"", "", ""},
        // A surrogate pair is never cut in half.
        {emoji, QString::fromUtf8("😀😀...😀😀"), emoji},
    };
    for (const Case& c : cases) {
        QCOMPARE(MyExtensions::thumb13(c.name), c.narrow);
        QCOMPARE(MyExtensions::thumb17(c.name), c.wide);
    }
}

void MyExtensionsTest::digestsAndEncodes() {
    QCOMPARE(MyExtensions::md5("abc"), QString("900150983cd24fb0d6963f7d28e17f72"));
    // The digest ends at the first null character, so "def" adds nothing to it.
    QCOMPARE(MyExtensions::md5(QString("abc") + QChar(0) + "def"), MyExtensions::md5("abc"));
    // The space stays a space, while the percent sign itself becomes %25.
    QCOMPARE(MyExtensions::urlEncodeStr("a b%c/d?e=f&g"), QString("a b%25c%2Fd%3Fe%3Df%26g"));
    QCOMPARE(MyExtensions::urlEncodeStr(QString::fromUtf8("中文!@#$^*+,:;'\"`<>()[]{}\\|")),
             QString::fromUtf8("中文%21%40%23%24%5E%2A%2B%2C%3A%3B%27%22%60%3C%3E%28%29%5B%5D%7B%7D%5C%7C"));
    QVERIFY(MyExtensions::TimeStamp().toLongLong() > MyExtensions::TimeStampSeconds().toLongLong());
}

void MyExtensionsTest::measuresText() {
    QCOMPARE(MyExtensions::FontPixelHight("", 13, 100), 0.0f);
    const float narrow = MyExtensions::WidthForString("Recovery", 13);
    QVERIFY(narrow > 0);
    // Widths depend on the font in use, so sizes are compared with each other and not with fixed
    // pixel counts.
    QVERIFY(MyExtensions::WidthForString("Recovery", 26) > narrow);
    QVERIFY(MyExtensions::WidthForString(QString(400, u'x'), 13) <= 600.0f);  // measured within 600
    const QString longText = "one two three four five six seven eight nine ten";
    // At width 60 the text wraps onto more lines than at 1000, which makes it taller.
    QVERIFY(MyExtensions::HeightForString(longText, 13, 60) > MyExtensions::HeightForString(longText, 13, 1000));
    QVERIFY(MyExtensions::FontPixelSize(longText, 13, 80).width() <= 80);
}

RECORY_QTEST_MAIN(MyExtensionsTest)
#include "MyExtensions_test.moc"
