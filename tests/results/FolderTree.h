// What tests of a save's destination look at: every entry below a folder (links not followed),
// to tell that a backup stays byte for byte what it was and where new entries went, and the swap
// another process may make while a save runs: a folder renamed, a link put in its place.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <map>

// Each entry below `root` by its path relative to it: a file's bytes, "<folder>", or
// "-> target" for a link.
inline std::map<QString, QByteArray> FolderTree(const QString& root) {
    std::map<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray what;
        if (info.isSymLink()) {
            what = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            what = "<folder>";
        } else {
            QFile file(path);
            what = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        entries.emplace(QDir(root).relativeFilePath(path), what);
    }
    return entries;
}

// Moves `folder` to `movedTo` and puts a link to `target` where it was; false when either fails.
inline bool SwapForLink(const QString& folder, const QString& movedTo, const QString& target) {
    return QDir().rename(folder, movedTo) && QFile::link(target, folder);
}
