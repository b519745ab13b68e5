/*
 * Turns a note into table cells, sort values, a search match, a tick key and a CSV row. Cells show
 * a time to the minute, while the CSV row uses TimeText's default format.
 */
#include "NoteColumns.h"

#include "CsvFile.h"
#include "PlainText.h"
#include "SearchText.h"

QString NoteColumns::TitleKey(int column) {
    switch (column) {
    case Title: return QStringLiteral("TitleCell");
    case Time: return QStringLiteral("TimeCell");
    default: return {};
    }
}

QString NoteColumns::Text(const Record& note, int column) {
    switch (column) {
    case Title: return PlainText::ShownUtf8(note.Title);
    case Time: return CsvFile::TimeText(note.lDataTime, QStringLiteral("yyyy-MM-dd HH:mm"));
    default: return {};
    }
}

// Time sorts by its raw number, so two notes within one minute, whose cells read the same, still
// sort in order. Title sorts by its shown text.
QVariant NoteColumns::SortValue(const Record& note, int column) {
    return column == Time ? QVariant(qint64(note.lDataTime)) : QVariant(Text(note, column));
}

bool NoteColumns::Matches(const Record& note, const QByteArray& lowerKey) {
    return SearchText::AnyContains({&note.Title, &note.Content}, lowerKey);
}

QString NoteColumns::TickKey(const Record& note) { return CsvFile::Text(note.Title); }

QStringList NoteColumns::Row(const Record& note) {
    return {CsvFile::Text(note.Title), CsvFile::TimeText(note.lDataTime), CsvFile::Text(note.Content),
            CsvFile::DeletedText(note.bDelete)};
}
