#include "ExportPaths.h"

#include <QStringList>

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The marks and embeddings that change the order in which a name is shown: with them
// "photo<RLO>gpj.exe" shows as "photoexe.jpg". Dropped from names: they show nothing themselves.
bool IsBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Names a file system of the other desktop family reserves for devices, compared without case
// on the part before the first dot.
bool IsReservedName(const QString& name) {
    static const QStringList kReserved = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    const QString base = name.section(u'.', 0, 0).trimmed();
    return kReserved.contains(base, Qt::CaseInsensitive);
}

// The leading characters of `text` whose UTF-8 form fits in `maxBytes`; never splits a
// character (surrogate pairs stay whole).
QString CutToBytes(const QString& text, int maxBytes) {
    if (maxBytes <= 0) return {};
    if (text.toUtf8().size() <= maxBytes) return text;
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString one = text.mid(i, len);
        const int oneBytes = int(one.toUtf8().size());
        if (bytes + oneBytes > maxBytes) break;
        out += one;
        bytes += oneBytes;
        i += len;
    }
    return out;
}

// Splits at the last dot that is not the first character: "a.tar.gz" -> "a.tar", ".gz".
std::pair<QString, QString> SplitExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

// Joins stem and tail within the byte limit, shortening the stem first (then the tail).
QString FitName(const QString& stem, const QString& tail) {
    const int tailBytes = int(tail.toUtf8().size());
    if (tailBytes >= ExportPaths::kMaxNameBytes / 2) {
        const QString cutTail = CutToBytes(tail, ExportPaths::kMaxNameBytes / 2);
        return CutToBytes(stem, ExportPaths::kMaxNameBytes - int(cutTail.toUtf8().size())) + cutTail;
    }
    return CutToBytes(stem, ExportPaths::kMaxNameBytes - tailBytes) + tail;
}

// Dots, blanks and reordering marks, which a name may neither begin nor end with.
bool IsEdgeJunk(QChar c) { return c == u'.' || c.isSpace() || IsBidiControl(c.unicode()); }

QString Clean(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (IsControl(c) || c == U'/' || c == U'\\')
            out += u'_';
        else
            out += QString::fromUcs4(&c, 1);
    }
    // Leading dots would hide the file or climb out ("..").
    qsizetype start = 0;
    bool dotAfterFirst = false;  // the leading run holds a dot past its first character
    while (start < out.size() && IsEdgeJunk(out.at(start))) {
        dotAfterFirst = dotAfterFirst || (start > 0 && out.at(start) == u'.');
        ++start;
    }
    // Trailing dots and blanks are dropped by some file systems, which would merge names.
    qsizetype end = out.size();
    while (end > start && IsEdgeJunk(out.at(end - 1))) --end;
    out = out.mid(start, end - start);
    out.removeIf([](QChar c) { return IsBidiControl(c.unicode()); });
    if (out.isEmpty()) return out;
    // A name made of dots and blanks before its extension ("..csv", " .csv") keeps the extension
    // behind a stand-in name.
    if (dotAfterFirst && !out.contains(u'.')) out = QStringLiteral("_.") + out;
    if (IsReservedName(out)) out.prepend(u'_');
    const auto [stem, ext] = SplitExtension(out);
    out = FitName(stem, ext);
    // A cut may leave a trailing dot or blank.
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace())) out.chop(1);
    return out;
}

}  // namespace

namespace ExportPaths {

QString SafeFileName(const QString& name, const QString& fallback) {
    QString safe = Clean(name);
    if (safe.isEmpty()) safe = Clean(fallback);
    if (safe.isEmpty()) safe = QStringLiteral("_");
    return safe;
}

QString NumberedName(const QString& safeName, int n) {
    if (n <= 1) return safeName;
    const auto [stem, ext] = SplitExtension(safeName);
    return FitName(stem, QStringLiteral(" (%1)").arg(n) + ext);
}

}  // namespace ExportPaths
