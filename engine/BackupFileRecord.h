// BackupFileRecord: one manifest entry (domain, relative path, the path on the phone, the
// file ID under which the backup stores it, size and three times), plus the free functions
// that derive the file ID, device path and backup location. Records are built by the
// manifest reader and owned by it; after a load they are immutable and may be read anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct BackupFileRecord {
    BackupFileRecord(std::string domain, std::string relativePath, uint64_t size, int64_t mtime,
                     int64_t atime, int64_t ctime);
    // For a caller that already derived the device path (it is not derived again).
    BackupFileRecord(std::string domain, std::string relativePath, std::string devicePath, uint64_t size,
                     int64_t mtime, int64_t atime, int64_t ctime);

    // Name under which the file's bytes lie in the backup folder: the file ID below iOS 10,
    // else its first two characters, "/", the file ID.
    std::string Location(int nIosMajor) const;

    std::string sDomain;
    std::string sRelativePath;
    std::string sDevicePath;  // empty for a domain without a known place on the phone
    std::string sFileId;      // 40 upper-case hexadecimal digits
    uint64_t nSize = 0;
    // Unix seconds, 64 bits wide: modification; the manifest's second and third time
    // (last access and creation in Manifest.mbdb, last status change and birth in Manifest.db).
    int64_t nMtime = 0;
    int64_t nAtime = 0;
    int64_t nCtime = 0;
};

// SHA-1 of domain + "-" + relative path as 40 upper-case hexadecimal digits.
std::string MakeBackupFileId(std::string_view domain, std::string_view relativePath);
// Path of the file on the phone from its domain (compared exactly) and relative path; empty
// for a domain without a known place.
std::string DomainToDevicePath(std::string_view domain, std::string_view relativePath);
// Backup location of a file ID for the backup's major iOS version.
std::string BackupLocation(std::string_view fileId, int nIosMajor);
