/*
 * Wraps the descriptor that OpenBackupFile yields in a QFile, and converts paths between Qt's text
 * and the encoded bytes of a BackupFilePath.
 */
#include "BackupFileDevice.h"

#include <unistd.h>

#include "BackupFileAccess.h"
#include "RawFile.h"

namespace BackupFileDevice {

std::unique_ptr<QFile> Open(const BackupFilePath& file) {
    RawFile raw;
    // A true result means the opening failed or was refused.
    if (OpenBackupFile(raw, file)) return nullptr;
    const int fd = raw.Release();
    auto device = std::make_unique<QFile>();
    // Once this open succeeds, AutoCloseHandle lets the QFile close the descriptor; until then it
    // must be closed by hand.
    if (!device->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return device;
}

QByteArray Head(const BackupFilePath& file, qint64 count) {
    const auto device = Open(file);
    return device ? device->read(count) : QByteArray();
}

QString PathText(const BackupFilePath& file) { return QFile::decodeName(file.path.c_str()); }

BackupFilePath FromText(const QString& path, const QString& folder) {
    return {QFile::encodeName(path).toStdString(), QFile::encodeName(folder).toStdString()};
}

}  // namespace BackupFileDevice
