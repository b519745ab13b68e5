// TempFileVfs: a VFS of one connection's own, over the VFS it would use otherwise, that bounds the
// room its temporary files (sort runs, temporary b-trees) take together: a write past the bound
// fails as a full disk (SQLITE_FULL), which ends the statement, told once to a handler. Every other
// file and service is the base VFS's. Registered while the object lives, which must outlive the
// connection; its files are used on the connection's thread only (it is given no sort threads).
#pragma once

#include "VfsForwarding.h"

#include <sqlite3.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

class TempFileVfs {
public:
    // Registers a VFS over `base` (null: SQLite's default); null when SQLite has no such VFS or
    // does not take it.
    static std::unique_ptr<TempFileVfs> Register(const char* base);
    ~TempFileVfs();
    TempFileVfs(const TempFileVfs&) = delete;
    TempFileVfs& operator=(const TempFileVfs&) = delete;

    // The name to open the connection with.
    const char* Name() const { return m_name.c_str(); }

    // The bytes the temporary files may hold together, and what is told the first time a write
    // would pass them (on the connection's thread, inside the statement that wrote).
    void Bound(uint64_t bytes, std::function<void()> refused);

    // For the temporary files: counts a file's growth to `end` from `size`; false (nothing
    // counted) when it would pass the bound.
    bool Grow(uint64_t size, uint64_t end);
    void Release(uint64_t bytes) { m_held -= std::min(bytes, m_held); }

private:
    TempFileVfs() = default;

    sqlite3_vfs m_vfs{};
    VfsBase m_base;  // m_vfs's pAppData
    bool m_registered = true;
    std::string m_name;
    uint64_t m_bound = UINT64_MAX;
    uint64_t m_held = 0;
    bool m_told = false;
    std::function<void()> m_refused;
};
