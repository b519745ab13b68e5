#include "BackupFileAccess.h"

#include "EngineLog.h"
#include "RawFile.h"

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Whether the path lies below the folder, compared part by part as written ("/a/bc" is not
// inside "/a/b"); a closing "/" of the folder does not count as a part.
bool PathBelow(const std::filesystem::path& file, std::filesystem::path folder) {
    if (!folder.has_filename() && folder.has_parent_path()) folder = folder.parent_path();
    if (file.empty() || folder.empty()) return false;
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
        if (f == file.end() || *f != *d) return false;
    return f != file.end();
}

// The folder's real path is kept for the last folder a thread asked for (every file of a backup
// asks for the same one); a file not below it asks again before it is refused, so a folder moved
// while the program runs is looked up anew.
bool InsideRealFolder(const std::filesystem::path& realFile, const std::filesystem::path& folder) {
    thread_local std::filesystem::path lastFolder, lastRealFolder;
    if (!lastRealFolder.empty() && folder == lastFolder && PathBelow(realFile, lastRealFolder)) return true;
    std::error_code ec;
    std::filesystem::path realFolder = std::filesystem::canonical(folder, ec);
    if (ec) return false;
    const bool inside = PathBelow(realFile, realFolder);
    lastFolder = folder;
    lastRealFolder = std::move(realFolder);
    return inside;
}

// What a path names, links followed, as one look through a descriptor that reads nothing
// (O_PATH): whether something is there, whether it is a regular file, and its real path. Three
// system calls and a close, where resolving the path part by part takes one for every part.
struct Looked {
    bool exists = false;
    bool regular = false;
    std::filesystem::path real;  // empty when unknown
};
Looked LookAt(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return {};
    Looked looked;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        looked.exists = true;
        looked.regular = S_ISREG(st.st_mode);
        looked.real = DescriptorPath(fd);
    }
    ::close(fd);
    return looked;
}

}  // namespace

bool WrittenInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    return PathBelow(file.lexically_normal(), folder.lexically_normal());
}

bool RealPathInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const Looked looked = LookAt(file);
    return !looked.real.empty() && InsideRealFolder(looked.real, folder);
}

std::optional<std::string_view> BackupFileRefusal(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder) {
    const Looked looked = LookAt(file);
    if (!looked.exists) return kMissing;
    if (!looked.regular) return "is not a regular file";
    if (looked.real.empty() || !InsideRealFolder(looked.real, folder)) return "leads out of the backup folder";
    return std::nullopt;
}

bool MayReadBackupFile(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto refusal = BackupFileRefusal(file, folder);
    if (refusal && *refusal != kMissing)
        EngineLog(file.filename().string() + " is not read: it " + std::string(*refusal));
    return !refusal;
}

std::optional<std::string_view> OpenBackupFile(RawFile& file, const std::string& path,
                                               const std::filesystem::path& folder) {
    if (!file.Open(path)) return file.NotRegular() ? "is not a regular file" : "cannot be opened";
    // The descriptor's real path, not the path's: what lies at the path may have changed since.
    if (!folder.empty() && !InsideRealFolder(file.RealPath(), folder)) {
        file.Close();
        return "leads out of the backup folder";
    }
    return std::nullopt;
}

std::optional<std::string_view> OpenBackupFile(RawFile& file, const BackupFilePath& backupFile) {
    if (backupFile.empty()) {
        file.Close();
        return "cannot be opened";
    }
    return OpenBackupFile(file, backupFile.path.string(), backupFile.folder);
}

std::optional<std::vector<uint8_t>> ReadRegularFile(const std::string& path, uint64_t maxBytes,
                                                    std::string* problem,
                                                    const std::filesystem::path& folder) {
    auto fail = [&](std::string why) -> std::optional<std::vector<uint8_t>> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    RawFile file;
    if (const auto refusal = OpenBackupFile(file, path, folder)) return fail(std::string(*refusal));
    const uint64_t size = file.Size();
    if (size > maxBytes) return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return fail("does not fit in memory (" + std::to_string(size) + " bytes)");
    }
    if (!file.ReadAt(0, bytes)) return fail("could not be read");
    return bytes;
}
