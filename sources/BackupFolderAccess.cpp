/*
 * Looks at a folder before listing it, so a missing folder and a locked one give different
 * answers.
 */
#include "BackupFolderAccess.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

BackupFolderAccess::Listing BackupFolderAccess::List(const QString& folder, QStringList& entries) const {
    entries.clear();
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir()) return Listing::Unavailable;
    // Listing names needs the read right, reaching the entries needs execute.
    if (!info.isReadable() || !info.isExecutable()) return Listing::NoPermission;
    entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    return Listing::Listed;
}

bool BackupFolderAccess::IsGranted(const QString& folder) const {
    QStringList entries;
    // Unavailable passes too: only missing rights count as not granted.
    return List(folder, entries) != Listing::NoPermission;
}

void BackupFolderAccess::Request(const QString& folder) const {
    QString shown = QDir::cleanPath(folder);
    while (!shown.isEmpty() && !QFileInfo(shown).isDir()) {
        const QString parent = QFileInfo(shown).path();
        // The root is its own parent; without this stop the climb would never end.
        if (parent == shown) break;
        shown = parent;
    }
    if (!shown.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(shown));
}
