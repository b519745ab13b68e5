// The model names of NSRecoryNull: product types of phones, music players and tablets.
#include <QHash>

#include "NSRecoryNull.h"

// Looks the type up by exact, case-sensitive text and falls back to the argument itself, so the
// caller gets something to show for a phone newer than the table. "iPhone12,1" gives "iPhone 11";
// "iPhone99,1" comes back as it is, and an empty string stays empty. Being static, it needs no
// page and touches no member.
QString NSRecoryNull::deviceVersion(const QString& productType) {
    // The table is built on the first call and kept for the rest of the run; later calls pay for
    // one hash lookup. C++ guarantees that the initialiser of a local static runs once, and const
    // keeps the hash unchanged afterwards.
    static const QHash<QString, QString> kNames = [] {
        // The names have to be listed because the numbers in a type do not follow the number in
        // the name: "iPhone14,5" is "iPhone 13" while "iPhone14,7" is "iPhone 14". Several types
        // may share one name, as "iPhone5,1" and "iPhone5,2" do, so a name cannot be turned back
        // into a single type. A new model needs just one more pair here, in any position.
        const std::pair<const char*, const char*> kTable[] = {
            {"iPhone1,1", "iPhone 1G"}, {"iPhone1,2", "iPhone 3G"}, {"iPhone2,1", "iPhone 3GS"},
            {"iPhone3,1", "iPhone 4"}, {"iPhone3,2", "Verizon iPhone 4"}, {"iPhone4,1", "iPhone 4S"},
            {"iPhone5,1", "iPhone 5"}, {"iPhone5,2", "iPhone 5"}, {"iPhone5,3", "iPhone 5C"},
            {"iPhone5,4", "iPhone 5C"}, {"iPhone6,1", "iPhone 5S"}, {"iPhone6,2", "iPhone 5S"},
            {"iPhone7,1", "iPhone 6 Plus"}, {"iPhone7,2", "iPhone 6"}, {"iPhone8,1", "iPhone 6s"},
            {"iPhone8,2", "iPhone 6s Plus"}, {"iPhone8,3", "iPhone ES"}, {"iPhone8,4", "iPhone ES"},
            {"iPhone9,1", "iPhone 7"}, {"iPhone9,3", "iPhone 7"}, {"iPhone9,2", "iPhone 7 Plus"},
            {"iPhone9,4", "iPhone 7 Plus"}, {"iPhone10,1", "iPhone 8"}, {"iPhone10,2", "iPhone 8 Plus"},
            {"iPhone10,5", "iPhone 8 Plus"}, {"iPhone10,4", "iPhone"}, {"iPhone10,3", "iPhone X"},
            {"iPhone10,6", "iPhone X"}, {"iPhone11,2", "iPhone XS"}, {"iPhone11,4", "iPhone XS Max"},
            {"iPhone11,6", "iPhone XS Max"}, {"iPhone11,8", "iPhone XR"}, {"iPhone12,1", "iPhone 11"},
            {"iPhone12,3", "iPhone 11 Pro"}, {"iPhone12,5", "iPhone 11 Pro Max"}, {"iPhone12,8", "iPhone SE 2"},
            {"iPhone13,1", "iPhone 12 mini"}, {"iPhone13,2", "iPhone 12"}, {"iPhone13,3", "iPhone 12 Pro"},
            {"iPhone13,4", "iPhone 12 Pro Max"}, {"iPhone14,4", "iPhone 13 Mini"}, {"iPhone14,5", "iPhone 13"},
            {"iPhone14,2", "iPhone 13 Pro"}, {"iPhone14,3", "iPhone 13 Pro Max"}, {"iPhone14,7", "iPhone 14"},
            {"iPhone14,8", "iPhone 14 Plus"}, {"iPhone15,2", "iPhone 14 Pro"}, {"iPhone15,3", "iPhone 14 Pro Max"},
            {"iPhone15,4", "iPhone 15"}, {"iPhone15,5", "iPhone 15 Plus"}, {"iPhone16,1", "iPhone 15 Pro"},
            {"iPhone16,2", "iPhone 15 Pro Max"}, {"iPhone17,3", "iPhone 16"}, {"iPhone17,4", "iPhone 16 Plus"},
            {"iPhone17,1", "iPhone 16 Pro"}, {"iPhone17,2", "iPhone 16 Pro Max"},
            {"iPod1,1", "iPod Touch 1G"}, {"iPod2,1", "iPod Touch 2G"}, {"iPod3,1", "iPod Touch 3G"},
            {"iPod4,1", "iPod Touch 4G"}, {"iPod5,1", "iPod Touch 5G"}, {"iPod7,1", "iPod Touch 6G"},
            {"iPad1,1", "iPad"}, {"iPad2,1", "iPad 2 (WiFi)"}, {"iPad2,2", "iPad 2 (GSM)"},
            {"iPad2,3", "iPad 2 (CDMA)"}, {"iPad2,4", "iPad 2 (32nm)"}, {"iPad2,5", "iPad mini (WiFi)"},
            {"iPad2,6", "iPad mini (GSM)"}, {"iPad2,7", "iPad mini (CDMA)"}, {"iPad3,1", "iPad 3 (WiFi)"},
            {"iPad3,2", "iPad 3 (CDMA)"}, {"iPad3,3", "iPad 3 (4G)"}, {"iPad3,4", "iPad 4 (WiFi)"},
            {"iPad3,5", "iPad 4 (4G)"}, {"iPad3,6", "iPad 4 (CDMA)"}, {"iPad4,1", "iPad Air"},
            {"iPad4,2", "iPad Air"}, {"iPad4,3", "iPad Air"}, {"iPad4,4", "iPad mini 2"},
            {"iPad4,5", "iPad mini 2"}, {"iPad4,6", "iPad mini 2"}, {"iPad4,7", "iPad mini 3"},
            {"iPad4,8", "iPad mini 3"}, {"iPad4,9", "iPad mini 3"}, {"iPad5,1", "iPad mini 4"},
            {"iPad5,2", "iPad mini 4"}, {"iPad5,3", "iPad Air 2"}, {"iPad5,4", "iPad Air 2"},
            {"iPad6,3", "iPad Pro 9.7"}, {"iPad6,4", "iPad Pro 9.7"}, {"iPad6,7", "iPad Pro 12.9"},
            {"iPad6,8", "iPad Pro 12.9"}, {"iPad6,11", "iPad 5"}, {"iPad6,12", "iPad 5"},
            {"iPad7,1", "iPad Pro 12.9 inch 2nd gen"}, {"iPad7,2", "iPad Pro 12.9 inch 2nd gen"},
            {"iPad7,3", "iPad Pro 10.5 inch"}, {"iPad7,4", "iPad Pro 10.5 inch"}, {"iPad7,5", "iPad 6"},
            {"iPad7,6", "iPad 6"}, {"iPad7,11", "iPad 7"}, {"iPad7,12", "iPad 7"},
            {"iPad8,1", "iPad Pro 11-inch"}, {"iPad8,2", "iPad Pro 11-inch"}, {"iPad8,3", "iPad Pro 11-inch"},
            {"iPad8,4", "iPad Pro 11-inch"}, {"iPad8,5", "iPad Pro 12.9-inch 3rd gen"},
            {"iPad8,6", "iPad Pro 12.9-inch 3rd gen"}, {"iPad8,7", "iPad Pro 12.9-inch 3rd gen"},
            {"iPad8,8", "iPad Pro 12.9-inch 3rd gen"}, {"iPad8,9", "iPad Pro 11-inch 2nd gen"},
            {"iPad8,10", "iPad Pro 11-inch 2nd gen"}, {"iPad8,11", "iPad Pro 12.9-inch 4th gen"},
            {"iPad8,12", "iPad Pro 12.9-inch 4th gen"}, {"iPad11,1", "iPad Mini 5"}, {"iPad11,2", "iPad Mini 5"},
            {"iPad11,3", "iPad Air 3"}, {"iPad11,4", "iPad Air 3"}, {"iPad11,6", "iPad 8"}, {"iPad11,7", "iPad 8"},
            {"iPad13,1", "iPad Air 4"}, {"iPad13,2", "iPad Air 4"}, {"i386", "Simulator"}, {"x86_64", "Simulator"},
        };
        // The pairs are plain character pointers, which a hash would compare by address. They are
        // copied into QString keys so that lookups compare the text.
        QHash<QString, QString> names;
        // insert() replaces the value of a key that is already there, so if a type were listed
        // twice the later pair would win. fromLatin1 suits the plain ASCII of the table; a name
        // with other characters would need a different conversion.
        for (const auto& [type, name] : kTable) names.insert(QString::fromLatin1(type), QString::fromLatin1(name));
        return names;
    }();
    // The second argument is the default for a missing key. value() also leaves the hash as it
    // was, where operator[] on a non-const hash would add an empty entry for the unknown type.
    return kNames.value(productType, productType);
}
