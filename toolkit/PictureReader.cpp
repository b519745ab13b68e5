#include "PictureReader.h"

#include <QIODevice>
#include <QtEndian>

#include "DecodeBudget.h"
#include "PictureReading.h"

// The formats a picture may have, by its first bytes:
//   offset | bytes                                         | format
//   0      | FF D8 FF                                      | JPEG
//   0      | 89 "PNG" 0D 0A 1A 0A                          | PNG
//   0      | "GIF87a" or "GIF89a"                          | GIF
//   0, 14  | "BM"; the size of the second header (4, LE):  | BMP
//          | 12, 40, 52, 56, 64, 108 or 124                |
//   0, 8   | "RIFF", "WEBP"                                | WebP
//   4, 8   | "ftyp", a HEIF brand (heic, heix, heim, heis, | HEIF (libheif reads it, in the media helper)
//          | hevc, hevx, mif1, msf1, avif)                 |
// Rules: P1. anything else is no picture here (an SVG picture, which may name other files, is
// text); P2 to P5: how one is read (PictureReading).

namespace PictureReader {

namespace {

bool HeifBrand(const QByteArray& brand) {
    static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"};
    for (const char* b : kBrands)
        if (brand == b) return true;
    return false;
}

bool BmpHeader(const QByteArray& head) {
    if (head.size() < 18 || !head.startsWith("BM")) return false;
    const quint32 size = qFromLittleEndian<quint32>(head.constData() + 14);
    for (const quint32 known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (size == known) return true;
    return false;
}

}  // namespace

Format FormatOf(const QByteArray& head) {
    if (head.startsWith("\xFF\xD8\xFF")) return Format::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n")) return Format::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return Format::Gif;
    if (BmpHeader(head)) return Format::Bmp;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return Format::WebP;
    if (head.mid(4, 4) == "ftyp" && HeifBrand(head.mid(8, 4))) return Format::Heif;
    return Format::None;  // rule P1
}

bool WithinBudget(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide &&
           qint64(size.width()) * size.height() <= kMaxPixels;
}

QSize Size(QIODevice& device) { return PictureReading(device, true).Shown(); }

QSize Wanted(QSize shown, const Target& target) {
    if (target.box.isEmpty() || shown.isEmpty()) return shown;
    if (!target.enlarge && QSizeF(shown).boundedTo(target.box) == QSizeF(shown)) return shown;
    return QSizeF(shown).scaled(target.box, Qt::KeepAspectRatio).toSize().expandedTo({1, 1});
}

QImage Read(QIODevice& device, const Target& target) {
    PictureReading reading(device);
    const QSize shown = reading.Shown();
    if (!shown.isValid()) return {};
    const QSize wanted = Wanted(shown, target);
    const DecodeBudget::Reservation reserved = DecodeBudget::Process().Reserve(reading.Cost(wanted));
    if (!reserved) return {};
    return reading.Decode(wanted);
}

}  // namespace PictureReader
