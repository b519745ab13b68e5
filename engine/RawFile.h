// RawFile: a read-only file read with positioned reads (no shared file position), used for the
// raw page reads of the carver. Owns its descriptor and closes it on destruction. One thread at
// a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Opens the path read-only (closing a file opened before); false when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Size in bytes; 0 when closed or unknown.
    uint64_t Size() const;
    // Fills `out` from byte `offset`; true only when every byte was read.
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) const;

private:
    int m_fd = -1;
};
