// DeviceInfo: one source of data, a connected phone or a backup folder on the computer, as far
// as the analysis and the scan read it. Holders share it through std::shared_ptr and compare
// it by identity (it cannot be copied). Written on one thread, then handed on; readers on
// other threads read it only after that hand-over.
#pragma once

#include <string>

struct DeviceInfo {
    DeviceInfo() = default;
    DeviceInfo(const DeviceInfo&) = delete;
    DeviceInfo& operator=(const DeviceInfo&) = delete;

    std::string BackUpPath;     // backup folder, never with a trailing "/"; empty: not set
    std::string BackUpVersion;  // system version of the backup, such as "12.4"; empty: absent

    std::string ManifestDBPath() const { return BackUpPath + "/Manifest.db"; }
    std::string ManifestMBDBPath() const { return BackUpPath + "/Manifest.mbdb"; }
};
