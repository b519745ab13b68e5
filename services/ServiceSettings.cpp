/*
 * Looks a setting up by name at each call, first in the user defaults and then, where allowed, in
 * the bundle's property list.
 */
#include "ServiceSettings.h"

#include "Bundle.h"
#include "NSUserDefaults.h"
#include "PropertyList.h"

namespace ServiceSettings {

namespace {
QString Stored(const char* name, bool allowBundle) {
    const QString key = QString::fromLatin1(name);
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // A default that is present but empty still wins over the property list, so it can switch a
    // single service off.
    if (defaults.hasKey(key)) return defaults.stringForKey(key).trimmed();
    if (!allowBundle) return {};
    const auto config = PropertyList::ReadDictionary(Bundle::pathForResource("Configuration", "plist"));
    return config ? config->value(key).toString().trimmed() : QString();
}
}  // namespace

QString Address(const char* name) {
    // An environment variable set to an empty text counts as not set. Trailing slashes go because
    // request paths bring their own.
    QString address = Stored(name, qEnvironmentVariableIsEmpty(kOfflineVariable));
    while (address.endsWith(u'/')) address.chop(1);
    return address;
}

QString Value(const char* name) { return Stored(name, true); }

}  // namespace ServiceSettings
