/*
 * Lower-cases key and field alike through QString, so letters beyond ASCII also match regardless
 * of case.
 */
#include "SearchText.h"

namespace SearchText {

QByteArray LowerKey(const QString& key) { return key.toLower().toUtf8(); }

bool Contains(const std::string& field, const QByteArray& lowerKey) {
    // Needed because an empty key would otherwise match an empty field.
    if (field.empty()) return false;
    const QByteArray lower = QString::fromUtf8(field.data(), qsizetype(field.size())).toLower().toUtf8();
    return lower.contains(lowerKey);
}

bool AnyContains(std::initializer_list<const std::string*> fields, const QByteArray& lowerKey) {
    for (const std::string* f : fields)
        if (f && Contains(*f, lowerKey)) return true;
    return false;
}

}  // namespace SearchText
