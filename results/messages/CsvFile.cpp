/*
 * A record becomes a line in steps: Field cleans and quotes each value, Line joins them with
 * commas, and WriteRow adds the line end and writes UTF-8. The constructor is private, so a file
 * is obtained through Create, which puts the header ahead of the rows.
 */
#include "CsvFile.h"

#include <QDateTime>

#include "NSLanguage.h"
#include "SaveRun.h"

std::unique_ptr<CsvFile> CsvFile::Create(SaveRun& run, const SaveFolder& folder, const QString& name,
                                         const QString& headerKey) {
    std::unique_ptr<ExportFile> file = run.CreateFile(folder, name);
    if (!file) return nullptr;
    std::unique_ptr<CsvFile> csv(new CsvFile(std::move(file)));
    // The header text bypasses Line, so commas inside the localised text stay as column
    // separators.
    csv->m_file->Write(Localized(headerKey).toUtf8() + '\n');
    return csv;
}

bool CsvFile::WriteRow(const QStringList& fields) { return m_file->Write(Line(fields).toUtf8() + '\n'); }

QString CsvFile::Clean(const QString& text) {
    QString out = text;
    out.remove(u'\n').remove(u'\r');
    out.replace(u',', QChar(0xFF0C));
    return out;
}

QString CsvFile::Field(const QString& text) {
    QString out = Clean(text);
    out.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    if (!out.contains(u'"')) return out;
    // Quotes are doubled before the outer pair is added, so the outer pair stays single: a,"b" is
    // cleaned to a，"b" and written as "a，""b""".
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString CsvFile::Line(const QStringList& fields) {
    QStringList written;
    written.reserve(fields.size());
    for (const QString& f : fields) written.push_back(Field(f));
    return written.join(u',');
}

QString CsvFile::DeletedText(bool deleted) { return deleted ? Localized("Delete") : Localized("NotDelete"); }

QString CsvFile::TimeText(qint64 unixSeconds, const QString& pattern) {
    // The conversion uses the computer's time zone, so the same second can read differently on
    // another machine.
    return QDateTime::fromSecsSinceEpoch(unixSeconds).toString(pattern);
}

QString CsvFile::Text(const std::string& utf8, const QString& missing) {
    if (utf8.empty()) return missing;
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
