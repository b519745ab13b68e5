// CsvFile: the one CSV writer of every result export: UTF-8, a first line holding the localised
// header key's text, then one line per record with the fields joined by "," and ended by "\n".
// Every field is cleaned (line breaks removed, "," turned into the full-width "，"), so no line
// ever has more fields than its header, and written as it is, with two exceptions that keep
// every reader of the common CSV rules (RFC 4180) at one record a line and the same text: a
// field holding a double quote is quoted, its quotes doubled; a NUL (which such readers refuse
// or end a text at) becomes U+FFFD, the sign of a character that cannot be shown. The file is
// always a new one (made through the save's file helpers; an existing name gets a number), and
// every failed write is counted by the save. Save thread only; the text helpers may be called
// from any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ExportFile.h"

class SaveRun;

class CsvFile {
public:
    // A new file `name` in `folder` with the header line of `headerKey`; null (counted by the
    // save) when the file cannot be made.
    static std::unique_ptr<CsvFile> Create(SaveRun& run, const SaveFolder& folder, const QString& name,
                                           const QString& headerKey);

    // One line of the cleaned fields; false when the bytes did not reach the file.
    bool WriteRow(const QStringList& fields);
    bool Close() { return m_file->Close(); }
    const QString& Path() const { return m_file->Path(); }

    // "\n" and "\r" removed, then "," replaced by "，".
    static QString Clean(const QString& text);
    // A field as the line holds it: cleaned, NUL replaced, quoted when it holds a '"'.
    static QString Field(const QString& text);
    // The line as written, without its "\n".
    static QString Line(const QStringList& fields);
    // The localised "Delete" or "NotDelete".
    static QString DeletedText(bool deleted);
    // Unix seconds as local "yyyy-MM-dd HH:mm:ss" (or another pattern).
    static QString TimeText(qint64 unixSeconds, const QString& pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A record text (UTF-8) as a QString; `missing` when it is empty.
    static QString Text(const std::string& utf8, const QString& missing = {});

private:
    explicit CsvFile(std::unique_ptr<ExportFile> file) : m_file(std::move(file)) {}

    std::unique_ptr<ExportFile> m_file;
};
