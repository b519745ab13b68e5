// HostilePictures: small picture files as a hostile sender would plant them in a backup: JPEGs of
// thousands of scans or of a huge declared size, and HEIF grids whose canvas is far larger than
// their bytes (their tile encoded by libheif). Built as bytes at test time; test thread only.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QString>
#include <QtEndian>
#include <libheif/heif.h>
#include <cstring>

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

// A small baseline JPEG whose frame header declares `declared`.
inline QByteArray JpegDeclaring(QSize declared) {
    QByteArray jpeg = Jpeg({16, 16}, false);
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");  // FF C0, length (2), precision (1), height, width
    qToBigEndian<quint16>(quint16(declared.height()), jpeg.data() + frame + 5);
    qToBigEndian<quint16>(quint16(declared.width()), jpeg.data() + frame + 7);
    return jpeg;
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
inline heif_error Append(heif_context*, const void* data, size_t size, void* out) {
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}
}  // namespace Bytes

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
};

inline QByteArray HeifGrid(const Grid& g) {
    using namespace Bytes;
    // The tile: a flat grey picture encoded by libheif; its decoder setup and its coded bytes.
    QByteArray encoded;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 10);
        heif_image* image = nullptr;
        heif_image_create(g.tileSide, g.tileSide, heif_colorspace_YCbCr, heif_chroma_420, &image);
        for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
            const int side = channel == heif_channel_Y ? g.tileSide : (g.tileSide + 1) / 2;
            heif_image_add_plane(image, channel, side, side, 8);
            int stride = 0;
            uint8_t* plane = heif_image_get_plane(image, channel, &stride);
            for (int y = 0; y < side; ++y) std::memset(plane + qsizetype(y) * stride, 128, size_t(side));
        }
        heif_context_encode_image(context, image, encoder, nullptr, nullptr);
        heif_writer writer{1, Append};
        heif_context_write(context, &writer, &encoded);
        heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    const QByteArray hvcC = Find(encoded, "hvcC"), tile = Find(encoded, "mdat").mid(8);
    if (hvcC.isEmpty() || tile.isEmpty()) return {};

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

}  // namespace HostilePictures
