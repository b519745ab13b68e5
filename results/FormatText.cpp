/*
 * Passes the format and values through FillPlaceholders as UTF-8 and turns the result back into a
 * QString.
 */
#include "FormatText.h"

#include "LocalizedText.h"

QString FormatText(const QString& format, const QStringList& values) {
    std::vector<std::string> filled;
    filled.reserve(size_t(values.size()));
    for (const QString& v : values) filled.push_back(v.toStdString());
    return QString::fromStdString(FillPlaceholders(format.toStdString(), filled));
}
