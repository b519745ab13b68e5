/*
 * Turns a reminder into table cells, sort values, a search match and a CSV row. Text is the shared
 * path: sorting falls back on it for the text columns, and Row takes the state and date from it,
 * so table and file agree on those two.
 */
#include "ReminderColumns.h"

#include "CsvFile.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "SearchText.h"

QString ReminderColumns::TitleKey(int column) {
    switch (column) {
    case Title: return QStringLiteral("TitleCell");
    case List: return QStringLiteral("ListCell");
    case Location: return QStringLiteral("LocationCell");
    case State: return QStringLiteral("StateCell");
    case Date: return QStringLiteral("DateCell");
    default: return {};
    }
}

QString ReminderColumns::StateText(bool complete) {
    return complete ? Localized("CompleteCell") : Localized("NotCompleteCell");
}

// The List column reads the record's Type field. The tick column falls to the default and has no
// text.
QString ReminderColumns::Text(const Record& reminder, int column) {
    switch (column) {
    case Title: return PlainText::ShownUtf8(reminder.Title);
    case List: return PlainText::ShownUtf8(reminder.Type);
    case Location: return PlainText::ShownUtf8(reminder.Location);
    case State: return StateText(reminder.bComplete);
    case Date: return CsvFile::TimeText(reminder.lDataTime);
    default: return {};
    }
}

// State sorts as a bool, open reminders before complete ones when ascending, whatever the language
// of the shown words. Date sorts by its number rather than its formatted text.
QVariant ReminderColumns::SortValue(const Record& reminder, int column) {
    switch (column) {
    case State: return reminder.bComplete;
    case Date: return qint64(reminder.lDataTime);
    default: return Text(reminder, column);
    }
}

bool ReminderColumns::Matches(const Record& reminder, const QByteArray& lowerKey) {
    return SearchText::AnyContains({&reminder.Title, &reminder.Content}, lowerKey);
}

QStringList ReminderColumns::Row(const Record& reminder) {
    return {CsvFile::Text(reminder.Title), CsvFile::Text(reminder.Type), CsvFile::Text(reminder.Location),
            Text(reminder, State),         Text(reminder, Date),         CsvFile::Text(reminder.Content),
            CsvFile::DeletedText(reminder.bDelete)};
}
