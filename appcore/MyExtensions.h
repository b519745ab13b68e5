// MyExtensions: small text helpers used across the interface: MD5 as hex, the two caption
// shortenings of file names, text measurement in the system font (size N = N pixels), time stamps
// and percent-encoding of query values. Stateless; measurement needs the GUI application and the
// main thread, the rest any thread.
#pragma once

#include <QSizeF>
#include <QString>

namespace MyExtensions {

// 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes up to the first NUL.
QString md5(const QString& text);
// Shortens a file name for a caption: head, "...", tail (narrow: limit 11, head 5, tail 5;
// wide: limit 15, head 6, tail 7). Characters from U+0800 to U+FFFF weigh 2, others 1.
QString thumb13(const QString& text);
QString thumb17(const QString& text);
QString Shorten(const QString& text, int limit, int headLimit, int tailLimit);

float WidthForString(const QString& text, float fontSize);
float FontPixelWidth(const QString& text, float fontSize, float widthMax);
float FontPixelHight(const QString& text, float fontSize, float width);
QSizeF FontPixelSize(const QString& text, float fontSize, float widthMax);
float HeightForString(const QString& text, float fontSize, double width);

// Percent-encodes the 28 characters ?!@#$^&%*+,:;='"`<>()[]{}/\| (UTF-8), copies all others.
QString urlEncodeStr(const QString& text);

// Now as milliseconds / seconds since 1970-01-01 UTC, as whole numbers in text.
QString TimeStamp();
QString TimeStampSeconds();

}  // namespace MyExtensions
