#include "PictureReading.h"

#include <QIODevice>
#include <QtEndian>

#include "DecodeCost.h"

// How a picture of a format Qt reads is read (rules of PictureReader, from P2):
// P2. Qt reads a picture only by the reader of its format, never one chosen by a look at the
// content, and allocates no more than the budget; P3. the declared size is checked against the
// budget before anything is decoded; P4. a JPEG's scans are counted first (JpegScans); P5. the
// memory the decode takes (DecodeCost, from the header) is what its reader reserves before the
// decode (the process's DecodeBudget, or the program's for a decode in a media helper); past the
// whole budget the picture is refused.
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

namespace {

using PictureReader::Format;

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

PictureReading::PictureReading(QIODevice& device, bool sizeOnly) : m_sizeOnly(sizeOnly) {
    const qint64 start = device.pos();
    m_head = device.peek(PictureReader::kHeadBytes);
    m_format = PictureReader::FormatOf(m_head);
    const QByteArray qtFormat = QtFormat(m_format);
    if (qtFormat.isEmpty()) return;
    if (m_format == Format::Jpeg && !sizeOnly) {  // rule P4
        m_walk = JpegScans::Read(device, PictureReader::kMaxJpegScans);
        if (!device.seek(start) || m_walk.scans > PictureReader::kMaxJpegScans) return;
    }
    // Rule P2: the reader of the format of the bytes alone, within the budget.
    m_reader.setDevice(&device);
    m_reader.setFormat(qtFormat);
    m_reader.setAutoDetectImageFormat(false);
    m_reader.setAutoTransform(true);
    m_reader.setAllocationLimit(int(PictureReader::kMaxPixels * 4 / (1024 * 1024)));
    // Rule P3: the declared size as shown. A WebP's is its own header's (Qt's reader neither
    // turns nor mirrors one).
    if (m_format == Format::WebP) {
        const QSize canvas = WebPCanvas(m_head).canvas;
        if (PictureReader::WithinBudget(canvas)) m_shown = canvas;
        return;
    }
    QSize size = m_reader.size();
    if (!PictureReader::WithinBudget(size)) return;
    m_turned = m_reader.transformation() & QImageIOHandler::TransformationRotate90;
    m_shown = m_turned ? size.transposed() : size;
}

uint64_t PictureReading::Cost(QSize wanted) const {
    const QSize stored = m_turned ? m_shown.transposed() : m_shown, storedWanted = m_turned ? wanted.transposed() : wanted;
    const bool transformed = m_reader.transformation() != QImageIOHandler::TransformationNone;
    return DecodeBytes(m_format, m_head, m_walk, stored, storedWanted, transformed);
}

QImage PictureReading::Decode(QSize wanted) {
    if (m_sizeOnly || !m_shown.isValid() || wanted.isEmpty()) return {};
    if (wanted != m_shown) m_reader.setScaledSize(m_turned ? wanted.transposed() : wanted);
    QImage image = m_reader.read();
    if (!image.isNull() && image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
