#include "RawFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

RawFile::~RawFile() { Close(); }

bool RawFile::Open(const std::string& path) {
    return Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

bool RawFile::Adopt(int fd) {
    Close();
    m_notRegular = false;
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_notRegular = true;
        ::close(fd);
        return false;
    }
    // Reads of a regular file never wait; the flag goes so that nothing else depends on it (of
    // the flags F_SETFL changes, it is the only one set).
    ::fcntl(fd, F_SETFL, 0);
    m_fd = fd;
    m_size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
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

uint64_t RawFile::Size() const { return m_fd >= 0 ? m_size : 0; }

std::vector<FileStretch> RawFile::DataStretches() const {
    const uint64_t size = Size();
    if (m_fd < 0 || size == 0) return {};
    const std::vector<FileStretch> whole{{0, size}};
    std::vector<FileStretch> stretches;
    uint64_t at = 0;
    while (at < size) {
        // The file position these move is used by nothing: every read gives its offset.
        const off_t data = ::lseek(m_fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0) return errno == ENXIO ? stretches : whole;  // ENXIO: no data past `at`
        const off_t hole = ::lseek(m_fd, data, SEEK_HOLE);
        if (hole <= data) return whole;
        const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(hole), size);
        if (static_cast<uint64_t>(data) < end) stretches.push_back({static_cast<uint64_t>(data), end});
        at = static_cast<uint64_t>(hole);
    }
    return stretches;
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
