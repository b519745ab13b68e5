// HostilePictures: small picture files as a hostile sender would plant them in a backup: JPEGs of
// thousands of scans or of a huge declared size, HEIF grids whose canvas is far larger than their
// bytes (their tile encoded by libheif), HEIF pictures whose coded stream is far larger than their
// header says, PNGs of many large compressed text chunks, and GIFs of a huge logical screen. Built
// as bytes at test time; test thread only.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QString>
#include <QtEndian>
#include <zlib.h>

#include "HeicWriter.h"

namespace HostilePictures {

inline QByteArray Jpeg(QSize size, bool progressive) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(70, 130, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A progressive JPEG of `scans` scans (at least the encoder's ten): its last scan repeated.
inline QByteArray JpegOfScans(QSize size, int scans) {
    const QByteArray jpeg = Jpeg(size, true);
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    const QByteArray body = jpeg.left(jpeg.size() - 2);  // without EOI
    return body + body.mid(last).repeated(std::max(0, scans - 10)) + "\xFF\xD9";
}

// A small baseline (or progressive) JPEG whose frame header declares `declared`.
inline QByteArray JpegDeclaring(QSize declared, bool progressive = false) {
    QByteArray jpeg = Jpeg({16, 16}, progressive);
    const qsizetype frame = jpeg.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");  // FF Cn, length (2), precision (1), height, width
    qToBigEndian<quint16>(quint16(declared.height()), jpeg.data() + frame + 5);
    qToBigEndian<quint16>(quint16(declared.width()), jpeg.data() + frame + 7);
    return jpeg;
}

// A small progressive JPEG whose frame header declares `declared` at full chroma (every
// component sampled 1 x 1: SOF2's component entries are id, sampling, table from its 11th byte
// on): its decoder keeps 3 x 2 bytes of coefficients a pixel, however little its scans hold.
inline QByteArray JpegFullChroma(QSize declared) {
    QByteArray jpeg = JpegDeclaring(declared, true);
    const qsizetype frame = jpeg.indexOf("\xFF\xC2");
    for (int c = 0; c < uchar(jpeg[frame + 9]); ++c) jpeg[frame + 11 + 3 * c] = 0x11;
    return jpeg;
}

// A GIF of 35 bytes whose logical screen is `screen`: header, screen descriptor (width, height,
// little-endian; a global table of two colours), the table, one frame of 1 x 1 (descriptor, LZW
// code size 2 and one block: clear, colour 0, end), the trailer.
inline QByteArray GifScreen(QSize screen) {
    QByteArray gif("GIF89a");
    for (const int side : {screen.width(), screen.height()}) {
        gif += char(side & 0xFF);
        gif += char(side >> 8 & 0xFF);
    }
    return gif + QByteArray::fromHex("800000" "000000ffffff" "2c00000000010001000002024c0100" "3b");
}

// `value` as `count` bytes, least significant first (WebP's fields).
inline QByteArray Le(quint32 value, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) out += char(value >> (8 * i) & 0xFF);
    return out;
}

// A lossless WebP frame ("VP8L" chunk: its signature, then width - 1 and height - 1 in 14 bits
// each, alpha and version) that says `size`; its data is that of a picture of 1 x 1.
inline QByteArray LosslessFrame(QSize size = {1, 1}) {
    const quint32 sides = quint32(size.width() - 1) | quint32(size.height() - 1) << 14;
    return "VP8L" + Le(15, 4) + "\x2f" + Le(sides, 4) + QByteArray::fromHex("0710fd8ffe0722a2ff0100");
}

// An animated WebP of 90 bytes whose canvas is `canvas` (its one frame 1 x 1): "RIFF", the size
// that follows (LE 4), "WEBP"; a "VP8X" chunk (flags 0x12: animation, alpha; canvas width - 1 and
// height - 1, LE 3 each); an "ANIM" chunk (background colour, loop count); an "ANMF" chunk
// (offset, frame size - 1, duration, flags, 3 + 3 + 3 + 3 + 3 + 1 bytes) holding a lossless frame
// of 1 x 1.
inline QByteArray WebPAnimated(QSize canvas) {
    const QByteArray frame = LosslessFrame();
    const QByteArray body = "WEBP" + QByteArray("VP8X") + Le(10, 4) + Le(0x12, 4) + Le(quint32(canvas.width() - 1), 3) +
                            Le(quint32(canvas.height() - 1), 3) + "ANIM" + Le(6, 4) + QByteArray(6, '\0') + "ANMF" +
                            Le(quint32(16 + frame.size()), 4) + QByteArray(12, '\0') + Le(100, 3) + QByteArray(1, '\0') + frame;
    return "RIFF" + Le(quint32(body.size()), 4) + body;
}

// A still WebP whose canvas ("VP8X", no flags) is `canvas` and whose one lossless frame says `frame`.
inline QByteArray WebPStillOfFrame(QSize canvas, QSize frame) {
    const QByteArray body = "WEBP" + QByteArray("VP8X") + Le(10, 4) + Le(0, 4) + Le(quint32(canvas.width() - 1), 3) +
                            Le(quint32(canvas.height() - 1), 3) + LosslessFrame(frame);
    return "RIFF" + Le(quint32(body.size()), 4) + body;
}

namespace Bytes {
inline QByteArray Be(quint64 value, int count) {
    QByteArray out;
    for (int i = count - 1; i >= 0; --i) out.append(i < 8 ? char((value >> (8 * i)) & 0xFF) : '\0');
    return out;
}
inline QByteArray Box(const char* type, const QByteArray& body) { return Be(quint64(8 + body.size()), 4) + type + body; }
inline QByteArray Full(const char* type, int version, const QByteArray& body) { return Box(type, Be(quint64(version), 1) + Be(0, 3) + body); }
inline QByteArray Find(const QByteArray& file, const char* type) {
    const qsizetype at = file.indexOf(type);
    return at < 4 ? QByteArray() : file.mid(at - 4, qFromBigEndian<quint32>(file.constData() + at - 4));
}
}  // namespace Bytes

namespace Hevc {
// Bits of a NAL unit's payload, read and written most significant first; Exp-Golomb numbers.
struct BitReader {
    const QByteArray& bytes;
    qsizetype at = 0;  // in bits
    bool Bit() {
        const bool bit = at < bytes.size() * 8 && (uchar(bytes[at / 8]) >> (7 - at % 8) & 1);
        ++at;
        return bit;
    }
    quint32 Bits(int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | quint32(Bit());
        return v;
    }
    quint32 Golomb() {
        int zeros = 0;
        while (!Bit()) ++zeros;
        return (quint32(1) << zeros) - 1 + Bits(zeros);
    }
};
struct BitWriter {
    QByteArray bytes;
    int bits = 0;
    void Bit(bool b) {
        if (bits % 8 == 0) bytes.append('\0');
        if (b) bytes[bytes.size() - 1] = char(uchar(bytes[bytes.size() - 1]) | 0x80 >> (bits % 8));
        ++bits;
    }
    void Bits(quint32 v, int n) {
        for (int i = n - 1; i >= 0; --i) Bit(v >> i & 1);
    }
    void Golomb(quint32 v) {
        int length = 0;
        while ((v + 1) >> (length + 1)) ++length;
        Bits(0, length);
        Bits(v + 1, length + 1);
    }
};
// The payload without (and with) the emulation prevention bytes (an 03 after 00 00).
inline QByteArray Unescaped(const QByteArray& nal) {
    QByteArray out;
    for (const char c : nal) {
        if (c == 3 && out.endsWith(QByteArray(2, '\0'))) continue;
        out.append(c);
    }
    return out;
}
inline QByteArray Escaped(const QByteArray& payload) {
    QByteArray out;
    for (const char c : payload) {
        if (out.endsWith(QByteArray(2, '\0')) && uchar(c) <= 3) out.append('\3');
        out.append(c);
    }
    return out;
}
// The sequence parameter set (a NAL unit of type 33 with its 2-byte head) with its picture size
// replaced: vps id (4 bits), sub-layers - 1 (3), nesting (1), the profile, tier and level of one
// layer (96), sps id, chroma format (and 1 bit for 4:4:4), width, height (Exp-Golomb), the rest.
inline QByteArray SpsOfSize(const QByteArray& sps, QSize size) {
    const QByteArray payload = Unescaped(sps.mid(2));
    BitReader in{payload};
    BitWriter out;
    out.Bits(in.Bits(8), 8);
    for (int i = 0; i < 3; ++i) out.Bits(in.Bits(32), 32);
    out.Golomb(in.Golomb());
    const quint32 chroma = in.Golomb();
    out.Golomb(chroma);
    if (chroma == 3) out.Bit(in.Bit());
    in.Golomb(), in.Golomb();
    out.Golomb(quint32(size.width())), out.Golomb(quint32(size.height()));
    qsizetype last = payload.size() * 8 - 1;  // the stop bit ends the payload
    while (last > in.at && !(uchar(payload[last / 8]) >> (7 - last % 8) & 1)) --last;
    while (in.at <= last) out.Bit(in.Bit());
    while (out.bits % 8) out.Bit(false);
    return sps.left(2) + Escaped(out.bytes);
}
// An hvcC box whose sequence parameter set says `coded`: version and fields (22 bytes), array
// count (1), per array: type (1), count (2), per NAL unit: length (2) and the unit.
inline QByteArray HvccOfSize(const QByteArray& hvcC, QSize coded) {
    QByteArray body = hvcC.mid(8, 23);
    qsizetype at = 8 + 23;
    const int arrays = uchar(hvcC[at - 1]);
    for (int a = 0; a < arrays; ++a) {
        const char type = hvcC[at];
        const int count = qFromBigEndian<quint16>(hvcC.constData() + at + 1);
        body += hvcC.mid(at, 3);
        at += 3;
        for (int n = 0; n < count; ++n) {
            const int length = qFromBigEndian<quint16>(hvcC.constData() + at);
            QByteArray unit = hvcC.mid(at + 2, length);
            if ((type & 0x3F) == 33) unit = SpsOfSize(unit, coded);
            body += Bytes::Be(quint64(unit.size()), 2) + unit;
            at += 2 + length;
        }
    }
    return Bytes::Box("hvcC", body);
}
}  // namespace Hevc

// A grid picture of rows x columns tiles, every one the same flat tile of tileSide, whose
// properties declare `declared` and whose grid descriptor declares `canvas`; the descriptor lies
// in the file's media data, or in the meta box's idat as phones store it. An overlay lays the
// same tiles out by their offsets on its canvas instead. Empty when libheif has no HEVC encoder
// here.
struct Grid {
    int tileSide = 64;
    int rows = 1, columns = 1;
    QSize declared, canvas;
    bool inIdat = false;
    bool overlay = false;  // an overlay ("iovl") in place of the grid
    QSize coded;           // valid: the size the tile's coded stream says it has
};

inline QByteArray HeifGrid(const Grid& g) {
    using namespace Bytes;
    // The tile: a flat grey picture encoded by libheif; its decoder setup and its coded bytes.
    QImage flat(g.tileSide, g.tileSide, QImage::Format_RGB888);
    flat.fill(QColor(128, 128, 128));
    const QByteArray encoded = HeicWriter::Encode(flat, 10);
    QByteArray hvcC = Find(encoded, "hvcC");
    const QByteArray tile = Find(encoded, "mdat").mid(8);
    if (hvcC.isEmpty() || tile.isEmpty()) return {};
    if (g.coded.isValid()) hvcC = Hevc::HvccOfSize(hvcC, g.coded);

    const int sizeField = g.canvas.width() > 0xFFFF || g.canvas.height() > 0xFFFF ? 4 : 2;
    // A grid's descriptor: version, flags, rows - 1, columns - 1, width, height. An overlay's:
    // version, flags, fill colour (4 x 16 bits), width, height, then each tile's x and y.
    QByteArray descriptor = Be(0, 1) + Be(sizeField == 4 ? 1 : 0, 1) +
                            (g.overlay ? Be(0, 8) : Be(quint64(g.rows - 1), 1) + Be(quint64(g.columns - 1), 1)) +
                            Be(quint64(g.canvas.width()), sizeField) + Be(quint64(g.canvas.height()), sizeField);
    if (g.overlay)
        for (int i = 0; i < g.rows * g.columns; ++i)
            descriptor += Be(quint64(i % g.columns * g.tileSide), sizeField) + Be(quint64(i / g.columns * g.tileSide), sizeField);
    const QByteArray ftyp = Box("ftyp", QByteArray("heic") + Be(0, 4) + "mif1heic");
    const QByteArray hdlr = Full("hdlr", 0, Be(0, 4) + "pict" + Be(0, 12) + Be(0, 1));
    const QByteArray pitm = Full("pitm", 0, Be(1, 2));
    const auto infe = [](int id, const char* type) { return Full("infe", 2, Be(quint64(id), 2) + Be(0, 2) + type + Be(0, 1)); };
    const QByteArray iinf = Full("iinf", 0, Be(2, 2) + infe(1, g.overlay ? "iovl" : "grid") + infe(2, "hvc1"));
    QByteArray dimg = Be(1, 2) + Be(quint64(g.rows * g.columns), 2);
    for (int i = 0; i < g.rows * g.columns; ++i) dimg += Be(2, 2);
    const QByteArray iref = Full("iref", 0, Box("dimg", dimg));
    const auto ispe = [](QSize s) { return Full("ispe", 0, Be(quint64(s.width()), 4) + Be(quint64(s.height()), 4)); };
    const QByteArray ipco = Box("ipco", hvcC + ispe({g.tileSide, g.tileSide}) + ispe(g.declared));
    // Item 1 (the grid) has property 3, its declared size; item 2 (the tile) 1 (essential) and 2.
    const QByteArray ipma = Full("ipma", 0, Be(2, 4) + Be(1, 2) + Be(1, 1) + Be(3, 1) + Be(2, 2) + Be(2, 1) + Be(0x81, 1) + Be(2, 1));
    const QByteArray iprp = Box("iprp", ipco + ipma);
    const QByteArray idat = g.inIdat ? Box("idat", descriptor) : QByteArray();
    const QByteArray media = g.inIdat ? tile : descriptor + tile;
    // iloc version 1: sizes 4 and 4, no base offset or index; per item its construction method
    // (1: in idat), data reference, one extent.
    const auto build = [&](quint64 mediaAt) {
        const QByteArray gridItem = Be(1, 2) + Be(g.inIdat ? 1 : 0, 2) + Be(0, 2) + Be(1, 2) +
                                    Be(g.inIdat ? 0 : mediaAt, 4) + Be(quint64(descriptor.size()), 4);
        const QByteArray tileItem = Be(2, 2) + Be(0, 2) + Be(0, 2) + Be(1, 2) +
                                    Be(mediaAt + (g.inIdat ? 0 : descriptor.size()), 4) + Be(quint64(tile.size()), 4);
        const QByteArray iloc = Full("iloc", 1, Be(0x44, 1) + Be(0, 1) + Be(2, 2) + gridItem + tileItem);
        return ftyp + Full("meta", 0, hdlr + pitm + iinf + iref + iprp + idat + iloc);
    };
    const QByteArray head = build(quint64(build(0).size() + 8));
    return head + Box("mdat", media);
}

// A 16 x 16 PNG whose IHDR is followed by `chunks` compressed text chunks ("zTXt": keyword "k",
// its end, method 0, the text deflated) of `inflated` bytes each: each chunk is length (4),
// type, body, CRC of type and body (4).
inline QByteArray PngWithTextChunks(int chunks, int inflated) {
    const auto chunk = [](const char* type, const QByteArray& body) {
        const QByteArray typed = type + body;
        return Bytes::Be(quint64(body.size()), 4) + typed +
               Bytes::Be(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())), 4);
    };
    const QByteArray text = qCompress(QByteArray(inflated, 'a'), 9).mid(4);  // without Qt's length
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(QColor(20, 140, 220));
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "PNG");
    const qsizetype afterHeader = 8 + 25;  // the signature, then IHDR (13 bytes of body)
    return picture.left(afterHeader) + chunk("zTXt", QByteArray("k\0\0", 3) + text).repeated(chunks) + picture.mid(afterHeader);
}

// A HEIF of one coded picture whose header (ispe) declares `declared` while its coded stream (the
// sequence parameter set in hvcC) says `coded`: libheif takes the header's size, the decoder the
// stream's. The picture is a flat 64 x 64 one encoded by libheif; empty without an HEVC encoder.
inline QByteArray HeifCodedLarger(QSize declared, QSize coded) {
    using namespace Bytes;
    QImage flat(64, 64, QImage::Format_RGB888);
    flat.fill(QColor(128, 128, 128));
    const QByteArray encoded = HeicWriter::Encode(flat, 10);
    const QByteArray hvcC = Find(encoded, "hvcC"), picture = Find(encoded, "mdat").mid(8);
    if (hvcC.isEmpty() || picture.isEmpty()) return {};
    const QByteArray ftyp = Box("ftyp", QByteArray("heic") + Be(0, 4) + "mif1heic");
    const QByteArray hdlr = Full("hdlr", 0, Be(0, 4) + "pict" + Be(0, 12) + Be(0, 1));
    const QByteArray pitm = Full("pitm", 0, Be(1, 2));
    const QByteArray iinf = Full("iinf", 0, Be(1, 2) + Full("infe", 2, Be(1, 2) + Be(0, 2) + "hvc1" + Be(0, 1)));
    const QByteArray ispe = Full("ispe", 0, Be(quint64(declared.width()), 4) + Be(quint64(declared.height()), 4));
    // The item has property 1 (hvcC, essential) and 2 (its declared size).
    const QByteArray ipma = Full("ipma", 0, Be(1, 4) + Be(1, 2) + Be(2, 1) + Be(0x81, 1) + Be(2, 1));
    const QByteArray iprp = Box("iprp", Box("ipco", Hevc::HvccOfSize(hvcC, coded) + ispe) + ipma);
    // iloc version 1 as HeifGrid's: one item of one extent in the media data.
    const auto build = [&](quint64 mediaAt) {
        const QByteArray iloc = Full("iloc", 1, Be(0x44, 1) + Be(0, 1) + Be(1, 2) + Be(1, 2) + Be(0, 2) + Be(0, 2) + Be(1, 2) +
                                                    Be(mediaAt, 4) + Be(quint64(picture.size()), 4));
        return ftyp + Full("meta", 0, hdlr + pitm + iinf + iprp + iloc);
    };
    const QByteArray head = build(quint64(build(0).size() + 8));
    return head + Box("mdat", picture);
}

}  // namespace HostilePictures
