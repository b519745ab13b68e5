#include "ScanWorkFolder.h"

#include "EngineLog.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The names are the program's own: the parent may be the system's temporary folder, where a
// folder of another program's ("scan-XXXXXX") is never taken for one left behind.
constexpr std::string_view kPrefix = "recory-scan-";
// A folder is made under a hidden name first and shown under kPrefix once it is held, so that
// RemoveEnded never sees a folder of a running program that is not held yet.
constexpr std::string_view kMakingPrefix = ".recory-scan-";
constexpr size_t kUniqueChars = 6;  // mkdtemp's XXXXXX
constexpr int kMakeAttempts = 3;

// True when `path` is `folder` or lies below it (both made absolute and normal first).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    const auto f = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // a closing "/" of the folder
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

bool NamedAsWorkFolder(const std::string& name) {
    for (const std::string_view prefix : {kPrefix, kMakingPrefix})
        if (name.size() == prefix.size() + kUniqueChars && name.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// Opens the folder (not a link to one) to hold its lock; -1 when it cannot be opened.
int OpenFolder(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A new folder below `parent`, held through *hold; empty when none can be made.
std::filesystem::path MakeHeldFolder(const std::filesystem::path& parent, int* hold) {
    for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
        // mkdtemp makes a new folder of mode 0700 under a name nobody else holds.
        const std::string pattern = (parent / (std::string(kMakingPrefix) + "XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) return {};
        const std::filesystem::path making = buffer.data();
        const std::filesystem::path shown =
            parent / (std::string(kPrefix) + making.filename().string().substr(kMakingPrefix.size()));
        const int fd = OpenFolder(making);
        // RemoveEnded may take a folder that is not held yet: then the name is gone, and another
        // is made.
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 &&
            ::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, shown.c_str(), RENAME_NOREPLACE) == 0) {
            *hold = fd;
            return shown;
        }
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        std::filesystem::remove_all(making, ec);
    }
    return {};
}

}  // namespace

ScanWorkFolder::ScanWorkFolder(std::filesystem::path parent, std::filesystem::path forbidden)
    : m_parent(std::move(parent)) {
    if (m_parent.empty() || IsInside(m_parent, forbidden)) {
        std::error_code ec;
        m_parent = std::filesystem::temp_directory_path(ec);
    }
}

ScanWorkFolder::~ScanWorkFolder() {
    if (!m_path.empty() && !m_keep) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    if (m_hold >= 0) ::close(m_hold);
}

std::filesystem::path ScanWorkFolder::MadePath() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

const std::filesystem::path& ScanWorkFolder::Path() {
    std::lock_guard lock(m_mutex);
    if (m_tried) return m_path;
    m_tried = true;
    // Without a cache or temporary folder there is none: a relative name would put the folder
    // wherever the program happens to run.
    if (!m_parent.is_absolute()) {
        EngineLog("no folder to make the scan's work folder in");
        return m_path;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_parent, ec);
    m_path = MakeHeldFolder(m_parent, &m_hold);
    if (m_path.empty()) EngineLog("cannot make the scan's work folder below " + m_parent.string());
    RemoveEnded(m_parent);
    return m_path;
}

void ScanWorkFolder::RemoveEnded(const std::filesystem::path& parent) {
    std::error_code ec;
    size_t removed = 0;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        if (!NamedAsWorkFolder(it->path().filename().string())) continue;
        const int fd = OpenFolder(it->path());
        if (fd < 0) continue;
        struct stat st {};
        // A lock that is free: no program holds the folder any more.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code removeError;
            std::filesystem::remove_all(it->path(), removeError);
            if (!removeError) ++removed;
        }
        ::close(fd);
    }
    if (removed > 0)
        EngineLog("removed " + std::to_string(removed) + (removed == 1 ? " work folder" : " work folders") +
                  " that an ended program left below " + parent.string());
}
