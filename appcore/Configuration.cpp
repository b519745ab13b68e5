/*
 * Settles the statistics channel and the machine code once, in the constructor, while the flags
 * are read from and written to the user defaults at each call. The channel comes from the
 * defaults, else from the bundled Configuration.plist, else it is "0". The Save methods store
 * either true or today's date as text.
 */
#include "Configuration.h"

#include <QDate>
#include <QNetworkInterface>

#include "Bundle.h"
#include "MyExtensions.h"
#include "NSUserDefaults.h"
#include "PropertyList.h"

namespace {
constexpr const char* kGuide = "Guide_Key";
constexpr const char* kPartner = "Partner";
constexpr const char* kStatInstallation = "StatInstallation_Key";
constexpr const char* kSoftInstallation = "SoftInstallData_Installation_Key";
constexpr const char* kSoftActive = "SoftInstallData_Active_Key";

NSUserDefaults& Defaults() { return NSUserDefaults::standardUserDefaults(); }
// A stored date counts only while it equals today's, so such a mark lapses by itself at local
// midnight and needs no reset.
bool HoldsToday(const char* key) { return Defaults().stringForKey(key) == Configuration::TodayText(); }
}  // namespace

Configuration::Configuration() {
    // A stored channel wins over the plist, so a later plist with another value does not change an
    // existing installation.
    if (const auto stored = Defaults().objectForKey(kPartner)) {
        m_partner = stored->toString();
    } else {
        const auto config = PropertyList::ReadDictionary(Bundle::pathForResource("Configuration", "plist"));
        const QVariant value = config ? config->value(kPartner) : QVariant();
        // Only a non-empty string is accepted: a plist that holds the number 12 gives "0", not
        // "12".
        m_partner = value.typeId() == QMetaType::QString && !value.toString().isEmpty() ? value.toString()
                                                                                         : QStringLiteral("0");
        Defaults().setString(kPartner, m_partner);
    }
    m_machineCode = MachineCodeFor(macAddress());
}

// Bytes missing at the end count as 0, so the three bytes 00 1A FF give "0:26:255:0:0:0". The cast
// to unsigned char keeps FF at 255 where a signed char would give -1.
QString Configuration::MacAddressText(const QByteArray& sixBytes) {
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts.push_back(QString::number(i < sixBytes.size() ? static_cast<unsigned char>(sixBytes[i]) : 0));
    return parts.join(u':');
}

QString Configuration::macAddress() {
    // The first interface that is up, not the loopback, and Ethernet.
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (nic.type() != QNetworkInterface::Ethernet || !flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QByteArray bytes = QByteArray::fromHex(nic.hardwareAddress().remove(u':').toLatin1());
        // An interface with a shorter address is passed over and the search goes on; a longer
        // address is cut to six bytes. If none qualifies, the all-zero text is returned, and all
        // such machines get the same machine code.
        if (bytes.size() >= 6) return MacAddressText(bytes.left(6));
    }
    return MacAddressText({});
}

QString Configuration::MachineCodeFor(const QString& macText) { return MyExtensions::md5(macText).left(16); }

// The stored marks are compared as text, so a change of this pattern would make every saved date
// stop matching.
QString Configuration::TodayText() { return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")); }

bool Configuration::isGuide() const { return Defaults().boolForKey(kGuide); }
void Configuration::SaveGuide() { Defaults().setBool(kGuide, true); }
bool Configuration::isStatInstallation() const { return Defaults().boolForKey(kStatInstallation); }
void Configuration::SaveStatInstallation() { Defaults().setBool(kStatInstallation, true); }
bool Configuration::isStatActive() const { return HoldsToday(kStatInstallation); }
void Configuration::SaveStatActive() { Defaults().setString(kStatInstallation, TodayText()); }
bool Configuration::isSoftInstallData_Installation() const { return Defaults().boolForKey(kSoftInstallation); }
void Configuration::SaveSoftInstallData_Installation() { Defaults().setBool(kSoftInstallation, true); }
bool Configuration::isSoftInstallData_Active() const { return HoldsToday(kSoftActive); }
void Configuration::SaveSoftInstallData_Active() { Defaults().setString(kSoftActive, TodayText()); }
