// BackupFileDevice: the one way the interface opens a file of a backup after the scan (previews,
// thumbnails, the picture decoder, saving and exports): by the engine's rules (OpenBackupFile: a
// regular file only, opened without waiting, beneath its backup folder through no link), the
// descriptor then handed to a QFile for Qt's readers. A file of our own (no folder)
// is opened by the first two rules. Free functions; any thread.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

#include "BackupFilePath.h"

namespace BackupFileDevice {
// The file, open for reading; null when there is none or it is refused.
std::unique_ptr<QFile> Open(const BackupFilePath& file);
// Its first `count` bytes (all of a shorter file); empty when it cannot be opened.
QByteArray Head(const BackupFilePath& file, qint64 count);
// The path as Qt writes file names (keys of caches, the log).
QString PathText(const BackupFilePath& file);
// A path as Qt writes it, with the backup folder it lies in (empty: a file of our own).
BackupFilePath FromText(const QString& path, const QString& folder);
}  // namespace BackupFileDevice
