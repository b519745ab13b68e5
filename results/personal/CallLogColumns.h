// CallLogColumns: the call history table and its CSV line: tick, name, number, time, direction
// and duration; searched by number and name. Pure; any thread (the texts are localised at the
// moment of use).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NSCallLogData.h"

struct CallLogColumns {
    using Record = NSCallLogData;
    enum Column { SelectCell, Name, Phone, Time, Type, Length, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& call, int column);
    static QVariant SortValue(const Record& call, int column);
    static bool Matches(const Record& call, const QByteArray& lowerKey);

    // "HH:MM:SS" of whole seconds, hours without limit; a negative duration gets a leading "-".
    static QString DurationText(qint64 seconds);
    // The localised "TypeInto" (received) or "TypeOut" (placed by the phone, nType 1).
    static QString TypeText(int nType);
    // The CSV file (localised file key), its header key and the fields of one call.
    static QString FileKey() { return QStringLiteral("CallLog"); }
    static QString HeaderKey() { return QStringLiteral("CallLogDataStruct"); }
    static QStringList Row(const Record& call);
};
