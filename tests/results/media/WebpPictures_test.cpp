// WebP pictures of a backup (WhatsApp keeps its stickers as WebP), made here by Qt's WebP writer in
// the three kinds the format has (lossy "VP8 ", lossless "VP8L", extended "VP8X" with alpha): each
// is read by its size from its header and decoded to its own size and colour, as a photo, a
// thumbnail and a chat picture. A header that declares a size past the picture budget is refused
// before anything is decoded. Qt's WebP plugin does the decoding: the install step installs it and
// the build stops without it, so a missing plugin fails here instead of being skipped.
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>
#include <QtEndian>

#include "ChatImages.h"
#include "MediaTestSupport.h"
#include "NSFileData.h"
#include "PictureDecoder.h"
#include "PictureReader.h"
#include "QtTestMain.h"

namespace {
constexpr QSize kSize(120, 80);
const QColor kColour(214, 40, 170, 255);
const QColor kSeeThrough(30, 170, 200, 128);

// The picture as Qt's WebP writer writes it: quality 100 is lossless, lower ones lossy, and a
// picture with alpha is written in the extended layout.
QByteArray EncodeWebp(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

QImage Solid(const QColor& colour) {
    QImage image(kSize, colour.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The first chunk's type: the file begins "RIFF", its size, "WEBP", then the chunk (type, size).
QByteArray FirstChunk(const QByteArray& webp) { return webp.mid(12, 4); }

// Colours within a small distance of each other (a lossy picture's colours move a little).
bool Near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) +
               qAbs(a.alpha() - b.alpha()) <=
           24;
}

QImage FromBytes(const QByteArray& bytes, QSize* declared = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (declared) *declared = PictureReader::Size(buffer);
    return PictureReader::Read(buffer);
}
}  // namespace

class WebpPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void webpPicturesShowEveryWay();
    void webpDeclaringMoreThanTheBudgetIsRefused();
};

void WebpPicturesTest::initTestCase() {
    QVERIFY2(QImageReader::supportedImageFormats().contains("webp"),
             "Qt's WebP image-format plugin is missing (qt6-image-formats-plugins; scripts/install-deps.sh)");
}

void WebpPicturesTest::webpPicturesShowEveryWay() {
    const struct {
        const char* what;
        QColor colour;
        int quality;
        QByteArray chunk;
    } cases[] = {
        {"lossy", kColour, 80, "VP8 "},
        {"lossless", kColour, 100, "VP8L"},
        {"extended, with alpha", kSeeThrough, 80, "VP8X"},
    };
    MediaBackup backup;
    for (const auto& c : cases) {
        const QByteArray webp = EncodeWebp(Solid(c.colour), c.quality);
        QVERIFY2(FirstChunk(webp) == c.chunk, c.what);
        QCOMPARE(PictureReader::FormatOf(webp.left(PictureReader::kHeadBytes)), PictureReader::Format::WebP);

        QSize declared;
        const QImage read = FromBytes(webp, &declared);
        QVERIFY2(declared == kSize, c.what);
        QVERIFY2(read.size() == kSize, c.what);
        QVERIFY2(Near(read.pixelColor(60, 40), c.colour), c.what);

        // A sticker kept in the backup, as the photo window, a photo item and a chat row show it.
        const auto record = NSFileData::From(*backup.Store("sticker.webp", webp, "2025-05-18"));
        const BackupFilePath file = record->StoredFile().value_or(BackupFilePath());
        const QImage photo = PictureDecoder::Read(file);
        QVERIFY2(photo.size() == kSize && Near(photo.pixelColor(10, 10), c.colour), c.what);
        const QImage thumbnail = PictureDecoder::Thumbnail(file);
        QVERIFY2(thumbnail.size() == PictureDecoder::ThumbnailSize(kSize).toSize(), c.what);
        QVERIFY2(Near(thumbnail.pixelColor(thumbnail.rect().center()), c.colour), c.what);
        ChatImages::Clear();
        QVERIFY2(ChatImages::FileImageSize(file) == kSize, c.what);
        ChatImages::FileImage(file);
        QVERIFY2(QTest::qWaitFor([&] { return !ChatImages::Decoding(file); }, kPictureWait), c.what);
        QVERIFY2(ChatImages::FileImage(file).size() == kSize, c.what);
    }
}

// The sizes a WebP declares are read from its header (VP8L: 14 bits each of width - 1 and height -
// 1 after its signature byte; VP8X: 24 bits each of canvas width - 1 and height - 1 after its
// flags) and held to the budget before the picture is decoded.
void WebpPicturesTest::webpDeclaringMoreThanTheBudgetIsRefused() {
    QByteArray lossless = EncodeWebp(Solid(kColour), 100);
    QCOMPARE(FirstChunk(lossless), QByteArray("VP8L"));
    // Chunk data at 20: 0x2F, then width - 1 and height - 1 as 14-bit fields of a little-endian word.
    const quint32 fields = qFromLittleEndian<quint32>(lossless.constData() + 21) & ~quint32(0x0FFFFFFF);
    qToLittleEndian<quint32>(fields | 16383u | (16383u << 14), lossless.data() + 21);

    QByteArray extended = EncodeWebp(Solid(kSeeThrough), 80);
    QCOMPARE(FirstChunk(extended), QByteArray("VP8X"));
    // Chunk data at 20: flags (4 bytes), then width - 1 and height - 1 as 24-bit little-endian fields.
    const auto put24 = [&extended](int at, quint32 value) {
        for (int i = 0; i < 3; ++i) extended[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    put24(24, 20000 - 1);
    put24(27, 100 - 1);

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"lossless, declaring 16384 x 16384", lossless},
        {"extended, declaring a canvas of 20000 x 100", extended},
    };
    for (const auto& c : cases) {
        QSize declared;
        const QImage read = FromBytes(c.bytes, &declared);
        QVERIFY2(!declared.isValid(), c.what);
        QVERIFY2(read.isNull(), c.what);
    }
}

RECORY_QTEST_MAIN(WebpPicturesTest)
#include "WebpPictures_test.moc"
