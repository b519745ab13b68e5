// ContactPicture: the contact picture operations of the interface. The scan keeps only the path
// of each contact's picture file (in the scan's work folder; its bytes come from the backup); the
// contacts view shows it scaled to a height of 106 with its proportions kept, decoded by a media
// helper (HelperPictures) by the formats and within the budget of PictureReader, and the export copies the file unchanged under a name
// that ends in the extension of its real format. Any thread (QImage only); Load decodes, so it
// belongs on a worker (PictureJobs).
#pragma once

#include <QImage>
#include <QString>

namespace ContactPicture {
inline constexpr int kHeight = 106;
// Seconds from 1970 to the reference date 2001-01-01 00:00:00 UTC.
inline constexpr qint64 kReferenceDate = 978307200;

// The picture scaled to 106 high (proportions kept); null when the file is not a readable picture.
QImage Load(const QString& path);
// An image scaled to 106 high (proportions kept).
QImage ScaleToHeight(const QImage& image);
// The extension of the picture's real format ("jpg", "png", "gif", ...) read from its bytes
// (PictureReader::FormatOf); empty when they are not a picture of a format read here by Qt.
QString Extension(const QByteArray& bytes);
// The export's picture name: the whole seconds since the reference date (as a 32-bit number),
// directly followed by the phone text and the extension.
QString FileName(qint64 nowUnixSeconds, const QString& phone, const QString& extension);
}  // namespace ContactPicture
