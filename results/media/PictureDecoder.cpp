/*
 * Opens backup files and passes their handles to HelperPictures for decoding. Read, Fitted and
 * Thumbnail differ only in the target they give to Decoded, while Thumbnails hands over all files
 * it could open in one call.
 */
#include "PictureDecoder.h"

#include <QFile>
#include <memory>
#include <vector>

#include "BackupFileDevice.h"
#include "HelperPictures.h"

namespace {

// The picture of the file, decoded by a media helper at the target's size.
QImage Decoded(const BackupFilePath& file, const PictureReader::Target& target, QSize* shown = nullptr) {
    // Has to stay open until Read returns, since the handle belongs to it.
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    return HelperPictures::Read(device->handle(), target, BackupFileDevice::PathText(file).toStdString(), shown);
}

}  // namespace

namespace PictureDecoder {

QSizeF ThumbnailSize(QSizeF picture, QSizeF box) {
    // Also keeps the divisions below from dividing by zero.
    if (picture.width() <= 0 || picture.height() <= 0) return {};
    // In the 109x124 box (shape about 0.88) a 3000x4000 picture (0.75) becomes 93x124, and a
    // 4000x3000 one 109x81.75.
    if (picture.width() / picture.height() < box.width() / box.height())
        return {picture.width() * box.height() / picture.height(), box.height()};
    return {box.width(), picture.height() * box.width() / picture.width()};
}

bool isHeif(const QByteArray& head) { return PictureReader::FormatOf(head) == PictureReader::Format::Heif; }

QImage Read(const BackupFilePath& file) { return Decoded(file, {}); }

QImage Fitted(const BackupFilePath& file, QSize room, QSize* shown) { return Decoded(file, {QSizeF(room), false}, shown); }

QImage Thumbnail(const BackupFilePath& file, double scale) { return Decoded(file, {kThumbBox * scale, true}); }

// Files that do not open are reported at once with a null image, so `done` may get indexes out of
// order. If file 1 of 0, 1, 2 fails, `indexes` holds 0 and 2, and the helper's second picture is
// reported as 2.
void Thumbnails(std::span<const BackupFilePath> files, double scale, const std::function<void(size_t, QImage)>& done) {
    std::vector<std::unique_ptr<QFile>> devices;  // open until their pictures came
    std::vector<HelperPictures::File> opened;
    std::vector<size_t> indexes;                  // of `files`, for each opened
    for (size_t i = 0; i < files.size(); ++i) {
        auto device = BackupFileDevice::Open(files[i]);
        if (!device) {
            done(i, {});
            continue;
        }
        opened.push_back({device->handle(), BackupFileDevice::PathText(files[i]).toStdString()});
        indexes.push_back(i);
        devices.push_back(std::move(device));
    }
    // The lambda refers to locals and the handles belong to `devices`, so this relies on the call
    // delivering every picture before it returns.
    HelperPictures::ReadSeveral(opened, {kThumbBox * scale, true},
                                [&](size_t at, QImage image) { done(indexes[at], std::move(image)); });
}

}  // namespace PictureDecoder
