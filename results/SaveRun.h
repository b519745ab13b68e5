// SaveRun: one save of the results page as seen from the save thread: the chosen folder (held
// open since it was chosen), the stop flag and progress of the container, and the file helpers
// every export writes through (entries made relative to the folders the save holds, names
// sanitised and numbered, never overwriting, every failure counted with its path; a copy
// keeps the holes of its source, looks at the stop flag between chunks, is refused when the
// folder's volume has not the room for its length, and leaves no partial file). Made by the
// container for each save and used by the save thread only; the counts are read by the main
// thread after the thread has finished.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "BackupFilePath.h"
#include "ExportFile.h"
#include "NameNumbering.h"
#include "SaveFolder.h"

class NSRecoryDataUpdateDelegate;

class SaveRun {
public:
    // What could not be saved, for the alert at the end.
    struct Counts {
        int failures = 0;  // items that could not be written
        QString firstFailure;
        int refused = 0;  // copies refused before they began: longer than the room left
        QString firstRefused;
    };

    // The bytes a folder's volume can still take; nullopt when unknown.
    using RoomLeft = std::function<std::optional<quint64>(const SaveFolder& folder)>;

    // `folder`: the chosen folder, opened once (SaveFolder::OpenChosen). `delegate` answers
    // isStopSave and receives SaveDataProgress; it outlives the run. `roomLeft` measures a
    // volume's free room (default: what the file system tells).
    SaveRun(SaveFolder folder, NSRecoryDataUpdateDelegate* delegate, RoomLeft roomLeft = {});

    const SaveFolder& Folder() const { return m_folder; }
    bool isStopSave() const;
    void SaveDataProgress(int total, int done);

    // A new folder `name` inside `parent` (a numbered name when it exists), held open; not open,
    // and counted as a failure, when it cannot be made.
    SaveFolder MakeFolder(const SaveFolder& parent, const QString& name);
    // A new file `name` inside `folder`, open for writing; null, and counted, when it cannot be
    // made. Write failures of the file are counted when it closes.
    std::unique_ptr<ExportFile> CreateFile(const SaveFolder& folder, const QString& name);
    // Copies the backup's file `source` (opened by the engine's rules for a backup's files, after
    // the bytes of `prefix`) to a new file `name` inside `folder`, its holes kept
    // (HoleKeepingCopy); false on failure (counted), on a stop, or when the volume has not the
    // room for its length (counted as refused, before anything is written). Whatever ends it
    // early removes the new file.
    bool CopyFile(const BackupFilePath& source, const SaveFolder& folder, const QString& name,
                  const QByteArray& prefix = {});
    // The same, answering the shown path of the new file (its name may be numbered); empty when
    // nothing was kept.
    QString CopyNewFile(const BackupFilePath& source, const SaveFolder& folder, const QString& name,
                        const QByteArray& prefix = {});
    // Counts one item that could not be written, at `path` (the first one is kept for the report).
    void CountFailure(const QString& path);

    int Failures() const { return m_failures.count.load(); }
    QString FirstFailure() const;
    Counts Unsaved() const;
    // The names tried for new files and folders so far (each repeated name costs a few).
    qint64 NameTries() const { return m_numbering.Tries(); }

private:
    struct Counter {
        std::atomic<int> count{0};
        QString first;  // guarded by m_mutex
    };
    void Count(Counter& counter, const QString& path);
    bool HasRoomFor(const SaveFolder& folder, quint64 bytes) const;

    SaveFolder m_folder;
    NSRecoryDataUpdateDelegate* m_delegate;
    RoomLeft m_roomLeft;
    NameNumbering m_numbering;
    Counter m_failures, m_refused;
    mutable std::mutex m_mutex;  // guards the first paths of the counters
};
