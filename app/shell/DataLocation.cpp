/*
 * Picks the data folder from the arguments or the environment value and puts it into effect
 * through an environment variable of this process.
 */
#include "DataLocation.h"

#include <QDir>
#include <QFileInfo>

namespace DataLocation {

std::optional<QString> Requested(const QStringList& arguments, const QString& environment) {
    const QString option = QStringLiteral("--") + QLatin1String(kOption);
    std::optional<QString> fromArguments;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // The last option wins: "--data-dir A --data-dir=B" gives B. The ++i skips the value.
        if (arguments[i] == option && i + 1 < arguments.size()) fromArguments = arguments[++i];
        else if (arguments[i].startsWith(option + u'=')) fromArguments = arguments[i].mid(option.size() + 1);
    }
    // An empty "--data-dir=" still counts as a request, which Use then refuses; an empty
    // environment value does not.
    if (fromArguments) return fromArguments;
    if (!environment.isEmpty()) return environment;
    return std::nullopt;
}

QString Use(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return QStringLiteral("the data folder \"%1\" is not a folder").arg(folder);
    // The system's data location of this process is the XDG data home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(info.absoluteFilePath()));
    return {};
}

}  // namespace DataLocation
