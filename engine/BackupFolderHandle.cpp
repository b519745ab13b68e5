#include "BackupFolderHandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace {

#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
constexpr bool kBuiltWithOpenat2 = true;
#else
constexpr bool kBuiltWithOpenat2 = false;
#endif

// Set once openat2 answered that the kernel has no such call: every later walk goes part by part.
std::atomic<bool> g_kernelLacksOpenat2{false};

// A walk that a rename elsewhere made the kernel unsure of is tried again this often before the
// part-by-part walk takes it.
constexpr int kKernelAttempts = 4;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

FolderEntryKind KindOf(unsigned char type) {
    switch (type) {
    case DT_REG: return FolderEntryKind::kFile;
    case DT_DIR: return FolderEntryKind::kFolder;
    case DT_LNK: return FolderEntryKind::kLink;
    case DT_UNKNOWN: return FolderEntryKind::kUnknown;
    default: return FolderEntryKind::kOther;
    }
}

// Whether the location is absolute or a part of it is "..": neither walk takes one (the engine
// writes none).
bool ClimbsOut(std::string_view location) {
    if (location.starts_with('/')) return true;
    size_t start = 0;
    while (start <= location.size()) {
        const size_t slash = location.find('/', start);
        const size_t end = slash == std::string_view::npos ? location.size() : slash;
        if (location.substr(start, end - start) == "..") return true;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

// The walk one part at a time: each folder on the way opened beneath the last with O_NOFOLLOW,
// the last part too. A part that fails because it is a link fails with ELOOP, as openat2 does; an
// empty part (a doubled or closing "/") stays where it is, as it does there.
int OpenPartByPart(int root, std::string_view location, int flags) {
    UniqueFd reached;  // the folder walked into last; the root itself is not ours to close
    int at = root;
    size_t start = 0;
    for (;;) {
        const size_t slash = location.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string_view piece = location.substr(start, last ? std::string_view::npos : slash - start);
        const std::string part(piece.empty() ? std::string_view(".") : piece);
        const int fd =
            ::openat(at, part.c_str(), last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            struct stat st {};
            const bool link = (error == ENOTDIR || error == ELOOP) &&
                              ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            errno = link ? ELOOP : error;
            return -1;
        }
        if (last) return fd;
        reached.Reset(fd);
        at = fd;
        start = slash + 1;
    }
}

// openat2 beneath the root, through no link; -1 with errno ENOSYS where the kernel (or the
// program's build) lacks it, also when a filter of system calls refuses it.
int OpenByKernel(int root, const std::string& location, int flags) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    for (int attempt = 0; attempt < kKernelAttempts; ++attempt) {
        const long fd = ::syscall(SYS_openat2, root, location.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == ENOSYS) g_kernelLacksOpenat2.store(true, std::memory_order_relaxed);
        if (errno == EPERM) errno = ENOSYS;  // a filter's answer; the part-by-part walk tells the truth
        if (errno != EAGAIN && errno != EINTR) return -1;
    }
#else
    (void)root, (void)location, (void)flags;
#endif
    errno = ENOSYS;
    return -1;
}

}  // namespace

std::optional<std::string> LocationBelow(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const std::filesystem::path normalFile = file.lexically_normal();
    std::filesystem::path normalFolder = folder.lexically_normal();
    if (!normalFolder.has_filename() && normalFolder.has_parent_path())
        normalFolder = normalFolder.parent_path();  // "a/b/" -> "a/b"
    if (normalFile.empty() || normalFolder.empty()) return std::nullopt;
    auto f = normalFile.begin();
    for (auto d = normalFolder.begin(); d != normalFolder.end(); ++d, ++f)
        if (f == normalFile.end() || *f != *d) return std::nullopt;
    std::string location;
    for (; f != normalFile.end(); ++f) {
        if (f->empty()) continue;  // a closing "/"
        if (*f == "..") return std::nullopt;
        if (!location.empty()) location.push_back('/');
        location += f->native();
    }
    return location;
}

int64_t ChangedAt(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
}

BackupFolderHandle::BackupFolderHandle(std::filesystem::path folder, Walk walk)
    : m_folder(std::move(folder)), m_walk(walk) {
    if (m_folder.empty()) return;
    m_fd.Reset(::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (m_fd.Valid() && ::fstat(m_fd.Get(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
}

bool BackupFolderHandle::HeldAt(const std::filesystem::path& folder) const {
    struct stat st {};
    return m_fd.Valid() && !folder.empty() && ::stat(folder.c_str(), &st) == 0 && st.st_dev == m_device &&
           st.st_ino == m_inode;
}

UniqueFd BackupFolderHandle::Open(std::string_view location, int flags) const {
    if (!m_fd.Valid()) {
        errno = ENOENT;
        return UniqueFd();
    }
    if (ClimbsOut(location)) {
        errno = EXDEV;
        return UniqueFd();
    }
    const std::string path = location.empty() ? std::string(".") : std::string(location);
    flags |= O_CLOEXEC;
    if (kBuiltWithOpenat2 && m_walk == Walk::kKernel && !g_kernelLacksOpenat2.load(std::memory_order_relaxed)) {
        const int fd = OpenByKernel(m_fd.Get(), path, flags);
        if (fd >= 0 || errno != ENOSYS) return UniqueFd(fd);
    }
    return UniqueFd(OpenPartByPart(m_fd.Get(), path, flags));
}

std::optional<struct stat> BackupFolderHandle::Look(std::string_view location) const {
    const UniqueFd fd = Open(location, O_PATH | O_NOFOLLOW);
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) return std::nullopt;
    return st;
}

std::optional<struct stat> BackupFolderHandle::List(std::string_view location, const EntryFn& each) const {
    UniqueFd fd = Open(location, O_RDONLY | O_DIRECTORY);
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) return std::nullopt;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd.Get()));
    if (!dir) return std::nullopt;
    fd.Release();  // the listing owns it now
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!each(name, KindOf(entry->d_type))) break;
    }
    return st;
}
