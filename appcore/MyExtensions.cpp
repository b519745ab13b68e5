/*
 * Derives digests, shortened captions, pixel sizes, escaped query values and time strings from
 * plain text. thumb13 and thumb17 only supply limits to Shorten, which counts weights instead of
 * characters. The width, height and size functions share Measure, which lays the text out line by
 * line in the system font.
 */
#include "MyExtensions.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <cmath>
#include <limits>

namespace MyExtensions {

namespace {

// The weight of one UTF-16 unit: 2 for U+0800..U+FFFF outside the surrogates, else 1 (a surrogate
// has no UTF-8 form of its own).
int UnitWeight(QChar c) {
    const char16_t u = c.unicode();
    if (c.isSurrogate()) return 1;
    return u >= 0x0800 ? 2 : 1;
}

// Length in units of the character starting (forward) or ending (backward) at i: 2 for a
// surrogate pair, so a cut never splits one.
qsizetype CharLength(const QString& s, qsizetype i, bool forward) {
    if (forward) return (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return (s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate()) ? 2 : 1;
}

QFont SystemFont(float size) {
    QFont font = QGuiApplication::font();
    // Rounds to whole pixels with 1 as the floor, because QFont rejects a pixel size of 0 or less:
    // 12.5 gives 13, 0.3 gives 1.
    font.setPixelSize(qMax(1, int(std::lround(size))));
    return font;
}

// Lays the text out at the given width, breaking at word boundaries and inside words that are
// longer than a line, as the design's measurement does.
QRectF Measure(const QString& text, float fontSize, double width) {
    QTextLayout layout(text, SystemFont(fontSize));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(layout.font());
    double height = 0;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line is measured or the next one created, since it
        // decides how much text this line takes.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += metrics.lineSpacing();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QRectF(0, 0, qMin(widest, width), height);
}

}  // namespace

QString md5(const QString& text) {
    QByteArray bytes = text.toUtf8();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Head and tail cannot overlap while headLimit + tailLimit is at most limit, as in both captions
// (10 of 11, 13 of 15). With 11, 5, 5 the letters abcdefghijkl weigh 12 and become abcde...hijkl;
// eleven letters come back unchanged.
QString Shorten(const QString& text, int limit, int headLimit, int tailLimit) {
    int total = 0;
    for (QChar c : text) total += UnitWeight(c);
    if (text.isEmpty() || total <= limit) return text;

    qsizetype headEnd = 0;
    for (int weight = 0; headEnd < text.size();) {
        const qsizetype n = CharLength(text, headEnd, true);
        int w = 0;
        for (qsizetype k = 0; k < n; ++k) w += UnitWeight(text[headEnd + k]);
        // A character goes in whole or not at all, so the head may stay under its limit: of
        // characters weighing 2 each, a limit of 5 takes two, as a third would make 6.
        if (weight + w > headLimit) break;
        weight += w;
        headEnd += n;
    }
    qsizetype tailStart = text.size();
    for (int weight = 0; tailStart > 1;) {  // never the first unit
        const qsizetype n = CharLength(text, tailStart - 1, false);
        // A surrogate pair at units 0 and 1 would move the start to 0, so it is refused too.
        if (tailStart - n < 1) break;
        int w = 0;
        for (qsizetype k = 1; k <= n; ++k) w += UnitWeight(text[tailStart - k]);
        if (weight + w > tailLimit) break;
        weight += w;
        tailStart -= n;
    }
    return text.left(headEnd) + QStringLiteral("...") + text.mid(tailStart);
}

QString thumb13(const QString& text) { return Shorten(text, 11, 5, 5); }
QString thumb17(const QString& text) { return Shorten(text, 15, 6, 7); }

// 600 pixels is the wrap width and so also the largest result.
float WidthForString(const QString& text, float fontSize) { return float(Measure(text, fontSize, 600).width()); }

float FontPixelWidth(const QString& text, float fontSize, float widthMax) {
    return float(Measure(text, fontSize, widthMax).width());
}

float FontPixelHight(const QString& text, float fontSize, float width) {
    if (text.isEmpty()) return 0;
    return float(Measure(text, fontSize, width).height());
}

QSizeF FontPixelSize(const QString& text, float fontSize, float widthMax) {
    return Measure(text, fontSize, widthMax).size();
}

float HeightForString(const QString& text, float fontSize, double width) {
    return float(Measure(text, fontSize, width).height());
}

QString urlEncodeStr(const QString& text) {
    // The percent sign is in the set, so encoding twice changes the text again: %2F becomes %252F.
    static const QString kReserved = QStringLiteral("?!@#$^&%*+,:;='\"`<>()[]{}/\\|");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (kReserved.contains(c)) {
            out += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        } else {
            out += c;
        }
    }
    return out;
}

QString TimeStamp() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }
QString TimeStampSeconds() {
    // Rounds to the nearest second, so the result can run half a second ahead: 1500 ms gives 2,
    // 1499 ms gives 1.
    return QString::number(std::llround(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0));
}

}  // namespace MyExtensions
