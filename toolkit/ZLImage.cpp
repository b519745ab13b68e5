/*
 * Works out sizes and rectangles here and leaves scaling, drawing, encoding and decoding to Qt.
 * Pictures composed here are painted onto a cleared canvas, and every JPEG, returned as bytes or
 * saved to disk, goes through one encoder that clamps the rate. Bad input is answered with a null
 * image, empty bytes or false, so callers must test the result.
 */
#include "ZLImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>
#include <cmath>

namespace {
QImage Blank(const QSize& size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    return out;
}

QByteArray Jpeg(const QImage& image, double rate) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Rounding matters: 0.29 * 100 falls slightly below 29 in binary, and the cast alone would cut
    // it to 28.
    writer.setQuality(int(std::lround(qBound(0.0, rate, 1.0) * 100)));
    return writer.write(image.convertToFormat(QImage::Format_RGB32)) ? bytes : QByteArray();
}
}  // namespace

QImage ZLImage::flipImage(const QImage& image) { return image.isNull() ? QImage() : image.mirrored(true, false); }

// Takes the largest centred part of the source that has the target's shape. Both source sides must
// be above zero, as they divide. For 400x200 into 100x100 the ratios are 0.25 and 0.5; the larger
// gives a 200x200 part at x = (400 - 200) / 2 = 100, y = 0.
QRectF ZLImage::FillSourceRect(const QSizeF& source, const QSizeF& target) {
    const double rx = target.width() / source.width();
    const double ry = target.height() / source.height();
    const double s = ry < rx ? rx : ry;
    const QSizeF taken(target.width() / s, target.height() / s);
    double x = (source.width() - taken.width()) / 2;
    double y = (source.height() - taken.height()) / 2;
    if (ry < rx) x = 0;
    if (rx < ry) y = 0;
    return QRectF(QPointF(x, y), taken);
}

QImage ZLImage::resizeImage1(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty()) return {};
    QImage out = Blank(size);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, FillSourceRect(QSizeF(image.size()), QSizeF(size)));
    return out;
}

QByteArray ZLImage::compressedImageDataWithImg(const QImage& image, double rate) { return Jpeg(image, rate); }

bool ZLImage::saveImage(const QImage& image, const QString& path) {
    if (image.isNull()) return false;
    const bool jpeg = QFileInfo(path).suffix() == QLatin1String("jpg");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Jpeg returns empty bytes when encoding fails, so writing 0 bytes counts as a failure too.
    const bool written = jpeg ? file.write(Jpeg(image, 0.85)) > 0 : image.save(&file, "PNG");
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray ZLImage::compressImgData(const QByteArray& data, qint64 aimKB) {
    if (data.isEmpty()) return {};
    const QImage image = QImage::fromData(data);
    if (image.isNull()) return {};
    // The size ratio serves directly as the quality; the size of the result is not measured. 200
    // KB wanted from 1,000,000 bytes gives 0.2, quality 20, and a target above the present size
    // ends at quality 100.
    const double factor = double(aimKB) * 1000.0 / double(data.size());
    return Jpeg(image, factor);
}

QImage ZLImage::resizeImage(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty()) return {};
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ZLImage::resizeImage2(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty()) return {};
    if (size == image.size()) return image.copy();
    const double rw = double(size.width()) / image.width();
    const double rh = double(size.height()) / image.height();
    const double s = qMax(rw, rh);
    // The canvas takes this covering size, not `size`: 400x200 for 100x100 gives 200x100. Rounding
    // up keeps a fractional side from falling short.
    const QSize scaled(int(std::ceil(image.width() * s)), int(std::ceil(image.height() * s)));
    QPointF offset(0, 0);
    if (rw > rh) offset.setY((size.height() - scaled.height()) / 2.0);
    if (rh > rw) offset.setX((size.width() - scaled.width()) / 2.0);
    QImage out = Blank(scaled);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(offset, QSizeF(scaled)), image);
    return out;
}

QImage ZLImage::imageFromView(QWidget* view) { return view ? view->grab().toImage() : QImage(); }

// Passing the grab through PNG drops its device pixel ratio: a 100x50 view grabbed at ratio 2
// comes back as 200x100 pixels at ratio 1.
QImage ZLImage::imageWithNSView(QWidget* view) {
    if (!view) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    view->grab().toImage().save(&buffer, "PNG");
    return QImage::fromData(png, "PNG");
}

// The first pass adds up the widths and finds the greatest height, the second draws. Images of
// 30x20 and 10x50 give a 40x50 canvas, the first at (0, 30) and the second at (30, 0).
QImage ZLImage::jointedImageWithImages(const QList<QImage>& images) {
    int width = 0, height = 0;
    for (const QImage& i : images) {
        if (i.isNull()) continue;
        width += i.width();
        height = qMax(height, i.height());
    }
    if (width == 0 || height == 0) return {};
    QImage out = Blank(QSize(width, height));
    QPainter p(&out);
    int x = 0;
    for (const QImage& i : images) {
        if (i.isNull()) continue;
        p.drawImage(QPoint(x, height - i.height()), i);  // bottom-aligned
        x += i.width();
    }
    return out;
}
