/*
 * ForwardToBase puts the functions below into a VFS's method table, and SQLite then calls them
 * with that outer VFS. Each one finds the base through pAppData and passes the base's result back
 * unchanged. Nothing is stored here, so several VFSs, each with its own VfsBase, can share these
 * functions.
 */
#include "VfsForwarding.h"

namespace {

sqlite3_vfs* BaseOf(sqlite3_vfs* vfs) { return VfsBaseOf(vfs).base; }

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) { return BaseOf(vfs)->xDelete(BaseOf(vfs), name, syncDir); }
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return BaseOf(vfs)->xAccess(BaseOf(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return BaseOf(vfs)->xFullPathname(BaseOf(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return BaseOf(vfs)->xDlOpen(BaseOf(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { BaseOf(vfs)->xDlError(BaseOf(vfs), size, out); }
// Returns a function pointer; the declaration must keep this shape to match the type of xDlSym.
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))() {
    return BaseOf(vfs)->xDlSym(BaseOf(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { BaseOf(vfs)->xDlClose(BaseOf(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return BaseOf(vfs)->xRandomness(BaseOf(vfs), size, out); }
int Sleep(sqlite3_vfs* vfs, int microseconds) { return BaseOf(vfs)->xSleep(BaseOf(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* now) { return BaseOf(vfs)->xCurrentTime(BaseOf(vfs), now); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) { return BaseOf(vfs)->xGetLastError(BaseOf(vfs), size, out); }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    return BaseOf(vfs)->xCurrentTimeInt64(BaseOf(vfs), now);
}

}  // namespace

void ForwardToBase(sqlite3_vfs& vfs, VfsBase& base) {
    // Version 2 adds xCurrentTimeInt64; a 3 would also promise the system call methods, which are
    // not set here.
    vfs.iVersion = 2;
    // Reads through base.base, so it must be set before this call.
    vfs.szOsFile = base.base->szOsFile;
    vfs.mxPathname = base.base->mxPathname;
    // Keeps the address, not a copy: a later change to `base` affects every forwarded call.
    vfs.pAppData = &base;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
}
