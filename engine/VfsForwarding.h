// VfsForwarding: the services of a VFS of our own that are another VFS's (its base): deleting
// and looking for files, full path names, libraries, randomness, sleep, the time and the last
// error, each handed to the base with the base's own object (it keeps its state there). The
// VFS's pAppData points to its VfsBase, which the VFS's owner keeps as long as the VFS is
// registered. Filled once, before the VFS is registered; any thread.
#pragma once

#include <sqlite3.h>

struct VfsBase {
    sqlite3_vfs* base = nullptr;
    void* owner = nullptr;  // the VFS's own object, for its xOpen
};

// The VfsBase of a VFS that ForwardToBase filled.
inline VfsBase& VfsBaseOf(sqlite3_vfs* vfs) { return *static_cast<VfsBase*>(vfs->pAppData); }

// Fills `vfs` as a version 2 VFS of the base's file size and path length whose every service
// but xOpen is the base's (which must be of version 2 at least); its name and xOpen are the
// caller's to set.
void ForwardToBase(sqlite3_vfs& vfs, VfsBase& base);
