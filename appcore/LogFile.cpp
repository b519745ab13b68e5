#include "LogFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString LogFile::FolderPath() {
    const QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (roots.isEmpty()) return {};
    return roots.front() + QStringLiteral("/Recory-IOS");
}

QString LogFile::FileName(const QDateTime& launch) {
    return QStringLiteral("/CorvanIOS-%1.log").arg(launch.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString LogFile::redirectNSlogToDocumentFolder() {
    const QString folder = FolderPath();
    if (folder.isEmpty()) return {};
    return RedirectInto(folder, QDateTime::currentDateTime());
}

QString LogFile::RedirectInto(const QString& folder, const QDateTime& launch) {
    if (!QDir().mkpath(folder)) return {};
    const QString path = QDir::cleanPath(folder + FileName(launch));
    return RedirectStandardStreams(path) ? path : QString();
}

bool LogFile::RedirectStandardStreams(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // A launch in the same second left a file of this name: start it anew. Anything that is not
    // a regular file (a folder, a link someone placed) is left alone and the open below fails.
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(native.constData());
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // dup2 replaces a descriptor in one step: a failing call leaves that stream where it was.
    bool ok = true;
    for (int target : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) ok = ::dup2(fd, target) >= 0 && ok;
    ::close(fd);
    return ok;
}
