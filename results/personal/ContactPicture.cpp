#include "ContactPicture.h"

#include <algorithm>

#include "BackupFileDevice.h"
#include "HelperPictures.h"

namespace ContactPicture {

QImage ScaleToHeight(const QImage& image) {
    if (image.isNull() || image.height() == kHeight) return image;
    return image.scaledToHeight(kHeight, Qt::SmoothTransformation);
}

QImage Load(const QString& path) {
    if (path.isEmpty()) return {};
    // The picture the scan wrote into its work folder (its bytes come from the backup): a regular
    // file, opened without waiting, decoded straight at its height.
    const auto device = BackupFileDevice::Open(BackupFileDevice::FromText(path, {}));
    if (!device) return {};
    // At most kHeight high, however wide.
    const PictureReader::Target atHeight{QSizeF(PictureReader::kMaxSide, kHeight), false};
    return ScaleToHeight(HelperPictures::Read(device->handle(), atHeight, path.toStdString()));
}

QString Extension(const QByteArray& bytes) {
    using F = PictureReader::Format;
    switch (PictureReader::FormatOf(bytes.left(PictureReader::kHeadBytes))) {
    case F::Jpeg: return QStringLiteral("jpg");
    case F::Png: return QStringLiteral("png");
    case F::Gif: return QStringLiteral("gif");
    case F::Bmp: return QStringLiteral("bmp");
    case F::WebP: return QStringLiteral("webp");
    case F::Heif:
    case F::None: break;
    }
    return {};
}

QString FileName(qint64 nowUnixSeconds, const QString& phone, const QString& extension) {
    const auto seconds = qint32(nowUnixSeconds - kReferenceDate);
    return QString::number(seconds) + phone + u'.' + extension;
}

}  // namespace ContactPicture
