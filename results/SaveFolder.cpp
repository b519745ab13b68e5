#include "SaveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <utility>

#include "ExportPaths.h"
#include "NameNumbering.h"

namespace {
// A folder is held only as the base of the entries made in it (and to be told by device and
// inode): O_PATH needs no right to list it, so a folder the user may write but not read, or a
// parent that may only be passed through, is held as well.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// More parents than any real path has (PATH_MAX / 2): a walk up ends by this at the latest.
constexpr int kMaxDepth = 2048;

QByteArray Native(const QString& name) { return QFile::encodeName(name); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}  // namespace

int SaveFolder::Fd() const { return m_fd ? m_fd->Get() : -1; }

SaveFolder SaveFolder::OpenChosen(const QString& path) {
    const int fd = path.isEmpty() ? -1 : ::open(Native(path).constData(), kFolderFlags);
    if (fd < 0) return SaveFolder(nullptr, path);
    return SaveFolder(std::make_shared<const UniqueFd>(fd), path);
}

QString SaveFolder::PathOf(const QString& name) const {
    return m_path.endsWith(u'/') ? m_path + name : m_path + u'/' + name;
}

bool SaveFolder::LiesInside(const QString& folder) const {
    struct stat target {}, here {};
    if (!IsOpen() || folder.isEmpty() || ::stat(Native(folder).constData(), &target) != 0 ||
        ::fstat(Fd(), &here) != 0)
        return false;
    UniqueFd parent;  // the level reached last, above this folder
    int at = Fd();
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (SameFile(here, target)) return true;
        UniqueFd up(::openat(at, "..", kFolderFlags));
        struct stat above {};
        if (!up.Valid() || ::fstat(up.Get(), &above) != 0 || SameFile(above, here)) return false;  // the root is its own parent
        parent = std::move(up);
        at = parent.Get();
        here = above;
    }
    return false;
}

SaveFolder SaveFolder::MakeFolder(const QString& name, NameNumbering& numbering) const {
    const QString safe = ExportPaths::SafeFileName(name);
    if (!IsOpen()) return SaveFolder(nullptr, PathOf(safe));
    int made = -1;
    const QString madeName = numbering.Make(m_path, safe, [&](const QString& candidate) {
        const QByteArray native = Native(candidate);
        if (::mkdirat(Fd(), native.constData(), 0777) != 0)
            return errno == EEXIST ? NameNumbering::Attempt::kTaken : NameNumbering::Attempt::kFailed;
        // What was made is taken as a folder, never as a link put in its place since.
        made = ::openat(Fd(), native.constData(), kFolderFlags | O_NOFOLLOW);
        return made >= 0 ? NameNumbering::Attempt::kMade : NameNumbering::Attempt::kFailed;
    });
    if (made < 0) return SaveFolder(nullptr, PathOf(safe));
    return SaveFolder(std::make_shared<const UniqueFd>(made), PathOf(madeName));
}

SaveFolder::NewFile SaveFolder::CreateFile(const QString& name, NameNumbering& numbering) const {
    NewFile file;
    if (!IsOpen()) return file;
    file.name = numbering.Make(m_path, ExportPaths::SafeFileName(name), [&](const QString& candidate) {
        // Exclusive: a file or a link (even one to nothing) under the name is taken.
        file.descriptor = ::openat(Fd(), Native(candidate).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.descriptor >= 0) return NameNumbering::Attempt::kMade;
        return errno == EEXIST ? NameNumbering::Attempt::kTaken : NameNumbering::Attempt::kFailed;
    });
    struct stat made {};
    if (file.descriptor >= 0 && ::fstat(file.descriptor, &made) != 0) ::close(std::exchange(file.descriptor, -1));
    if (file.descriptor < 0) return {};
    file.id = {made.st_dev, made.st_ino};
    return file;
}

bool SaveFolder::RemoveMadeFile(const QString& name, const FileId& id) const {
    if (!IsOpen() || name.isEmpty()) return false;
    const QByteArray native = Native(name);
    struct stat there {};
    if (::fstatat(Fd(), native.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(there.st_mode) || there.st_dev != id.device || there.st_ino != id.inode) return false;
    return ::unlinkat(Fd(), native.constData(), 0) == 0;
}

std::optional<quint64> SaveFolder::RoomLeft() const {
    struct statvfs volume {};
    if (!IsOpen() || ::fstatvfs(Fd(), &volume) != 0) return std::nullopt;
    return quint64(volume.f_bavail) * quint64(volume.f_frsize);
}
