// BackupFolderAccess: whether this program may read a folder of backups, and the request that
// helps the user grant it (the folder, or its nearest existing parent, opened in the file
// manager). The backup list and the permission window share one; tests substitute their own.
// Stateless; main thread only (the request opens a window of another program).
#pragma once

#include <QString>
#include <QStringList>

class BackupFolderAccess {
public:
    enum class Listing { Listed, NoPermission, Unavailable };

    virtual ~BackupFolderAccess() = default;
    // The folder's entry names in the order the file system gives them (no sorting).
    virtual Listing List(const QString& folder, QStringList& entries) const;
    // The folder can be listed.
    virtual bool IsGranted(const QString& folder) const;
    virtual void Request(const QString& folder) const;
};
