#include "PictureReader.h"

#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include "DecodeBudget.h"
#include "DecodeCost.h"
#include "JpegScans.h"

// The formats a picture may have, by its first bytes:
//   offset | bytes                                         | format
//   0      | FF D8 FF                                      | JPEG
//   0      | 89 "PNG" 0D 0A 1A 0A                          | PNG
//   0      | "GIF87a" or "GIF89a"                          | GIF
//   0, 14  | "BM"; the size of the second header (4, LE):  | BMP
//          | 12, 40, 52, 56, 64, 108 or 124                |
//   0, 8   | "RIFF", "WEBP"                                | WebP
//   4, 8   | "ftyp", a HEIF brand (heic, heix, heim, heis, | HEIF (libheif reads it: PictureDecoder)
//          | hevc, hevx, mif1, msf1, avif)                 |
// Rules: P1. anything else is no picture here (an SVG picture, which may name other files, is
// text); P2. Qt reads a picture only by the reader of its format, never one chosen by a look at
// the content, and allocates no more than the budget; P3. the declared size is checked against
// the budget before anything is decoded; P4. a JPEG's scans are counted first (JpegScans); P5. the
// memory the decode takes (DecodeCost, from the header) is reserved from the process's
// DecodeBudget before the decode, and held until its picture is made; past the whole budget the
// picture is refused.
//   offset | bytes         | read for the estimate
//   6      | width, height | GIF: the logical screen (2 + 2, little-endian)
//   24     | bit depth     | PNG: bits a sample (IHDR's, 1)
// A WebP's canvas is read from its first chunk (WebPCanvas), never by Qt's reader, whose look at
// an animated one allocates its whole canvas before the budget is asked:
//   offset | bytes                                         | chunk
//   12     | "VP8X"; 20: flags (0x02 animated); 24, 27:    | extended (canvas)
//          | width - 1, height - 1 (LE 3 each)             |
//   12     | "VP8L"; 20: 0x2F; 21: LE 4 of which bits 0-13 | lossless
//          | are width - 1, bits 14-27 height - 1          |
//   12     | "VP8 "; 23: 9D 01 2A; 26, 28: width, height   | lossy (LE 2 each, low 14 bits)

namespace PictureReader {

namespace {

QByteArray QtFormat(Format format) {
    switch (format) {
    case Format::Jpeg: return "jpeg";
    case Format::Png: return "png";
    case Format::Gif: return "gif";
    case Format::Bmp: return "bmp";
    case Format::WebP: return "webp";
    case Format::None:
    case Format::Heif: break;
    }
    return {};
}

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

struct WebPHeader {
    QSize canvas;          // invalid: no chunk read here
    bool animated = false;
};

WebPHeader WebPCanvas(const QByteArray& head) {
    const auto le = [&](int at, int count) {
        quint32 value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | uchar(head[at + i]);
        return value;
    };
    if (head.size() < 30) return {};
    const QByteArray chunk = head.mid(12, 4);
    if (chunk == "VP8X")
        return {QSize(int(le(24, 3)) + 1, int(le(27, 3)) + 1), (uchar(head[20]) & 0x02) != 0};
    if (chunk == "VP8L" && uchar(head[20]) == 0x2F) {
        const quint32 bits = le(21, 4);
        return {QSize(int(bits & 0x3FFF) + 1, int(bits >> 14 & 0x3FFF) + 1)};
    }
    if (chunk == "VP8 " && head.mid(23, 3) == "\x9D\x01\x2A")
        return {QSize(int(le(26, 2) & 0x3FFF), int(le(28, 2) & 0x3FFF))};
    return {};
}

// A reader of the device by the format of its bytes alone, within the budget (rule P2); the
// format is empty when there is none.
void Prepare(QImageReader& reader, QIODevice& device) {
    reader.setDevice(&device);
    reader.setFormat(QtFormat(FormatOf(device.peek(kHeadBytes))));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)));
}

// The declared size as shown, and whether the reader turns it a quarter (rule P3). A WebP's is its
// own header's (Qt's reader neither turns nor mirrors one).
QSize ShownSize(QImageReader& reader, const QByteArray& head, bool* turned) {
    if (reader.format().isEmpty()) return {};
    if (FormatOf(head) == Format::WebP) {
        const QSize canvas = WebPCanvas(head).canvas;
        return WithinBudget(canvas) ? canvas : QSize();
    }
    QSize size = reader.size();
    if (!WithinBudget(size)) return {};
    *turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (*turned) size.transpose();
    return size;
}

constexpr int kGifScreenAt = 6;
constexpr int kPngDepthAt = 24;

// The memory the read of a picture of that format takes (rule P5); sizes as stored, before the
// orientation is applied.
uint64_t DecodeBytes(Format format, const QByteArray& head, const JpegScans::Walk& walk, QSize stored, QSize wanted,
                     bool transformed) {
    switch (format) {
    case Format::Jpeg:
        return DecodeCost::JpegWorking(walk, stored) +
               DecodeCost::Pictures(DecodeCost::JpegDecoded(stored, wanted), wanted, transformed);
    case Format::Gif: {
        QSize screen = stored;
        if (head.size() >= kGifScreenAt + 4)
            screen = screen.expandedTo({qFromLittleEndian<quint16>(head.constData() + kGifScreenAt),
                                        qFromLittleEndian<quint16>(head.constData() + kGifScreenAt + 2)});
        return DecodeCost::GifWorking(screen) + DecodeCost::Pictures(screen, wanted, transformed);
    }
    case Format::Png: {
        const bool wide = head.size() > kPngDepthAt && uchar(head[kPngDepthAt]) == 16;
        return DecodeCost::Pictures(stored, wanted, transformed, wide ? 8 : 4);
    }
    case Format::WebP:
        return DecodeCost::WebPWorking(stored, WebPCanvas(head).animated) + DecodeCost::Pictures(stored, wanted, transformed);
    case Format::Bmp:
    case Format::Heif:
    case Format::None: break;
    }
    return DecodeCost::Pictures(stored, wanted, transformed);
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

QSize Size(QIODevice& device) {
    QImageReader reader;
    Prepare(reader, device);
    bool turned = false;
    return ShownSize(reader, device.peek(kHeadBytes), &turned);
}

QImage Read(QIODevice& device, const Target& target) {
    const qint64 start = device.pos();
    const QByteArray head = device.peek(kHeadBytes);
    const Format format = FormatOf(head);
    JpegScans::Walk walk;
    if (format == Format::Jpeg) {  // rule P4
        walk = JpegScans::Read(device, kMaxJpegScans);
        if (!device.seek(start) || walk.scans > kMaxJpegScans) return {};
    }
    QImageReader reader;
    Prepare(reader, device);
    bool turned = false;
    const QSize shown = ShownSize(reader, head, &turned);
    if (!shown.isValid()) return {};
    const QSize wanted = target ? target(shown).expandedTo({1, 1}) : shown;
    const QSize stored = turned ? shown.transposed() : shown, storedWanted = turned ? wanted.transposed() : wanted;
    const bool transformed = reader.transformation() != QImageIOHandler::TransformationNone;
    const DecodeBudget::Reservation reserved =  // rule P5
        DecodeBudget::Process().Reserve(DecodeBytes(format, head, walk, stored, storedWanted, transformed));
    if (!reserved) return {};
    if (wanted != shown) reader.setScaledSize(storedWanted);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace PictureReader
