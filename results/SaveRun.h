// SaveRun: one save of the results page as seen from the save thread: the chosen folder, the
// stop flag and progress of the container, and the file helpers every export writes through
// (names sanitised and numbered, never overwriting, every failure counted with its path). Made by the
// container for each save and used by the save thread only; the counts are read by the main
// thread after the thread has finished.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

#include "BackupFilePath.h"
#include "ExportFile.h"
#include "NameNumbering.h"

class NSRecoryDataUpdateDelegate;

class SaveRun {
public:
    // `delegate` answers isStopSave and receives SaveDataProgress; it outlives the run.
    SaveRun(QString folder, NSRecoryDataUpdateDelegate* delegate);

    const QString& Folder() const { return m_folder; }
    bool isStopSave() const;
    void SaveDataProgress(int total, int done);

    // A new folder `name` inside `parent` (a numbered name when it exists); empty, and counted
    // as a failure, when it cannot be made.
    QString MakeFolder(const QString& parent, const QString& name);
    // A new file `name` inside `folder`, open for writing; null, and counted, when it cannot be
    // made. Write failures of the file are counted when it closes.
    std::unique_ptr<ExportFile> CreateFile(const QString& folder, const QString& name);
    // Copies the backup's file `source` (opened by BackupFileDevice, streamed, after the bytes of
    // `prefix`) to a new file `name` inside `folder`; false, and counted, on failure.
    bool CopyFile(const BackupFilePath& source, const QString& folder, const QString& name,
                  const QByteArray& prefix = {});
    // The same, answering the full path of the new file (its name may be numbered); empty on failure.
    QString CopyNewFile(const BackupFilePath& source, const QString& folder, const QString& name,
                        const QByteArray& prefix = {});
    // Counts one item that could not be written, at `path` (the first one is kept for the report).
    void CountFailure(const QString& path);

    int Failures() const { return m_failures.load(); }
    QString FirstFailure() const;
    // The names tried for new files and folders so far (each repeated name costs a few).
    qint64 NameTries() const { return m_numbering.Tries(); }

private:
    QString m_folder;
    NSRecoryDataUpdateDelegate* m_delegate;
    NameNumbering m_numbering;
    std::atomic<int> m_failures{0};
    mutable std::mutex m_mutex;  // guards m_firstFailure
    QString m_firstFailure;
};
