#include "TextBeginning.h"

#include <QStringDecoder>
#include <QtEndian>
#include <optional>
#include <string_view>

#include "TextHelpers.h"

// The byte-order marks, looked for in this order (the mark of UTF-32 little-endian begins with
// the mark of UTF-16 little-endian):
//   bytes        | encoding
//   00 00 FE FF  | UTF-32 big-endian
//   FF FE 00 00  | UTF-32 little-endian
//   EF BB BF     | UTF-8
//   FE FF        | UTF-16 big-endian
//   FF FE        | UTF-16 little-endian
// The decoder leaves the mark out of the text.

namespace TextBeginning {

namespace {

using Encoding = QStringConverter::Encoding;

std::optional<Encoding> MarkedEncoding(const QByteArray& bytes) {
    static const struct {
        std::string_view mark;
        Encoding encoding;
    } kMarks[] = {{{"\x00\x00\xFE\xFF", 4}, Encoding::Utf32BE},
                  {{"\xFF\xFE\x00\x00", 4}, Encoding::Utf32LE},
                  {"\xEF\xBB\xBF", Encoding::Utf8},
                  {"\xFE\xFF", Encoding::Utf16BE},
                  {"\xFF\xFE", Encoding::Utf16LE}};
    for (const auto& m : kMarks)
        if (bytes.startsWith(QByteArrayView(m.mark.data(), qsizetype(m.mark.size())))) return m.encoding;
    return std::nullopt;
}

// A high surrogate: the first half of a UTF-16 character outside the basic plane.
bool HighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// How many of the bytes, at most `max`, hold whole characters of the encoding.
qsizetype CutLength(const QByteArray& bytes, qsizetype max, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return qsizetype(Utf8CutLength(std::string_view(bytes.constData(), size_t(bytes.size())), size_t(max)));
    case Encoding::Utf16BE:
    case Encoding::Utf16LE: {
        qsizetype end = max & ~qsizetype(1);
        if (end >= 2) {
            const char* last = bytes.constData() + end - 2;
            const char16_t unit = encoding == Encoding::Utf16BE ? qFromBigEndian<char16_t>(last)
                                                                : qFromLittleEndian<char16_t>(last);
            if (HighSurrogate(unit)) end -= 2;  // its second half lies past the cut
        }
        return end;
    }
    case Encoding::Utf32BE:
    case Encoding::Utf32LE: return max & ~qsizetype(3);
    default: return max;
    }
}

QString Decoded(const QByteArray& bytes, Encoding encoding, bool* failed = nullptr) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (failed) *failed = decoder.hasError();
    return text;
}

}  // namespace

Text Decode(const QByteArray& bytes, qsizetype maxBytes) {
    const bool cut = bytes.size() > maxBytes;
    const auto shown = [&](Encoding encoding) { return cut ? bytes.left(CutLength(bytes, maxBytes, encoding)) : bytes; };
    if (const std::optional<Encoding> marked = MarkedEncoding(bytes)) return {Decoded(shown(*marked), *marked), cut};
    bool notUtf8 = false;
    QString text = Decoded(shown(Encoding::Utf8), Encoding::Utf8, &notUtf8);
    if (notUtf8) text = Decoded(shown(Encoding::Latin1), Encoding::Latin1);
    return {text, cut};
}

}  // namespace TextBeginning
