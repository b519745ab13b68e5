// PictureDecoder: a picture file of a backup (opened by BackupFileDevice) as an image, decoded by
// a media helper (HelperPictures): the formats PictureReader allows, HEIF/HEIC among them through
// libheif, each held to PictureReader's budget of pixels before it is decoded, its decode's
// memory reserved from the program's DecodeBudget; the pixels come back at the size asked (a
// thumbnail, the preview's room). Pure functions; any thread, but never the main one (the
// thumbnail workers and PictureJobs call them: a decode may wait for its turn in the budget).
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>
#include <span>

#include "BackupFilePath.h"

namespace PictureDecoder {
// The thumbnail box of a photo item, and the size of a w x h picture fitted into it: 124 high
// when the picture is narrower than the box's shape, else 109 wide (aspect kept).
inline constexpr QSizeF kThumbBox{109, 124};
QSizeF ThumbnailSize(QSizeF picture, QSizeF box = kThumbBox);

// The whole picture; null when the file is missing, refused, unreadable, not a picture or beyond
// the budgets.
QImage Read(const BackupFilePath& file);
// The picture fitted into `room` (aspect kept, never enlarged); `shown` receives the size the
// picture itself shows at. Null as above.
QImage Fitted(const BackupFilePath& file, QSize room, QSize* shown);
// The picture scaled to ThumbnailSize (times `scale` pixels per point); null as above.
QImage Thumbnail(const BackupFilePath& file, double scale = 1.0);
// The thumbnails of several files at once, each handed to `done` with its index as it comes (null
// as above): one helper decodes them one after the other.
void Thumbnails(std::span<const BackupFilePath> files, double scale, const std::function<void(size_t, QImage)>& done);
// True when the bytes begin like an HEIF/HEIC file (an "ftyp" box of a HEIF brand).
bool isHeif(const QByteArray& head);
}  // namespace PictureDecoder
