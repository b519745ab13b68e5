#include "DeviceInfo.h"

#include "BackupFileAccess.h"
#include "CHandles.h"
#include "EngineLog.h"
#include "PlistShapeCheck.h"

#include <cstdint>
#include <ctime>

namespace {

// Backup property lists are small; anything past this is not one of them.
constexpr std::uintmax_t kMaxPropertyListBytes = 64ull * 1024 * 1024;
// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kPlistEpochOffset = 978307200;

// The file of the backup folder as a property-list dictionary (binary or XML), or null.
PlistPtr ReadDictionaryFile(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    if (!MayReadBackupFile(path, folder)) return nullptr;
    std::string problem;
    const auto bytes = ReadRegularFile(path, kMaxPropertyListBytes, &problem, folder);
    if (!bytes) {
        EngineLog(std::string(name) + " is not read: it " + problem);
        return nullptr;
    }
    PlistPtr dict = ParseCheckedPlistFile(*bytes, name);
    if (!dict || plist_get_node_type(dict.get()) != PLIST_DICT) return nullptr;
    return dict;
}

// The text of a string entry; empty when the entry is missing or not a string.
std::string StringEntry(plist_t dict, const char* key) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// A date entry formatted "yyyy-MM-dd HH:mm:ss" in the computer's time zone; empty when the
// entry is missing or not a date.
std::string DateEntry(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_DATE) return {};
    int32_t sec = 0;
    int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    const std::time_t when = static_cast<std::time_t>(static_cast<std::int64_t>(sec) + kPlistEpochOffset);
    std::tm local{};
    if (!localtime_r(&when, &local)) return {};
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, n);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

DeviceInfo::~DeviceInfo() { WriteLog("移除设备 "); }

void DeviceInfo::WriteLog(const char* header) const {
    EngineLog(std::string(header) + std::string(77, '='));
    EngineLog("设备名称:" + DeviceName);
    EngineLog("设备id:" + IdentifyNumber);
    EngineLog("产品版本:" + SerialNumber);  // the label says version, the value is the serial number
    EngineLog("产品类型:" + ProductType);
    EngineLog("系统版本:" + SysVersion);
}

void DeviceInfo::SaveDeviceInfo(const std::string& name, const std::string& identify, const std::string& serial,
                                const std::string& product, const std::string& handle,
                                const std::string& version) {
    DeviceName = name;
    IdentifyNumber = identify;
    SerialNumber = serial;
    ProductType = product;
    SysVersion = version;
    SaveDeviceHandle(handle);
    WriteLog("添加设备 ");
}

void DeviceInfo::SaveDeviceHandle(const std::string& handle) {
    if (DeviceHandle1.empty())
        DeviceHandle1 = handle;
    else if (DeviceHandle2.empty())
        DeviceHandle2 = handle;
}

void DeviceInfo::AnalysisBackup(const std::string& folder) {
    isAnalysisBackup = false;
    // Manifest.plist wins: Info.plist is read only when Manifest.plist cannot be.
    PlistPtr dict = ReadDictionaryFile(folder, "Manifest.plist");
    if (!dict) dict = ReadDictionaryFile(folder, "Info.plist");
    if (!dict) return;

    BackUpPath = WithoutTrailingSlash(folder);
    isAnalysisBackup = true;

    if (plist_t lockdown = plist_dict_get_item(dict.get(), "Lockdown")) {
        BackUpVersion = plist_get_node_type(lockdown) == PLIST_DICT ? StringEntry(lockdown, "ProductVersion")
                                                                     : std::string();
    } else {
        BackUpVersion = StringEntry(dict.get(), "Product Version");
    }

    plist_t encrypted = plist_dict_get_item(dict.get(), "IsEncrypted");
    if (encrypted && plist_get_node_type(encrypted) == PLIST_BOOLEAN) {
        uint8_t value = 0;
        plist_get_bool_val(encrypted, &value);
        isEncryptedBackUp = value != 0;
    }

    std::string time = DateEntry(dict.get(), "Last Backup Date");
    if (time.empty()) time = DateEntry(dict.get(), "Date");
    if (!time.empty()) BackUpTime = std::move(time);
}
