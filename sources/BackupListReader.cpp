/*
 * Turns a backup folder into a device record in two stages: the identity is read from the property
 * lists, then a new record is filled with it and analysed. A failure at either stage gives null,
 * so a caller needs only one check.
 */
#include "BackupListReader.h"

#include <QStandardPaths>

#include "PropertyList.h"

namespace BackupListReader {

QString SystemBackupFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return data + QStringLiteral("/MobileSync/Backup");
}

std::optional<BackupIdentity> ReadIdentity(const QString& folder, const std::function<bool()>& cancelled) {
    // A missing key gives an empty string, not a failure.
    auto text = [](const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); };
    // The first list wins whenever it reads as a dictionary, even with keys missing; its fields
    // are not filled up from the second. The two spell their keys differently, such as "Device
    // Name" and "DeviceName".
    if (auto info = PropertyList::ReadDictionary(folder + QStringLiteral("/Info.plist"), folder, cancelled)) {
        return BackupIdentity{text(*info, "Device Name"), text(*info, "Unique Identifier"), text(*info, "Serial Number"),
                              text(*info, "Product Type"), text(*info, "Product Version")};
    }
    if (auto manifest = PropertyList::ReadDictionary(folder + QStringLiteral("/Manifest.plist"), folder, cancelled)) {
        const QVariant lockdown = manifest->value(QStringLiteral("Lockdown"));
        // Without this test a wrong type would become an empty map, and so an identity of five
        // empty texts instead of none.
        if (lockdown.typeId() != QMetaType::QVariantMap) return std::nullopt;
        const QVariantMap inner = lockdown.toMap();
        return BackupIdentity{text(inner, "DeviceName"), text(inner, "UniqueDeviceID"), text(inner, "SerialNumber"),
                              text(inner, "ProductType"), text(inner, "ProductVersion")};
    }
    return std::nullopt;
}

std::shared_ptr<DeviceInfo> ReadBackup(const QString& folder, const std::optional<QString>& identifier,
                                       const std::function<bool()>& cancelled) {
    const std::optional<BackupIdentity> identity = ReadIdentity(folder, cancelled);
    if (!identity) return nullptr;
    auto info = std::make_shared<DeviceInfo>();
    // A given identifier wins even if empty; only an absent one falls back.
    info->SaveDeviceInfo(identity->name.toStdString(), identifier.value_or(identity->identifier).toStdString(),
                         identity->serial.toStdString(), identity->product.toStdString(), std::string(),
                         identity->version.toStdString());
    info->AnalysisBackup(folder.toStdString());
    if (!info->isAnalysisBackup) return nullptr;
    return info;
}

}  // namespace BackupListReader
