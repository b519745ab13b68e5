#include "PlainText.h"

#include <QTextBoundaryFinder>

namespace PlainText {

namespace {
constexpr char16_t kGoesOn = u'\u2026';  // "…"
constexpr char16_t kLeftToRightMark = u'\u200E';
constexpr char16_t kRightToLeftMark = u'\u200F';
// "…" and a direction mark.
constexpr qsizetype kMarkLength = 2;
// A UTF-16 unit is made of at most three UTF-8 bytes (a four-byte character makes two units).
constexpr size_t kMostBytesPerUnit = 3;

bool SplitsPair(QStringView text, qsizetype at) {
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

// Where the shown beginning of `text` (longer than `limit`) ends: at the last grapheme boundary
// not past `limit`, or, when one grapheme reaches from the start past it (a letter under thousands
// of marks), at the last character boundary.
qsizetype CutAt(QStringView text, qsizetype limit) {
    // The finder sees the character after the limit too, so it can tell whether the limit itself
    // is a boundary.
    qsizetype seen = limit + 1;
    if (SplitsPair(text, seen)) ++seen;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.left(seen));
    finder.setPosition(limit);
    if (finder.isAtBoundary()) return limit;
    const qsizetype before = finder.toPreviousBoundary();
    if (before > 0) return before;
    return SplitsPair(text, limit) ? limit - 1 : limit;
}

// The mark of the direction of the last strong character of `text` (none without one): the "…"
// after it takes that direction, so it follows the text's last word on the side that word reads to.
QString DirectionMark(QStringView text) {
    for (qsizetype i = text.size(); i > 0;) {
        char32_t c = text[--i].unicode();
        if (QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate())
            c = QChar::surrogateToUcs4(text[--i], QChar(char16_t(c)));
        switch (QChar::direction(c)) {
        case QChar::DirL: return QString(QChar(kLeftToRightMark));
        case QChar::DirR:
        case QChar::DirAL: return QString(QChar(kRightToLeftMark));
        default: break;
        }
    }
    return {};
}
}  // namespace

QString Shown(QStringView text) {
    if (text.size() <= kShownLength) return text.toString();
    const QStringView kept = text.left(CutAt(text, kShownLength - kMarkLength));
    return kept.toString() + QChar(kGoesOn) + DirectionMark(kept);
}

QString ShownUtf8(std::string_view utf8, const QString& missing) {
    if (utf8.empty()) return missing;
    // Enough bytes for more units than are shown, and for the character after the cut: a longer
    // text decodes to more than kShownLength units from them.
    const std::string_view head = utf8.substr(0, kMostBytesPerUnit * size_t(kShownLength + 1));
    return Shown(QString::fromUtf8(head.data(), qsizetype(head.size())));
}

QLabel* Label(QWidget* parent) {
    auto* label = new QLabel(parent);
    Keep(label);
    return label;
}

void Keep(QLabel* label) {
    if (label) label->setTextFormat(Qt::PlainText);
}

QString ToolTip(const QString& text) {
    const QString shown = Shown(text);
    if (!Qt::mightBeRichText(shown)) return shown;  // the tooltip shows it as plain text
    // Each line break as a break of its own: a line break right after the paragraph's start
    // would be dropped.
    return QStringLiteral("<p style=\"white-space:pre\">") +
           shown.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

QString ButtonTitle(const QString& text) { return Shown(text).replace(u'&', QStringLiteral("&&")); }

}  // namespace PlainText
