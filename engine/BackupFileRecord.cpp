/*
 * Builds manifest records and derives what follows from a domain and a relative path: the file ID,
 * the path on the phone and the place in the backup. The shorter constructor derives the device
 * path and passes it to the longer one, which joins the texts into one string and notes where each
 * begins. The record's accessors cut their views by those offsets, so text and offsets must change
 * together. The lookup tables here serve AssignDevicePath, on which DomainToDevicePath rests.
 */
#include "BackupFileRecord.h"

#include "Sha1Context.h"

#include <array>
#include <utility>

namespace {

struct DomainRoot {
    std::string_view domain;
    std::string_view root;
};

// Each root ends with a slash because the relative path is appended to it directly: HomeDomain
// with "Library/a.db" gives "/var/mobile/Library/a.db".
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

BackupFileRecord::BackupFileRecord(std::string_view domain, std::string_view relativePath, uint64_t size,
                                   int64_t mtime, int64_t atime, int64_t ctime, TextArena* arena)
    : BackupFileRecord(domain, relativePath, DomainToDevicePath(domain, relativePath), size, mtime, atime, ctime,
                       arena) {}

BackupFileRecord::BackupFileRecord(std::string_view domain, std::string_view relativePath,
                                   std::string_view devicePath, uint64_t size, int64_t mtime, int64_t atime,
                                   int64_t ctime, TextArena* arena)
    : sFileId(ComputeBackupFileId(domain, relativePath)),
      nSize(size),
      nMtime(mtime),
      nAtime(atime),
      nCtime(ctime),
      m_text(ArenaAllocator<char>(arena)) {
    // A device path ends with the relative path, which is then not stored a second time.
    const bool shared = !devicePath.empty() && devicePath.ends_with(relativePath);
    // Reserving the exact total keeps the appends from growing the string, which would take
    // further memory from the arena. For HomeDomain and "Library/a.db" that is 24 characters of
    // device path and 10 of domain, 34 in all.
    m_text.reserve(devicePath.size() + (shared ? 0 : relativePath.size()) + domain.size());
    m_text.append(devicePath);
    if (!shared) m_text.append(relativePath);
    m_text.append(domain);
    m_devicePathLength = uint32_t(devicePath.size());
    // In the same example the relative path begins at 24 - 12 = 12 and the domain at 34 - 10 = 24.
    // Without a device path the relative path begins at 0. Either way it ends where the domain
    // begins, which RelativePath() relies on.
    m_relativeAt = uint32_t(shared ? devicePath.size() - relativePath.size() : devicePath.size());
    m_domainAt = uint32_t(m_text.size() - domain.size());
}

BackupFileRecord& BackupFileRecord::operator=(const BackupFileRecord& other) {
    if (this == &other) return *this;
    sFileId = other.sFileId;
    nSize = other.nSize;
    nMtime = other.nMtime;
    nAtime = other.nAtime;
    nCtime = other.nCtime;
    m_text.assign(other.m_text);  // stays with this record's own allocator
    // Offsets, unlike views, stay right although the copied text lies at another address.
    m_devicePathLength = other.m_devicePathLength;
    m_relativeAt = other.m_relativeAt;
    m_domainAt = other.m_domainAt;
    return *this;
}

std::string BackupFileRecord::Location(int nIosMajor) const { return BackupLocation(sFileId, nIosMajor); }

BackupFileId ComputeBackupFileId(std::string_view domain, std::string_view relativePath) {
    Sha1Context ctx;
    Sha1Init(ctx);
    // Hashing in three pieces gives the digest of the joined text, such as
    // "HomeDomain-Library/a.db", without building that string.
    Sha1Update(ctx, domain.data(), domain.size());
    Sha1Update(ctx, "-", 1);
    Sha1Update(ctx, relativePath.data(), relativePath.size());
    uint8_t digest[20];
    Sha1Final(ctx, digest);
    return BackupFileId::FromDigest(digest);
}

std::string MakeBackupFileId(std::string_view domain, std::string_view relativePath) {
    return ComputeBackupFileId(domain, relativePath).str();
}

void AssignDevicePath(std::string& out, std::string_view domain, std::string_view relativePath) {
    // Clearing first also makes the result empty when no domain matches below. The two views must
    // not point into out, since they are read after this.
    out.clear();
    for (const auto& entry : kExactDomains) {
        if (domain == entry.domain) {
            out.append(entry.root).append(relativePath);
            return;
        }
    }
    // The hyphen belongs to the prefix, so "AppDomain-" does not match a group domain and the
    // order of the two does not matter. "AppDomain-com.example.app" with "Documents/a" gives
    // "/var/mobile/Applications/com.example.app/Documents/a".
    for (std::string_view prefix : kAppDomainPrefixes) {
        if (domain.starts_with(prefix)) {
            out.append(kApplicationsRoot).append(domain.substr(prefix.size())).append("/").append(relativePath);
            return;
        }
    }
}

std::string DomainToDevicePath(std::string_view domain, std::string_view relativePath) {
    std::string path;
    AssignDevicePath(path, domain, relativePath);
    return path;
}

std::string BackupLocation(std::string_view fileId, int nIosMajor) {
    // From version 10 on, an ID starting "3D0D" lies at "3D/3D0D...". The letters keep the case of
    // the given ID; BackupFileResolver finds the spelling on disk.
    if (nIosMajor < 10) return std::string(fileId);
    std::string location;
    location.reserve(fileId.size() + 3);
    location.append(fileId.substr(0, 2)).append("/").append(fileId);
    return location;
}
