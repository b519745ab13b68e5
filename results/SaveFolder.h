// SaveFolder: one folder of a save's destination, held open as a directory descriptor from the
// moment it is chosen or made, so that every entry the save makes, writes or removes in it is
// reached relative to that descriptor, one name at a time, and never through a link: a folder
// renamed, or swapped for a link, while the save runs leads nothing outside the destination.
// Copies share the descriptor (closed with the last copy); the path is the one shown to the
// user and used for names relative to another folder, never to reach an entry. Made and used by
// one thread at a time (the chosen folder on the main thread, then the save thread).
#pragma once

#include <sys/types.h>

#include <QString>
#include <memory>
#include <optional>

#include "UniqueFd.h"

class NameNumbering;

class SaveFolder {
public:
    // What tells a file the save made from whatever is later put under its name.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
    };
    // A file made new, open for writing; the caller owns the descriptor (-1: none was made).
    struct NewFile {
        int descriptor = -1;
        QString name;  // the name it was made under (sanitised, perhaps numbered)
        FileId id;
    };

    // No folder: nothing can be made in it.
    SaveFolder() = default;
    // The folder the user chose, its links resolved this once; not open when it is no folder
    // (its path is kept for the report of what could not be written).
    static SaveFolder OpenChosen(const QString& path);

    bool IsOpen() const { return m_fd != nullptr; }
    const QString& Path() const { return m_path; }
    // The shown path of the entry `name` inside this folder.
    QString PathOf(const QString& name) const;
    // Whether this folder is `folder` or lies anywhere below it, told by device and inode from
    // this descriptor up through its parents (links, bind mounts and renames make no difference).
    bool LiesInside(const QString& folder) const;

    // A new folder under the sanitised `name`, or the first numbered name that is free; not
    // open when none can be made.
    SaveFolder MakeFolder(const QString& name, NameNumbering& numbering) const;
    // A new file the same way, created exclusively (nothing in the way is followed or replaced).
    NewFile CreateFile(const QString& name, NameNumbering& numbering) const;
    // Removes the entry `name` when it is still the file `id` (a link or another file put in its
    // place stays); false when nothing was removed.
    bool RemoveMadeFile(const QString& name, const FileId& id) const;
    // The bytes this folder's volume can still take from an unprivileged writer; nullopt when
    // unknown.
    std::optional<quint64> RoomLeft() const;

private:
    SaveFolder(std::shared_ptr<const UniqueFd> fd, QString path) : m_fd(std::move(fd)), m_path(std::move(path)) {}
    int Fd() const;

    std::shared_ptr<const UniqueFd> m_fd;
    QString m_path;
};
