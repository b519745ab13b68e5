#include "ContactPicture.h"

#include <QBuffer>
#include <QImageReader>

#include "BackupFileDevice.h"

namespace ContactPicture {

QImage ScaleToHeight(const QImage& image) {
    if (image.isNull() || image.height() == kHeight) return image;
    return image.scaledToHeight(kHeight, Qt::SmoothTransformation);
}

QImage Load(const QString& path) {
    if (path.isEmpty()) return {};
    // The picture the scan wrote into its work folder: a regular file, opened without waiting.
    const auto device = BackupFileDevice::Open(BackupFileDevice::FromText(path, {}));
    if (!device) return {};
    QImageReader reader(device.get());
    reader.setAutoTransform(true);
    return ScaleToHeight(reader.read());
}

QString Extension(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead()) return {};
    const QByteArray format = reader.format().toLower();
    if (format == "jpeg") return QStringLiteral("jpg");
    if (format == "tif") return QStringLiteral("tiff");
    return QString::fromLatin1(format);
}

QString FileName(qint64 nowUnixSeconds, const QString& phone, const QString& extension) {
    const auto seconds = qint32(nowUnixSeconds - kReferenceDate);
    return QString::number(seconds) + phone + u'.' + extension;
}

}  // namespace ContactPicture
