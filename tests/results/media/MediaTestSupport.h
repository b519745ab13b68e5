// MediaTestSupport: a small backup folder for the media tests: files stored under upper/lower
// case locations as real backups store them, and found-file records that point at them; and how
// long the media tests wait for a preview. Test thread only.
#pragma once

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <string>

#include "BackupFileDevice.h"
#include "DeliveredResults.h"
#include "HelperPictures.h"
#include "HelperPlayer.h"
#include "SilkHelper.h"
#include "TestWaits.h"

// How long a preview is waited for (TestWaits): as long as the program lets a helper decode a
// picture, or load and play a medium or decode a voice, and a margin.
inline constexpr int kPictureWait = TestWaits::Ms(HelperPictures::kStepLimits.wall);
inline constexpr int kMediumWait = TestWaits::Ms(std::max(HelperPlayer::kStallLimits.wall, SilkHelper::kDefaultDeadline));

class MediaBackup {
public:
    MediaBackup() { QDir(m_dir.path()).mkpath(QStringLiteral("ab")); }

    std::string Folder() const { return m_dir.path().toStdString() + "/"; }

    // Stores bytes as "ab/<id in lower case>"; the record names it in upper case ("AB/<ID>").
    std::shared_ptr<NSDeletedFile> Store(const std::string& fileName, const QByteArray& bytes, const char* day) {
        const QString id = QStringLiteral("%1").arg(++m_count, 40, 16, QChar(u'0'));
        QFile f(m_dir.filePath(QStringLiteral("ab/") + id.toLower()));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return Record(fileName, "AB/" + id.toUpper().toStdString(), day);
    }
    // Stores bytes as "<id in lower case>" in `outside`, a folder elsewhere that the backup's
    // folder "cd" is a link to (made with the first such file); the record names it "CD/<ID>".
    std::shared_ptr<NSDeletedFile> StoreBehindLink(const std::string& fileName, const QByteArray& bytes,
                                                   const QString& outside, const char* day) {
        const QString id = QStringLiteral("%1").arg(++m_count, 40, 16, QChar(u'0'));
        const QString link = m_dir.filePath(QStringLiteral("cd"));
        if (!QFileInfo(link).isSymLink()) QFile::link(outside, link);
        QFile f(outside + u'/' + id.toLower());
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return Record(fileName, "CD/" + id.toUpper().toStdString(), day);
    }
    // A record whose stored file is missing.
    std::shared_ptr<NSDeletedFile> Missing(const std::string& fileName, const char* day) {
        return Record(fileName, "AB/FFFFFFFF", day);
    }

    static QByteArray Picture(QSize size, const char* format = "JPEG", QColor colour = Qt::darkCyan) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

private:
    std::shared_ptr<NSDeletedFile> Record(const std::string& fileName, const std::string& location, const char* day) {
        auto file = std::make_shared<NSDeletedFile>();
        file->FileName = fileName;
        file->BackUpPath = Folder();
        file->SHA1 = location;
        file->Suffix = NSDeletedFile::SuffixFor(fileName);
        const QDateTime midnight(QDate::fromString(QString::fromLatin1(day), Qt::ISODate), QTime(0, 0));
        file->mtime = file->atime = file->ctime = midnight.toSecsSinceEpoch();
        return file;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

inline Delivered<NSDeletedFile> Files(std::initializer_list<std::shared_ptr<NSDeletedFile>> files) {
    return Deliver(RecordList<NSDeletedFile>(files));
}

// Writes bytes to the file `name` of the folder; the file as a backup's file of that folder.
inline BackupFilePath WriteBackupFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return BackupFileDevice::FromText(f.fileName(), dir.path());
}
