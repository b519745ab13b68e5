/*
 * Turns a call into table texts, sort values, a search test and CSV fields. Row takes time,
 * direction and duration from Text, so a change to those texts changes the saved file as well as
 * the table.
 */
#include "CallLogColumns.h"

#include "CsvFile.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "SearchText.h"

namespace {
// Pads but never cuts: 7 gives "07", 125 gives "125". Needs a value of zero or more, which
// DurationText ensures by taking off the sign first.
QString TwoDigits(qint64 v) { return v < 10 ? QStringLiteral("0%1").arg(v) : QString::number(v); }
}  // namespace

QString CallLogColumns::TitleKey(int column) {
    switch (column) {
    case Name: return QStringLiteral("SurnameCell");
    case Phone: return QStringLiteral("PhoneCell");
    case Time: return QStringLiteral("DateCell");
    case Type: return QStringLiteral("TypeCell");
    case Length: return QStringLiteral("TimeLengthCell");
    default: return {};
    }
}

QString CallLogColumns::DurationText(qint64 seconds) {
    // The sign is handled once for the whole text: -75 becomes "-" followed by "00:01:15".
    if (seconds < 0) return u'-' + DurationText(-seconds);
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: "01:02:05". Hours are not
    // wrapped, so 360000 gives "100:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(TwoDigits(seconds / 3600), TwoDigits((seconds / 60) % 60), TwoDigits(seconds % 60));
}

QString CallLogColumns::TypeText(int nType) { return nType == 0 ? Localized("TypeInto") : Localized("TypeOut"); }

QString CallLogColumns::Text(const Record& call, int column) {
    switch (column) {
    case Name: return PlainText::ShownUtf8(call.Name, Localized("Unknown"));
    case Phone: return PlainText::ShownUtf8(call.Phone);
    case Time: return CsvFile::TimeText(call.lDataTime);
    case Type: return TypeText(call.nType);
    case Length: return DurationText(call.lDuration);
    default: return {};
    }
}

QVariant CallLogColumns::SortValue(const Record& call, int column) {
    switch (column) {
    case Name: return CsvFile::Text(call.Name);
    case Phone: return CsvFile::Text(call.Phone);
    case Time: return qint64(call.lDataTime);
    case Type: return call.nType;
    // Sorted as a number, because as text "100:00:00" would come before "99:00:00".
    case Length: return qint64(call.lDuration);
    default: return {};
    }
}

bool CallLogColumns::Matches(const Record& call, const QByteArray& lowerKey) {
    return SearchText::AnyContains({&call.Phone, &call.Name}, lowerKey);
}

QStringList CallLogColumns::Row(const Record& call) {
    return {CsvFile::Text(call.Name, Localized("Unknown")), CsvFile::Text(call.Phone), Text(call, Time),
            Text(call, Type), Text(call, Length), CsvFile::DeletedText(call.bDelete)};
}
