// ExportFile: one file a save writes, open from creation to Close (or destruction). Write and
// Close answer whether the bytes reached the file; a failure is counted once, with the file's
// path, in the SaveRun that made it. Save thread only.
#pragma once

#include <QByteArray>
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
    // Flushes and closes; false when anything written to the file failed.
    bool Close();
    // Counts the file as not written (a read of its source failed, say); once per file.
    void MarkFailed();

private:

    SaveRun& m_run;
    QString m_path;
    QFile m_file;
    bool m_failed = false;
    bool m_closed = false;
};
