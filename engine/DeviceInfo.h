// DeviceInfo: one source of data, a connected phone or a backup folder on the computer. The
// record travels from the device page or the backup list through backup, analysis and scan;
// holders share it through std::shared_ptr and compare it by identity (it cannot be copied).
// No lock: written on one thread, then handed on through a posted message; readers on other
// threads read it only after that hand-over.
#pragma once

#include <string>

struct DeviceInfo {
    DeviceInfo() = default;
    ~DeviceInfo();  // writes the removal log lines
    DeviceInfo(const DeviceInfo&) = delete;
    DeviceInfo& operator=(const DeviceInfo&) = delete;

    // The phone's device handle: its unique device ID as the device layer names it. Two slots,
    // the first non-empty one counts; both empty for a listed backup.
    std::string DeviceHandle1;
    std::string DeviceHandle2;
    std::string IdentifyNumber;  // unique device ID; for a listed backup its folder's name
    std::string DeviceName;
    std::string SerialNumber;
    std::string ProductType;
    std::string SysVersion;
    bool isEncryptedBackUp = false;
    bool isAnalysisBackup = false;  // the last AnalysisBackup found a readable property list
    std::string BackUpPath;         // backup folder, never with a trailing "/"; empty: not set
    std::string BackUpTime;         // "yyyy-MM-dd HH:mm:ss" in local time; empty: absent
    std::string BackUpVersion;      // system version of the backup; empty: absent

    // Stores the five texts and the handle, then writes the add log lines.
    void SaveDeviceInfo(const std::string& name, const std::string& identify, const std::string& serial,
                        const std::string& product, const std::string& handle, const std::string& version);
    // Fills the first empty handle slot; with both taken it does nothing.
    void SaveDeviceHandle(const std::string& handle);
    const std::string& getDeviceHandle() const { return DeviceHandle1.empty() ? DeviceHandle2 : DeviceHandle1; }

    const std::string& getDeviceName() const { return DeviceName; }
    const std::string& getIdentifyNumber() const { return IdentifyNumber; }
    const std::string& getSerialNumber() const { return SerialNumber; }
    const std::string& getProductType() const { return ProductType; }
    const std::string& getSysVersion() const { return SysVersion; }

    // Reads Manifest.plist of the folder, else its Info.plist (binary or XML), into the backup
    // fields. isAnalysisBackup tells afterwards whether a list could be read; when none could,
    // every other field keeps its value.
    void AnalysisBackup(const std::string& folder);

    std::string ManifestDBPath() const { return BackUpPath + "/Manifest.db"; }
    std::string ManifestMBDBPath() const { return BackUpPath + "/Manifest.mbdb"; }

private:
    void WriteLog(const char* header) const;
};
