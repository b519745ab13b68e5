// BackupFileRecord: one manifest entry (domain, relative path, the path on the phone, the
// file ID under which the backup stores it, size and three times), and the free functions
// that derive the file ID, device path and backup location. Records are built by the
// manifest reader and owned by it; after a load they are immutable and may be read anywhere.
#pragma once

#include "BackupFileId.h"
#include "TextArena.h"

#include <cstdint>
#include <string>
#include <string_view>

// The three texts share one allocation: the device path followed by the domain (the relative
// path is the device path's tail); without a device path, the relative path and the domain.
// A manifest holds up to millions of records, so each costs one allocation, not three; the
// manifest reader takes that from its TextArena. A copy of a record keeps its texts on the
// ordinary heap (it never depends on an arena); records are not moved, only copied.
class BackupFileRecord {
public:
    // Derives the device path and the file ID.
    BackupFileRecord(std::string_view domain, std::string_view relativePath, uint64_t size, int64_t mtime,
                     int64_t atime, int64_t ctime, TextArena* arena = nullptr);
    // For a caller that already derived the device path (DomainToDevicePath of the same texts).
    BackupFileRecord(std::string_view domain, std::string_view relativePath, std::string_view devicePath,
                     uint64_t size, int64_t mtime, int64_t atime, int64_t ctime, TextArena* arena = nullptr);
    BackupFileRecord(const BackupFileRecord&) = default;
    BackupFileRecord& operator=(const BackupFileRecord& other);

    std::string_view Domain() const { return Text().substr(m_domainAt); }
    std::string_view RelativePath() const { return Text().substr(m_relativeAt, m_domainAt - m_relativeAt); }
    // Empty for a domain without a known place on the phone.
    std::string_view DevicePath() const { return Text().substr(0, m_devicePathLength); }

    // Name under which the file's bytes lie in the backup folder: the file ID below iOS 10,
    // else its first two characters, "/", the file ID.
    std::string Location(int nIosMajor) const;

    BackupFileId sFileId;  // 40 upper-case hexadecimal digits
    uint64_t nSize = 0;
    // Unix seconds, 64 bits wide: modification; the manifest's second and third time
    // (last access and creation in Manifest.mbdb, last status change and birth in Manifest.db).
    int64_t nMtime = 0;
    int64_t nAtime = 0;
    int64_t nCtime = 0;

private:
    std::string_view Text() const { return m_text; }

    std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>> m_text;
    uint32_t m_devicePathLength = 0;
    uint32_t m_relativeAt = 0;
    uint32_t m_domainAt = 0;
};

// SHA-1 of domain + "-" + relative path as 40 upper-case hexadecimal digits.
std::string MakeBackupFileId(std::string_view domain, std::string_view relativePath);
BackupFileId ComputeBackupFileId(std::string_view domain, std::string_view relativePath);
// Path of the file on the phone from its domain (compared exactly) and relative path; empty
// for a domain without a known place.
std::string DomainToDevicePath(std::string_view domain, std::string_view relativePath);
// The same into a caller's string (its memory reused across calls).
void AssignDevicePath(std::string& out, std::string_view domain, std::string_view relativePath);
// Backup location of a file ID for the backup's major iOS version.
std::string BackupLocation(std::string_view fileId, int nIosMajor);
