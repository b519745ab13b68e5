// PictureReader: the rules for pictures whose bytes come from outside (a backup's files, the
// pictures at the addresses a backup names). Their format is decided here from their first bytes,
// among formats that read nothing but their own bytes (never by Qt's look at the content: its SVG
// reader would open the files a picture names), and every picture is held to one budget of
// pixels by its declared size before it is decoded, a JPEG to a number of scans too; the memory
// its decode takes is reserved from the process's DecodeBudget first. The program has them read
// by a media helper (HelperPictures), which reads them by these rules; Size and Read read them in
// this process. Pure functions; any thread (decoding belongs on a worker: it may wait for its
// turn in the budget).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

class QIODevice;

namespace PictureReader {
enum class Format { None, Jpeg, Png, Gif, Bmp, WebP, Heif };

// The first bytes FormatOf looks at.
inline constexpr int kHeadBytes = 32;
// Pixels of the largest picture decoded (256 MiB at four bytes a pixel): more than a phone's
// 48-megapixel photo and its panoramas.
inline constexpr qint64 kMaxPixels = qint64(1) << 26;
// The longest side of a picture decoded: a panorama of four to one at the budget.
inline constexpr int kMaxSide = 16384;
// Scans of a JPEG decoded at the most (an encoder writes one to about a dozen).
inline constexpr int kMaxJpegScans = 64;

// The format the bytes begin with (FormatOf's table, PictureReader.cpp); None for any other.
Format FormatOf(const QByteArray& head);
// True when a picture of that declared size is decoded: both sides from 1 to kMaxSide, at most
// kMaxPixels.
bool WithinBudget(QSize size);

// The size the picture on the device declares, its orientation applied; invalid when its bytes
// are no format read here by Qt (HEIF is read by libheif), or it is beyond the budget.
QSize Size(QIODevice& device);
// The size a picture is decoded at, from its size as shown (orientation applied): fitted into
// `box` with its proportions kept, only ever made smaller unless `enlarge`; its own size with an
// empty box. A value (the program hands it to its media helper).
struct Target {
    QSizeF box;
    bool enlarge = false;
};
// The size the target asks for a picture shown at `shown` (at least 1 x 1).
QSize Wanted(QSize shown, const Target& target);
// The picture on the device, orientation applied, at the target's size (its own without one);
// null when Size() is invalid, a JPEG has more than kMaxJpegScans scans, its decode would take
// more than the whole DecodeBudget, or it cannot be decoded.
// Reads from the device's position; the device must be able to seek back to it.
QImage Read(QIODevice& device, const Target& target = {});
}  // namespace PictureReader
