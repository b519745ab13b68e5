#include "BackupFileVfs.h"

#include "BackupFileAccess.h"
#include "RawFile.h"
#include "VfsForwarding.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace {

constexpr const char* kName = "recory-backup-file";

// SQLite hands xOpen a zeroed block of szOsFile bytes: this object is built in it by xOpen and
// ended by xClose. `base` comes first, as SQLite reads it there. The file is immutable, so its
// size is taken once.
struct BackupDbFile {
    sqlite3_file base;
    RawFile file;
    uint64_t size = 0;
};

BackupDbFile& FileOf(sqlite3_file* f) { return *reinterpret_cast<BackupDbFile*>(f); }

sqlite3_vfs* DefaultVfs() {
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

// --- the main database file: read-only, immutable, no locks ----------------------------------

int Close(sqlite3_file* f) {
    FileOf(f).~BackupDbFile();
    return SQLITE_OK;
}

int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const BackupDbFile& file = FileOf(f);
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t size = file.size;
    const uint64_t start = static_cast<uint64_t>(offset);
    const size_t present =
        start >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(uint64_t(amount), size - start));
    if (present > 0 && !file.file.ReadAt(start, std::span<uint8_t>(out, present))) return SQLITE_IOERR_READ;
    if (present == size_t(amount)) return SQLITE_OK;
    // SQLite's contract for a read past the end: the rest zeroed, and told so.
    std::memset(out + present, 0, size_t(amount) - present);
    return SQLITE_IOERR_SHORT_READ;
}

int Write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int Truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int Sync(sqlite3_file*, int) { return SQLITE_OK; }

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    *size = static_cast<sqlite3_int64>(FileOf(f).size);
    return SQLITE_OK;
}

int Lock(sqlite3_file*, int) { return SQLITE_OK; }
int CheckReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int SectorSize(sqlite3_file*) { return 512; }
int DeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

// Version 1: no shared memory, which an immutable file never asks for.
sqlite3_io_methods ReadOnlyMethods() {
    sqlite3_io_methods m{};
    m.iVersion = 1;
    m.xClose = Close;
    m.xRead = Read;
    m.xWrite = Write;
    m.xTruncate = Truncate;
    m.xSync = Sync;
    m.xFileSize = FileSize;
    m.xLock = Lock;
    m.xUnlock = Lock;
    m.xCheckReservedLock = CheckReservedLock;
    m.xFileControl = FileControl;
    m.xSectorSize = SectorSize;
    m.xDeviceCharacteristics = DeviceCharacteristics;
    return m;
}

const sqlite3_io_methods kReadOnlyMethods = ReadOnlyMethods();

// --- the VFS --------------------------------------------------------------------------------

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || !name)
        return DefaultVfs()->xOpen(DefaultVfs(), name, f, flags, outFlags);
    f->pMethods = nullptr;  // SQLite calls no xClose on a file whose open failed
    if (flags & (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return SQLITE_CANTOPEN;
    const char* folder = sqlite3_uri_parameter(name, "folder");
    if (!folder || !*folder) return SQLITE_CANTOPEN;
    auto* file = new (f) BackupDbFile{};
    if (OpenBackupFile(file->file, name, folder)) {
        file->~BackupDbFile();
        return SQLITE_CANTOPEN;
    }
    file->size = file->file.Size();
    file->base.pMethods = &kReadOnlyMethods;
    if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

// The name as given: the default VFS would resolve its links here, and open the result later.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const size_t length = std::strlen(name);
    if (size <= 0 || length >= size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

const char* Register() {
    static VfsBase base{DefaultVfs()};
    if (!base.base || base.base->iVersion < 2) return nullptr;
    static sqlite3_vfs vfs{};
    // Everything but opening the database and naming it is the default VFS's.
    ForwardToBase(vfs, base);
    vfs.szOsFile = std::max(base.base->szOsFile, int(sizeof(BackupDbFile)));
    vfs.zName = kName;
    vfs.xOpen = Open;
    vfs.xFullPathname = FullPathname;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kName : nullptr;
}

}  // namespace

const char* BackupFileVfsName() {
    static const char* const name = Register();
    return name;
}

const RawFile* OpenedBackupFile(sqlite3_file* file) {
    return file && file->pMethods == &kReadOnlyMethods ? &FileOf(file).file : nullptr;
}
