// Text from outside the program shows as the characters it holds: a plain label and a tooltip
// (shown by QToolTip as a person hovers) show markup, character references, runs of spaces, tabs
// and line breaks (also one that begins the text) as they stand; a text Qt shows as plain text
// anyway keeps its tooltip unchanged, and an empty one makes no tooltip. A button's title keeps
// its "&" and makes no shortcut key of it. A text longer than widgets are given is cut between
// two graphemes, the same from UTF-8 bytes (of which only the beginning is read) as from the
// text, with a mark that it goes on that stands at its end in either reading direction; its
// tooltip and button title are cut the same way.
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <memory>

#include "PlainText.h"
#include "QtTestMain.h"
#include "ShownText.h"

class PlainTextTest : public QObject {
    Q_OBJECT
private slots:
    void labelsAndTooltipsShowTheCharacters();
    void longTextsAreCutBetweenGraphemes();
    void theMarkStandsAtTheEndInEitherDirection();
    void bytesPastTheShownBeginningAreNotRead();
};

namespace {
constexpr qsizetype kShown = PlainText::kShownLength;
const QString kGoesOnLeftToRight = QStringLiteral("\u2026\u200E");
const QString kGoesOnRightToLeft = QStringLiteral("\u2026\u200F");

// The middle of the characters at [at, at + 1) on the line: where a reader sees it.
qreal Middle(const QTextLine& line, qsizetype at) {
    return (line.cursorToX(int(at)) + line.cursorToX(int(at + 1))) / 2;
}
}  // namespace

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

void PlainTextTest::longTextsAreCutBetweenGraphemes() {
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");                    // a surrogate pair
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");  // two regional indicators
    const QString accented = QStringLiteral("e\u0301");                          // a letter and its mark
    const QString beh = QStringLiteral("\u0628");                                // an Arabic letter
    const struct {
        const char* what;
        QString text;
        QString kept;  // what is kept before the mark; the whole text when it is not cut
        QString mark;
    } cases[] = {
        {"as long as is shown: whole", QString(kShown, u'a'), QString(kShown, u'a'), {}},
        {"one unit longer", QString(kShown + 1, u'a'), QString(kShown - 2, u'a'), kGoesOnLeftToRight},
        {"Arabic", beh.repeated(kShown + 1), beh.repeated(kShown - 2), kGoesOnRightToLeft},
        // Each of these puts the cut inside a grapheme: the whole grapheme goes.
        {"surrogate pairs", u'a' + smile.repeated(kShown), u'a' + smile.repeated((kShown - 3) / 2),
         kGoesOnLeftToRight},
        {"letters with a mark", u'x' + accented.repeated(kShown), u'x' + accented.repeated((kShown - 3) / 2),
         kGoesOnLeftToRight},
        {"flags", u'x' + flag.repeated(kShown / 4 + 1), u'x' + flag.repeated((kShown - 3) / 4), kGoesOnLeftToRight},
        {"one grapheme longer than is shown: cut between its characters", u'a' + QString(kShown + 9, QChar(0x0301)),
         u'a' + QString(kShown - 3, QChar(0x0301)), kGoesOnLeftToRight},
        {"Latin after Arabic: the direction of the last letter", beh + QString(kShown, u'a'),
         beh + QString(kShown - 3, u'a'), kGoesOnLeftToRight},
        {"digits after an Arabic letter", beh + QString(kShown, u'1'), beh + QString(kShown - 3, u'1'),
         kGoesOnRightToLeft},
        {"no letter: no direction", QString(kShown + 5, u'7'), QString(kShown - 2, u'7'), QStringLiteral("\u2026")},
    };
    for (const auto& c : cases) {
        const QString expected = c.kept + c.mark;
        const QString shown = PlainText::Shown(c.text);
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1: %2 units kept, ends with %3")
                                                  .arg(QLatin1String(c.what))
                                                  .arg(shown.size() - c.mark.size())
                                                  .arg(QString::number(shown.back().unicode(), 16))));
        QVERIFY2(shown.size() <= kShown, c.what);
        QVERIFY2(PlainText::Shown(shown) == shown, c.what);  // showing a shown text changes nothing
        const QByteArray utf8 = c.text.toUtf8();
        QVERIFY2(PlainText::ShownUtf8(std::string_view(utf8.data(), size_t(utf8.size()))) == expected, c.what);

        // A tooltip and a button title show the same characters, and no more.
        const QString markup = QStringLiteral("<b>&") + c.text;
        QTextDocument tip;
        tip.setHtml(PlainText::ToolTip(markup));
        QVERIFY2(tip.toPlainText() == PlainText::Shown(markup), c.what);
        QPushButton button(PlainText::ButtonTitle(markup));
        QVERIFY2(ShownButtonTitle(&button) == PlainText::Shown(markup), c.what);
    }
    QCOMPARE(PlainText::ShownUtf8({}, QStringLiteral("none")), QStringLiteral("none"));
    // Bytes that are not UTF-8 show as replacement characters, as the whole text would.
    const std::string broken = std::string(size_t(4 * kShown), '\xE2');
    QCOMPARE(PlainText::ShownUtf8(broken),
             PlainText::Shown(QString::fromUtf8(broken.data(), qsizetype(broken.size()))));
}

// The "…" follows the last word of the kept text on the side that word reads to, whether the
// line reads left to right or right to left: an Arabic text's "…" is at its left, a Latin one's
// at its right.
void PlainTextTest::theMarkStandsAtTheEndInEitherDirection() {
    const struct {
        const char* what;
        QString text;
        bool readsLeftToRight;
    } texts[] = {
        {"Arabic", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ").repeated(kShown / 6 + 1), false},
        {"Latin", QStringLiteral("hello ").repeated(kShown / 6 + 1), true},
    };
    for (const auto& t : texts)
        for (const Qt::LayoutDirection line : {Qt::LeftToRight, Qt::RightToLeft}) {
            const QString shown = PlainText::Shown(t.text);
            const qsizetype mark = shown.lastIndexOf(QChar(0x2026));
            QVERIFY2(mark > 0, t.what);
            QTextLayout layout(shown);
            QTextOption option;
            option.setTextDirection(line);
            option.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            const QTextLine one = layout.createLine();
            layout.endLayout();
            const bool markRightOfFirst = Middle(one, mark) > Middle(one, 0);
            const QString read =
                line == Qt::LeftToRight ? QStringLiteral("left to right") : QStringLiteral("right to left");
            QVERIFY2(markRightOfFirst == t.readsLeftToRight,
                     qPrintable(QStringLiteral("%1 on a line read %2").arg(QLatin1String(t.what), read)));
        }
}

// A record's text (here 1 GiB claimed, of which only the first 256 KiB can be read) is decoded
// only as far as it is shown: the pages after them cannot be read, so a read of them would end
// the test.
void PlainTextTest::bytesPastTheShownBeginningAreNotRead() {
    constexpr size_t kClaimed = size_t(1) << 30, kReadable = size_t(256) << 10;
    void* area = ::mmap(nullptr, kClaimed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    QVERIFY(area != MAP_FAILED);
    const std::unique_ptr<void, std::function<void(void*)>> unmap(area, [](void* a) { ::munmap(a, kClaimed); });
    QVERIFY(::mprotect(area, kReadable, PROT_READ | PROT_WRITE) == 0);
    std::memset(area, 'a', kReadable);
    const QString shown = PlainText::ShownUtf8(std::string_view(static_cast<const char*>(area), kClaimed));
    QCOMPARE(shown, QString(kShown - 2, u'a') + kGoesOnLeftToRight);
}

RECORY_QTEST_MAIN(PlainTextTest)
#include "PlainText_test.moc"
