/*
 * Checks how a backup file's domain and relative path become its path on the phone, its file ID
 * and its place in the backup folder. The domain rules are tried first on the free function
 * DomainToDevicePath(), then the record that combines the results is read back, also after a copy
 * and a move.
 */
#include "BackupFileRecord.h"

#include <gtest/gtest.h>

TEST(BackupFileRecord, DevicePathForEveryDomainRule) {
    struct Case { const char* domain; const char* devicePath; };
    // For app domains, what follows the dash becomes the folder under Applications.
    // "AppDomainPlugin-" also begins with "AppDomain" but gives an empty path, so a prefix must
    // match up to its dash.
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
    EXPECT_EQ(r.Domain(), "HomeDomain");
    EXPECT_EQ(r.RelativePath(), "Library/SMS/sms.db");
    EXPECT_EQ(r.DevicePath(), "/var/mobile/Library/SMS/sms.db");
    EXPECT_EQ(r.sFileId, "3D0D7E5FB2CE288813306E4D4636395E047A3D28");
    EXPECT_EQ(r.Location(9), "3D0D7E5FB2CE288813306E4D4636395E047A3D28");
    // For 10 the file lies in a folder named after the first two characters of its ID, here "3D";
    // for 9 and 0 the location is the bare ID.
    EXPECT_EQ(r.Location(10), "3D/3D0D7E5FB2CE288813306E4D4636395E047A3D28");
    EXPECT_EQ(r.Location(0), r.sFileId);
}

// The three texts share one buffer; every combination of empty parts reads back unchanged,
// also after the record was copied and moved.
TEST(BackupFileRecord, TextsReadBackInEveryShape) {
    struct Case { const char* domain; const char* path; const char* devicePath; };
    // An empty relative path still leaves the domain's folder with its closing slash,
    // "/var/root/".
    const Case cases[] = {
        {"HomeDomain", "Library/SMS/sms.db", "/var/mobile/Library/SMS/sms.db"},
        {"AppDomainPlugin-com.x.y", "Library/a", ""},  // no place on the phone
        {"", "Library/orphan", ""},
        {"RootDomain", "", "/var/root/"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        BackupFileRecord original(c.domain, c.path, 1, 0, 0, 0);
        // The copy is taken before the move, and the original is not read afterwards; both new
        // records must give the full texts on their own.
        BackupFileRecord copy = original;
        BackupFileRecord moved = std::move(original);
        for (const BackupFileRecord* r : {&copy, &moved}) {
            EXPECT_EQ(r->Domain(), c.domain);
            EXPECT_EQ(r->RelativePath(), c.path);
            EXPECT_EQ(r->DevicePath(), c.devicePath);
            // The ID needs only domain and path, so a record without a place on the phone has one
            // too.
            EXPECT_EQ(r->sFileId, MakeBackupFileId(c.domain, c.path));
        }
    }
}
