// ExportFile: one file a save writes, open from creation to Close, Discard (or destruction).
// It is made in a SaveFolder and reached only through its own descriptor and that folder's;
// Write appends through a buffer of its own, WriteAt writes at an offset past it.
// Write, WriteAt and Close answer whether the bytes reached the file; a failure is counted once,
// with the file's path, in the SaveRun that made it. Discard removes a file that is not to be
// kept (a copy that failed or was stopped). Save thread only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "SaveFolder.h"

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
    bool Create(const SaveFolder& folder, const QString& name, NameNumbering& numbering);
    // The path shown for the file (its folder's shown path and its name).
    const QString& Path() const { return m_path; }
    // The open file's descriptor, for a writer of its own (a converter) before anything was
    // written through this object; -1 when it is not open.
    int Descriptor() const { return m_closed ? -1 : m_fd; }
    bool Write(const QByteArray& bytes);
    // Writes the bytes at offset `at` (past the end: what lies between stays a hole), after what
    // Write buffered.
    bool WriteAt(qint64 at, QByteArrayView bytes);
    // Makes the file `length` bytes long (the bytes added are a hole).
    bool Resize(qint64 length);
    // Flushes and closes; false when anything written to the file failed.
    bool Close();
    // Counts the file as not written (a read of its source failed, say); once per file.
    void MarkFailed();
    // Closes the file and removes it from the folder it was made in, when the name there is
    // still this file (a link or another file put in its place is left alone).
    void Discard();

private:
    // Writes out what Write buffered; false (counted) when it does not reach the file.
    bool Flush();

    SaveRun& m_run;
    SaveFolder m_folder;
    QString m_name;
    SaveFolder::FileId m_id;
    QString m_path;
    int m_fd = -1;
    QByteArray m_buffer;  // appended by Write, not yet written
    bool m_failed = false;
    bool m_closed = false;
};
