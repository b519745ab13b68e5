/*
 * Turns a calendar event into table texts, sort values, a search test and CSV fields. Text and
 * SortValue switch over the same columns but differ on purpose: one gives what is read on screen,
 * the other what is compared.
 */
#include "CalendarColumns.h"

#include "CsvFile.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "SearchText.h"

namespace {
const QString kMinutes = QStringLiteral("yyyy-MM-dd HH:mm");

QString Location(const NSCalendarData& event) { return CsvFile::Text(event.addres, Localized("Unknown")); }
QString ShownLocation(const NSCalendarData& event) {
    return PlainText::ShownUtf8(event.addres, Localized("Unknown"));
}
}  // namespace

QString CalendarColumns::TitleKey(int column) {
    switch (column) {
    case Title: return QStringLiteral("TitleCell");
    case Addres: return QStringLiteral("AddresCell");
    case BeginTime: return QStringLiteral("StartTimeCell");
    case EndTime: return QStringLiteral("EndTimeCell");
    default: return {};
    }
}

QString CalendarColumns::Text(const Record& event, int column) {
    switch (column) {
    case Title: return PlainText::ShownUtf8(event.Title);
    case Addres: return ShownLocation(event);
    case BeginTime: return CsvFile::TimeText(event.lStartTime, kMinutes);
    case EndTime: return CsvFile::TimeText(event.lEndTime, kMinutes);
    default: return {};
    }
}

QVariant CalendarColumns::SortValue(const Record& event, int column) {
    switch (column) {
    case Title: return CsvFile::Text(event.Title);
    // No "Unknown" fallback here, so the order of events without a location does not depend on the
    // language's word for it.
    case Addres: return CsvFile::Text(event.addres);
    // Times compare as numbers with their full precision: starts at 09:30:05 and 09:30:40 both
    // read 09:30 in the table but still sort in order.
    case BeginTime: return qint64(event.lStartTime);
    case EndTime: return qint64(event.lEndTime);
    default: return {};
    }
}

bool CalendarColumns::Matches(const Record& event, const QByteArray& lowerKey) {
    // The notes are searched although no column shows them; the location is not searched.
    return SearchText::AnyContains({&event.Title, &event.Content}, lowerKey);
}

QStringList CalendarColumns::Row(const Record& event) {
    return {CsvFile::Text(event.Title), Location(event), CsvFile::TimeText(event.lStartTime),
            CsvFile::TimeText(event.lEndTime), CsvFile::Text(event.Content), CsvFile::DeletedText(event.bDelete)};
}
