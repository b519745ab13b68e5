// LogFile: one log file per launch. From the moment the home window loads, the process's standard
// output, error and input streams point at "<data>/Recory-IOS/CorvanIOS-<yyyy-MM-dd HH:mm:ss>.log",
// so the program's own lines, the libraries' messages and plain console output all land there.
// Earlier launches' files stay. Main thread, before workers start.
#pragma once

#include <QDateTime>
#include <QString>

class LogFile {
public:
    // "<data location>/Recory-IOS"; empty when the system names no data location.
    static QString FolderPath();
    // "/CorvanIOS-<time>.log" for the given time (calendar year).
    static QString FileName(const QDateTime& launch);

    // Redirects the three standard streams to this launch's file in FolderPath(). Returns the
    // file's path, or empty when the streams were left as they were.
    static QString redirectNSlogToDocumentFolder();
    // The same into a file of the given folder (created when missing).
    static QString RedirectInto(const QString& folder, const QDateTime& launch);

    // Points standard output, error and input at the file (append and read). Only a regular
    // file is replaced at that path; a failure leaves every stream as it was.
    static bool RedirectStandardStreams(const QString& path);
};
