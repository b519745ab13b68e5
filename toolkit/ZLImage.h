// ZLImage: the interface's image operations: mirroring for right-to-left layouts, scaling (to
// fill with a centred crop, to an exact size, to cover), JPEG encoding at a quality, saving as
// JPEG or PNG, images of views and images joined side by side. Stateless; QImage work runs on any
// thread, the view captures on the main thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QWidget;

class ZLImage {
public:
    // Mirrored left to right; a null image gives a null image.
    static QImage flipImage(const QImage& image);
    // Exactly `size`, filled completely, the overflow of the longer side cut evenly at both ends.
    static QImage resizeImage1(const QImage& image, const QSize& size);
    // JPEG bytes at the rate (0..1 as quality 0..100); empty for a null image.
    static QByteArray compressedImageDataWithImg(const QImage& image, double rate);
    // Writes the file atomically: JPEG at 0.85 when the extension is exactly "jpg", else PNG.
    static bool saveImage(const QImage& image, const QString& path);
    // The data re-encoded as JPEG at quality target*1000/size (clamped to 0..1); empty for empty
    // or undecodable data.
    static QByteArray compressImgData(const QByteArray& data, qint64 aimKB);
    // Drawn into exactly `size`, aspect not kept.
    static QImage resizeImage(const QImage& image, const QSize& size);
    // Scaled by the larger of the two ratios (covering the size) and offset as the design does.
    static QImage resizeImage2(const QImage& image, const QSize& size);
    static QImage imageFromView(QWidget* view);
    static QImage imageWithNSView(QWidget* view);
    // Side by side, left to right, bottom-aligned; null images are skipped.
    static QImage jointedImageWithImages(const QList<QImage>& images);

    // The source rectangle resizeImage1 takes from an image of `source` size.
    static QRectF FillSourceRect(const QSizeF& source, const QSizeF& target);
};
