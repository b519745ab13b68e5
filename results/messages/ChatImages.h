// ChatImages: the pictures of chat rows, read from the backup's files (opened by
// BackupFileDevice). A picture's size is read from the file's header only (no decoding), so row
// heights of long conversations cost no image decoding; sizes are cached per path. Decoded
// pictures (what a visible row paints) are kept in a bounded cache. Bundle images stand in where
// a file is missing or no picture. Main thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "BackupFilePath.h"

namespace ChatImages {
// The size of the picture in the file (format decided from the content); an invalid size when
// the path is empty, the file is refused, cannot be read or holds no picture.
QSize FileImageSize(const BackupFilePath& file);
// The decoded picture of the file; a null image when there is none.
QImage FileImage(const BackupFilePath& file);
// A bundle image as an image (null when the bundle lacks it) and its size.
QImage BundleImage(const QString& name);
QSize BundleImageSize(const QString& name);
// Drops every cached size and picture (new results).
void Clear();
// Sizes read and pictures decoded since start (benchmarks, tests).
int HeaderReads();
int Decodes();
}  // namespace ChatImages
