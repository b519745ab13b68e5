// PropertyList: reads a property list file (XML or binary) into Qt values through libplist:
// dictionaries become QVariantMap, arrays QVariantList, texts QString, integers qint64, reals
// double, booleans bool, data QByteArray, dates QDateTime. Every array and dictionary is walked
// once (PlistValues), and a cancel request ends the walk. Stateless; any thread.
#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class PropertyList {
public:
    // The top-level dictionary of the file; nothing when the file is missing, unreadable or its
    // top level is not a dictionary. A list of a backup names its backup folder, and is read only
    // when it lies inside it (BackupFileAccess). `cancelled` (may be empty) is asked during the
    // walk of the list's items; when it answers true the read gives nothing.
    static std::optional<QVariantMap> ReadDictionary(const QString& path, const QString& backupFolder = {},
                                                     const std::function<bool()>& cancelled = {});
};
