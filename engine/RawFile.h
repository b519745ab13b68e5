// RawFile: a read-only regular file read with positioned reads (no shared file position): the
// raw page reads of the carver and every whole-file read of a backup's files. Opening never
// blocks and takes regular files only: a named pipe would hold the open for ever and a device
// never end, and the kind is checked on the open descriptor, so a swap between a look at the
// path and the open changes nothing. Owns its descriptor and closes it on destruction. One
// thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Bytes [begin, end) of a file.
struct FileStretch {
    uint64_t begin = 0;
    uint64_t end = 0;
};

class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Opens the path read-only (closing a file opened before); false when it cannot be opened
    // or is no regular file (NotRegular() then tells which).
    bool Open(const std::string& path);
    // The same for a descriptor opened read-only and without blocking elsewhere (a file of a
    // backup folder, opened beneath it): the file takes it over, or closes it when it is no
    // regular file. False for -1.
    bool Adopt(int fd);
    void Close();
    // Hands the open descriptor over to the caller, who closes it then; -1 when none is open.
    int Release();
    // The open descriptor, still this object's; -1 when none is open.
    int Descriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // The last Open found something other than a regular file there (a pipe, device, folder).
    bool NotRegular() const { return m_notRegular; }
    // Size in bytes as the open found it (asked once per open: a page read asks it at every
    // page); 0 when closed or unknown. A read past the end of a file cut since fails.
    uint64_t Size() const;
    // The stretches of the file that hold data, in order, as SEEK_DATA and SEEK_HOLE find them:
    // a sparse file's holes (which read as zeros) are left out. The whole file as one stretch
    // where the file system cannot tell; none when closed or empty.
    std::vector<FileStretch> DataStretches() const;
    // Fills `out` from byte `offset`; true only when every byte was read.
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    bool m_notRegular = false;
};
