// ChatImages: the pictures of chat rows, read from the backup's files (opened by
// BackupFileDevice) by a media helper (HelperPictures), by the formats PictureReader allows,
// within its budget. A picture's size is read from the file's header only (no decoding), so row
// heights of long conversations cost no image decoding; sizes are cached per path. Pictures are decoded off the main thread
// (PictureJobs); the widgets asked to be repainted on an arrival are, and decoded pictures are
// kept in a bounded cache. Bundle images stand in where a file is missing or no picture. Main
// thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "BackupFilePath.h"

class QWidget;

namespace ChatImages {
// The size of the picture in the file (format decided from the content); an invalid size when
// the path is empty, the file is refused, cannot be read, holds no picture or one beyond the
// budget.
QSize FileImageSize(const BackupFilePath& file);
// The decoded picture of the file; a null image when there is none, or while it is being decoded
// (which the call starts when it has not yet).
QImage FileImage(const BackupFilePath& file);
// True while the file's picture is being decoded.
bool Decoding(const BackupFilePath& file);
// FileImage, or the bundle image `bundle` when the file holds no picture; a null image (nothing
// to draw) while it is being decoded.
QImage FileImageOr(const BackupFilePath& file, const QString& bundle);
// FileImageSize, or the size of the bundle image `bundle` when it is invalid.
QSize FileImageSizeOr(const BackupFilePath& file, const QString& bundle);
// Repaints the widget whenever decoded pictures arrived, as long as it lives.
void UpdateOnArrival(QWidget* widget);
// A bundle image as an image (null when the bundle lacks it) and its size.
QImage BundleImage(const QString& name);
QSize BundleImageSize(const QString& name);
// Drops every cached size and picture, and every decode under way (new results).
void Clear();
// Sizes read and pictures decoded since start (benchmarks, tests).
int HeaderReads();
int Decodes();
}  // namespace ChatImages
