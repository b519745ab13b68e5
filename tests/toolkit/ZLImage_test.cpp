// Image helpers: mirroring, fill crops, saving by extension, and the JPEG re-encoding's limits.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestMain.h"
#include "ZLImage.h"

namespace {
// Red steps by 7 per column and green by 5 per row, so neighbouring pixels differ and a swapped or
// shifted one shows; the modulo keeps both within QColor's 0 to 255.
QImage Sample(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 90));
    return image;
}
}  // namespace

class ZLImageTest : public QObject {
    Q_OBJECT
private slots:
    void mirrorsAndScales();
    void savesByExactExtension();
    void reencodesWithinLimits();
};

void ZLImageTest::mirrorsAndScales() {
    const QImage image = Sample(40, 20);
    const QImage flipped = ZLImage::flipImage(image);
    QCOMPARE(flipped.size(), image.size());
    // Column 39 has red 273 % 256 = 17 and column 0 has red 0, so an unflipped picture fails here.
    QCOMPARE(flipped.pixelColor(0, 3), image.pixelColor(39, 3));
    QCOMPARE(ZLImage::flipImage(flipped), image);
    QVERIFY(ZLImage::flipImage(QImage()).isNull());

    struct Case {
        QSizeF source, target;
        QRectF taken;
    };
    // The crop keeps the target's shape and is centred in the source. For 400 x 200 into 100 x 100
    // the larger ratio is 0.5, so 200 x 200 is taken, starting at x = (400 - 200) / 2 = 100.
    const Case cases[] = {
        {{400, 200}, {100, 100}, {100, 0, 200, 200}},
        {{200, 400}, {100, 100}, {0, 100, 200, 200}},
        {{200, 200}, {100, 50}, {0, 50, 200, 100}},
    };
    for (const Case& c : cases) QCOMPARE(ZLImage::FillSourceRect(c.source, c.target), c.taken);
    QCOMPARE(ZLImage::resizeImage1(image, {10, 10}).size(), QSize(10, 10));
    QCOMPARE(ZLImage::resizeImage(image, {13, 7}).size(), QSize(13, 7));
    QCOMPARE(ZLImage::resizeImage2(image, {30, 30}).size(), QSize(60, 30));  // covers by the larger ratio
    // The null image in the middle adds no width: 10 + 20 = 30, and the height is the taller one's
    // 8.
    const QImage joined = ZLImage::jointedImageWithImages({Sample(10, 5), QImage(), Sample(20, 8)});
    QCOMPARE(joined.size(), QSize(30, 8));
    QCOMPARE(joined.pixelColor(0, 0).alpha(), 0);  // the shorter image sits at the bottom
}

void ZLImageTest::savesByExactExtension() {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray magic;
    };
    // Only the exact lower-case .jpg gives a JPEG; .JPG and .jpeg get PNG bytes, so the name alone
    // does not tell the format.
    const Case cases[] = {
        {"a.jpg", QByteArray("\xFF\xD8\xFF", 3)},
        {"b.JPG", QByteArray("\x89PNG", 4)},
        {"c.jpeg", QByteArray("\x89PNG", 4)},
        {"d.png", QByteArray("\x89PNG", 4)},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QVERIFY(ZLImage::saveImage(Sample(8, 8), path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.read(c.magic.size()) == c.magic, c.name);
    }
    // A missing folder is not created; the save reports failure.
    QVERIFY(!ZLImage::saveImage(Sample(8, 8), dir.filePath("missing/folder/x.png")));
}

void ZLImageTest::reencodesWithinLimits() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Sample(64, 64).save(&buffer, "PNG");
    QVERIFY(ZLImage::compressImgData({}, 10).isEmpty());                // no division by zero
    QVERIFY(ZLImage::compressImgData("not an image", 10).isEmpty());
    const QByteArray high = ZLImage::compressImgData(png, 1'000'000);   // factor far above 1: clamped
    // A limit of 0 must still give a picture, only a smaller one.
    const QByteArray low = ZLImage::compressImgData(png, 0);
    QVERIFY(!high.isEmpty() && !low.isEmpty());
    QVERIFY(high.startsWith("\xFF\xD8"));
    QVERIFY(low.size() < high.size());
    // Factors above 1 count as 1, so both calls must give identical bytes.
    QCOMPARE(ZLImage::compressedImageDataWithImg(Sample(16, 16), 5.0), ZLImage::compressedImageDataWithImg(Sample(16, 16), 1.0));
    QVERIFY(ZLImage::compressedImageDataWithImg(QImage(), 0.5).isEmpty());
}

RECORY_QTEST_MAIN(ZLImageTest)
#include "ZLImage_test.moc"
