/*
 * Turns the raw bytes of a table into a hash of texts in one forward pass. The bytes are first
 * decoded to a QString; a parser then moves a single index through it, entry by entry, and fills
 * the hash. The parsing helpers report trouble by returning false and leaving a message, and the
 * main loop adds the line on which the index stopped. The first error ends the work, and the
 * caller then gets no table, not even the entries read before it.
 */
#include "StringsTable.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Picks the encoding from the byte order mark and cuts the mark off, so it never becomes part of
// the first key. Bytes FF FE 41 00 are read as little-endian and give "A"; with no mark the bytes
// are taken as UTF-8.
QString Decode(const QByteArray& bytes) {
    auto starts = [&](std::initializer_list<unsigned char> bom) {
        // Checked first so that an empty or very short file is not indexed past its end.
        if (bytes.size() < qsizetype(bom.size())) return false;
        qsizetype i = 0;
        for (unsigned char b : bom)
            if (static_cast<unsigned char>(bytes[i++]) != b) return false;
        return true;
    };
    if (starts({0xFF, 0xFE})) return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (starts({0xFE, 0xFF})) return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (starts({0xEF, 0xBB, 0xBF})) return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

class Parser {
public:
    explicit Parser(const QString& text) : m_s(text) {}

    // Reads entries until the text ends. Each one is stored as soon as its ';' is seen, so after a
    // failure `out` still holds the earlier entries. A key that occurs twice keeps its last value,
    // because insert replaces.
    bool Run(QHash<QString, QString>& out, StringsTable::Error* error) {
        for (;;) {
            if (!SkipBlank()) return Fail(error);
            // The end of the text is accepted only here, between entries; inside an entry it fails
            // as a missing token or mark.
            if (m_i >= m_s.size()) return true;
            // Fresh for each entry, because Quoted appends to the text it is given.
            QString key, value;
            if (!Token(key)) return Fail(error);
            if (!SkipBlank()) return Fail(error);
            if (Peek() == u';') {  // "key"; stands for "key" = "key";
                ++m_i;
                out.insert(key, key);
                continue;
            }
            if (Peek() != u'=') return Fail(error, QStringLiteral("expected '='"));
            ++m_i;
            if (!SkipBlank()) return Fail(error);
            if (!Token(value)) return Fail(error);
            if (!SkipBlank()) return Fail(error);
            if (Peek() != u';') return Fail(error, QStringLiteral("expected ';'"));
            ++m_i;
            out.insert(key, value);
        }
    }

private:
    // Gives a null character at the end of the text, so the comparisons with ';', '=' and '"'
    // simply fail there without a bounds check of their own.
    QChar Peek() const { return m_i < m_s.size() ? m_s[m_i] : QChar(); }

    bool Fail(StringsTable::Error* error, QString message = {}) {
        if (error) {
            error->line = 1 + int(m_s.left(m_i).count(u'\n'));
            error->message = message.isEmpty() ? m_message : message;
        }
        return false;
    }

    // Skips white space and comments; false on an unclosed comment.
    bool SkipBlank() {
        while (m_i < m_s.size()) {
            if (m_s[m_i].isSpace()) {
                ++m_i;
            } else if (m_s.mid(m_i, 2) == QLatin1String("/*")) {
                const qsizetype end = m_s.indexOf(QLatin1String("*/"), m_i + 2);
                // The index still stands on the opening mark here, so the error names the line
                // where the comment began.
                if (end < 0) {
                    m_message = QStringLiteral("unclosed comment");
                    return false;
                }
                m_i = end + 2;
            } else if (m_s.mid(m_i, 2) == QLatin1String("//")) {
                while (m_i < m_s.size() && m_s[m_i] != u'\n') ++m_i;
            } else {
                break;
            }
        }
        return true;
    }

    bool Token(QString& out) {
        if (Peek() == u'"') return Quoted(out);
        // A bare word: letters, digits and a few marks, as the format allows.
        const qsizetype start = m_i;
        // The slash is one of the marks, so a // that directly follows a bare word is read as part
        // of that word; a comment needs white space before it.
        while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || QStringLiteral("_.-$:/").contains(m_s[m_i])))
            ++m_i;
        if (m_i == start) {
            m_message = QStringLiteral("expected a quoted text");
            return false;
        }
        out = m_s.mid(start, m_i - start);
        return true;
    }

    bool Quoted(QString& out) {
        ++m_i;  // opening quote
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i++];
            if (c == u'"') return true;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            // A backslash as the very last character has nothing to escape and ends as an unclosed
            // text.
            if (m_i >= m_s.size()) break;
            const QChar e = m_s[m_i++];
            switch (e.unicode()) {
                case 'n': out.append(u'\n'); break;
                case 't': out.append(u'\t'); break;
                case 'r': out.append(u'\r'); break;
                case '0': out.append(QChar(0)); break;
                case 'U':
                case 'u': {
                    bool ok = false;
                    const uint unit = m_s.mid(m_i, 4).toUInt(&ok, 16);
                    // The size check catches a text that ends within the four digits, which toUInt
                    // alone would accept, and keeps the index from stepping past the end. \U0041
                    // gives "A".
                    if (!ok || m_s.mid(m_i, 4).size() != 4) {
                        m_message = QStringLiteral("bad \\U escape");
                        return false;
                    }
                    m_i += 4;
                    out.append(QChar(char16_t(unit)));  // surrogate pairs come as two escapes
                    break;
                }
                default: out.append(e); break;  // \" \\ \' and any other character stand for themselves
            }
        }
        m_message = QStringLiteral("unclosed quoted text");
        return false;
    }

    // Only a reference: the decoded text must outlive the parser, which is why Parse holds it in a
    // local of its own.
    const QString& m_s;
    qsizetype m_i = 0;
    QString m_message;
};

}  // namespace

std::optional<StringsTable> StringsTable::Parse(const QByteArray& bytes, Error* error) {
    const QString text = Decode(bytes);
    StringsTable table;
    Parser parser(text);
    if (!parser.Run(table.m_values, error)) return std::nullopt;
    return table;
}

std::optional<StringsTable> StringsTable::FromFile(const QString& path, Error* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = {0, QStringLiteral("cannot open ") + path};
        return std::nullopt;
    }
    return Parse(f.readAll(), error);
}
