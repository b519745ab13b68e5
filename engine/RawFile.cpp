#include "RawFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

RawFile::~RawFile() { Close(); }

bool RawFile::Open(const std::string& path) {
    Close();
    m_notRegular = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_notRegular = true;
        ::close(fd);
        return false;
    }
    // Reads of a regular file never wait; the flag goes so that nothing else depends on it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    return true;
}

void RawFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int RawFile::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

uint64_t RawFile::Size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool RawFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
    if (m_fd < 0) return false;
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::filesystem::path RawFile::RealPath() const {
    if (m_fd < 0) return {};
    const std::string link = "/proc/self/fd/" + std::to_string(m_fd);
    // The kernel names a descriptor in at most one page; the room doubles while a name fills it.
    for (size_t room = 256; room <= 65536; room *= 2) {
        std::string target(room, '\0');
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < room) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
    }
    return {};
}
