#include "PictureDecoder.h"

#include "BackupFileDevice.h"
#include "HelperPictures.h"

namespace {

// The picture of the file, decoded by a media helper at the target's size.
QImage Decoded(const BackupFilePath& file, const PictureReader::Target& target, QSize* shown = nullptr) {
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    return HelperPictures::Read(device->handle(), target, BackupFileDevice::PathText(file).toStdString(), shown);
}

}  // namespace

namespace PictureDecoder {

QSizeF ThumbnailSize(QSizeF picture, QSizeF box) {
    if (picture.width() <= 0 || picture.height() <= 0) return {};
    if (picture.width() / picture.height() < box.width() / box.height())
        return {picture.width() * box.height() / picture.height(), box.height()};
    return {box.width(), picture.height() * box.width() / picture.width()};
}

bool isHeif(const QByteArray& head) { return PictureReader::FormatOf(head) == PictureReader::Format::Heif; }

QImage Read(const BackupFilePath& file) { return Decoded(file, {}); }

QImage Fitted(const BackupFilePath& file, QSize room, QSize* shown) { return Decoded(file, {QSizeF(room), false}, shown); }

QImage Thumbnail(const BackupFilePath& file, double scale) { return Decoded(file, {kThumbBox * scale, true}); }

}  // namespace PictureDecoder
