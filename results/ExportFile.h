// ExportFile: one file a save writes, open from creation to Close, Discard (or destruction).
// Write, WriteAt and Close answer whether the bytes reached the file; a failure is counted once,
// with the file's path, in the SaveRun that made it. Discard removes a file that is not to be
// kept (a copy that failed or was stopped). Save thread only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

class NameNumbering;
class SaveRun;

class ExportFile {
public:
    explicit ExportFile(SaveRun& run);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the file `name` (sanitised; numbered by the save's `numbering` when it exists)
    // inside `folder`; false when it cannot be made (not counted here: SaveRun::CreateFile
    // counts it).
    bool Create(const QString& folder, const QString& name, NameNumbering& numbering);
    const QString& Path() const { return m_path; }
    bool Write(const QByteArray& bytes);
    // Writes the bytes at offset `at` (past the end: what lies between stays a hole).
    bool WriteAt(qint64 at, QByteArrayView bytes);
    // Makes the file `length` bytes long (the bytes added are a hole).
    bool Resize(qint64 length);
    // Flushes and closes; false when anything written to the file failed.
    bool Close();
    // Counts the file as not written (a read of its source failed, say); once per file.
    void MarkFailed();
    // Closes the file and removes it (the name only: a link put there is not followed).
    void Discard();

private:

    SaveRun& m_run;
    QString m_path;
    QFile m_file;
    bool m_failed = false;
    bool m_closed = false;
};
