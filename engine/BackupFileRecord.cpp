#include "BackupFileRecord.h"

#include "Sha1Context.h"

#include <array>
#include <utility>

namespace {

struct DomainRoot {
    std::string_view domain;
    std::string_view root;
};

constexpr std::array<DomainRoot, 10> kExactDomains = {{
    {"HomeDomain", "/var/mobile/"},
    {"MediaDomain", "/var/mobile/"},
    {"CameraRollDomain", "/var/mobile/"},
    {"RootDomain", "/var/root/"},
    {"WirelessDomain", "/var/wireless/"},
    {"ManagedPreferencesDomain", "/var/Managed Preferences/"},
    {"SystemPreferencesDomain", "/var/preferences/"},
    {"MobileDeviceDomain", "/var/MobileDevice/"},
    {"KeychainDomain", "/var/Keychains/"},
    {"DatabaseDomain", "/var/db/"},
}};

// Application domains: the bundle identifier after the prefix names the folder.
constexpr std::array<std::string_view, 2> kAppDomainPrefixes = {"AppDomain-", "AppDomainGroup-"};
constexpr std::string_view kApplicationsRoot = "/var/mobile/Applications/";

}  // namespace

BackupFileRecord::BackupFileRecord(std::string domain, std::string relativePath, uint64_t size,
                                   int64_t mtime, int64_t atime, int64_t ctime)
    : BackupFileRecord(std::move(domain), std::move(relativePath), std::string(), size, mtime, atime, ctime) {
    sDevicePath = DomainToDevicePath(sDomain, sRelativePath);
}

BackupFileRecord::BackupFileRecord(std::string domain, std::string relativePath, std::string devicePath,
                                   uint64_t size, int64_t mtime, int64_t atime, int64_t ctime)
    : sDomain(std::move(domain)),
      sRelativePath(std::move(relativePath)),
      sDevicePath(std::move(devicePath)),
      sFileId(MakeBackupFileId(sDomain, sRelativePath)),
      nSize(size),
      nMtime(mtime),
      nAtime(atime),
      nCtime(ctime) {}

std::string BackupFileRecord::Location(int nIosMajor) const { return BackupLocation(sFileId, nIosMajor); }

std::string MakeBackupFileId(std::string_view domain, std::string_view relativePath) {
    Sha1Context ctx;
    Sha1Init(ctx);
    Sha1Update(ctx, domain.data(), domain.size());
    Sha1Update(ctx, "-", 1);
    Sha1Update(ctx, relativePath.data(), relativePath.size());
    uint8_t digest[20];
    Sha1Final(ctx, digest);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string id(40, '0');
    for (int i = 0; i < 20; ++i) {
        id[i * 2] = kHex[digest[i] >> 4];
        id[i * 2 + 1] = kHex[digest[i] & 0x0f];
    }
    return id;
}

std::string DomainToDevicePath(std::string_view domain, std::string_view relativePath) {
    std::string path;
    for (const auto& entry : kExactDomains) {
        if (domain == entry.domain) {
            path.reserve(entry.root.size() + relativePath.size());
            path.append(entry.root).append(relativePath);
            return path;
        }
    }
    for (std::string_view prefix : kAppDomainPrefixes) {
        if (domain.starts_with(prefix)) {
            const std::string_view bundle = domain.substr(prefix.size());
            path.reserve(kApplicationsRoot.size() + bundle.size() + 1 + relativePath.size());
            path.append(kApplicationsRoot).append(bundle).append("/").append(relativePath);
            return path;
        }
    }
    return path;
}

std::string BackupLocation(std::string_view fileId, int nIosMajor) {
    if (nIosMajor < 10) return std::string(fileId);
    std::string location;
    location.reserve(fileId.size() + 3);
    location.append(fileId.substr(0, 2)).append("/").append(fileId);
    return location;
}
