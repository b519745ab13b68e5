#include "BackupFileRecord.h"

#include <gtest/gtest.h>

TEST(BackupFileRecord, DevicePathForEveryDomainRule) {
    struct Case { const char* domain; const char* devicePath; };
    const Case cases[] = {
        {"HomeDomain", "/var/mobile/P/x"},
        {"MediaDomain", "/var/mobile/P/x"},
        {"CameraRollDomain", "/var/mobile/P/x"},
        {"RootDomain", "/var/root/P/x"},
        {"WirelessDomain", "/var/wireless/P/x"},
        {"ManagedPreferencesDomain", "/var/Managed Preferences/P/x"},
        {"SystemPreferencesDomain", "/var/preferences/P/x"},
        {"MobileDeviceDomain", "/var/MobileDevice/P/x"},
        {"KeychainDomain", "/var/Keychains/P/x"},
        {"DatabaseDomain", "/var/db/P/x"},
        {"AppDomain-com.tencent.xin", "/var/mobile/Applications/com.tencent.xin/P/x"},
        {"AppDomainGroup-group.net.whatsapp.WhatsApp.shared",
         "/var/mobile/Applications/group.net.whatsapp.WhatsApp.shared/P/x"},
        // unknown forms have no place on the phone; the comparison is exact
        {"AppDomainPlugin-com.tencent.xin.sharetimeline", ""},
        {"homedomain", ""},
        {"HomeDomain ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DomainToDevicePath(c.domain, "P/x"), c.devicePath) << c.domain;
}

TEST(BackupFileRecord, BuildsIdDevicePathAndLocation) {
    const BackupFileRecord r("HomeDomain", "Library/SMS/sms.db", 4096, 1, 2, 3);
    EXPECT_EQ(r.sDevicePath, "/var/mobile/Library/SMS/sms.db");
    EXPECT_EQ(r.sFileId, "3D0D7E5FB2CE288813306E4D4636395E047A3D28");
    EXPECT_EQ(r.Location(9), "3D0D7E5FB2CE288813306E4D4636395E047A3D28");
    EXPECT_EQ(r.Location(10), "3D/3D0D7E5FB2CE288813306E4D4636395E047A3D28");
    EXPECT_EQ(r.Location(0), r.sFileId);
}
