/*
 * Wraps the temporary files SQLite opens so that their sizes count against one bound per VFS,
 * while the base VFS's own file, lying behind the wrapper in the same block, does the real work.
 * Open builds that pair and installs kTempMethods; Write asks Grow for room before it writes, and
 * Truncate and Close give room back through Release. Other files get the base's methods directly
 * and bypass the functions here.
 */
#include "TempFileVfs.h"

#include <atomic>
#include <new>

namespace {

// The files SQLite makes for itself and removes when it closes them.
constexpr int kTemporaryKinds =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

// A temporary file: built by xOpen in the block of szOsFile bytes SQLite hands it, the base
// VFS's own file after it (at kRealOffset). `base` comes first, as SQLite reads it there.
struct TempFile {
    sqlite3_file base;
    TempFileVfs* owner = nullptr;
    uint64_t size = 0;  // the bytes counted for it: the end of its furthest write
};
// Rounds up to a multiple of 16 to keep the base's file aligned: a TempFile of 24 bytes puts it at
// offset 32.
constexpr size_t kRealOffset = (sizeof(TempFile) + 15) & ~size_t(15);

TempFile& TempOf(sqlite3_file* f) { return *reinterpret_cast<TempFile*>(f); }
sqlite3_file* RealOf(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset); }
const sqlite3_io_methods& Real(sqlite3_file* f) { return *RealOf(f)->pMethods; }

int Close(sqlite3_file* f) {
    TempFile& file = TempOf(f);
    // Release needs owner and size, so it runs before the destructor; the room is given back even
    // when the base's close reports an error.
    file.owner->Release(file.size);
    const int rc = Real(f).xClose(RealOf(f));
    file.~TempFile();
    return rc;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f).xRead(RealOf(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    TempFile& file = TempOf(f);
    // The furthest end counts, not the bytes written: with size 4096, writing 4096 bytes at offset
    // 8192 gives end 12288 and counts 8192, gap included. Rewriting inside the file counts
    // nothing.
    const uint64_t end = uint64_t(offset) + uint64_t(amount);
    const bool grows = end > file.size;
    if (grows && !file.owner->Grow(file.size, end)) return SQLITE_FULL;
    const int rc = Real(f).xWrite(RealOf(f), buffer, amount, offset);
    if (grows) {
        // A failed write returns what Grow just counted and leaves size alone, so m_held stays the
        // sum of the open files' sizes.
        if (rc == SQLITE_OK)
            file.size = end;
        else
            file.owner->Release(end - file.size);
    }
    return rc;
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    TempFile& file = TempOf(f);
    const int rc = Real(f).xTruncate(RealOf(f), size);
    if (rc == SQLITE_OK && uint64_t(size) < file.size) {
        file.owner->Release(file.size - uint64_t(size));
        file.size = uint64_t(size);
    }
    return rc;
}
int Sync(sqlite3_file* f, int flags) { return Real(f).xSync(RealOf(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f).xFileSize(RealOf(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f).xLock(RealOf(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f).xUnlock(RealOf(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f).xCheckReservedLock(RealOf(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f).xFileControl(RealOf(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f).xSectorSize(RealOf(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f).xDeviceCharacteristics(RealOf(f)); }
// A temporary file has no shared memory; it may be mapped when the base VFS maps files.
int ShmMap(sqlite3_file*, int, int, int, void volatile** out) {
    *out = nullptr;
    return SQLITE_IOERR_SHMMAP;
}
int ShmLock(sqlite3_file*, int, int, int) { return SQLITE_IOERR_SHMLOCK; }
void ShmBarrier(sqlite3_file*) {}
int ShmUnmap(sqlite3_file*, int) { return SQLITE_OK; }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    *out = nullptr;
    // xFetch exists from version 3 of the methods; for an older base, SQLITE_OK with a null
    // pointer makes SQLite fall back to xRead.
    return Real(f).iVersion >= 3 ? Real(f).xFetch(RealOf(f), offset, amount, out) : SQLITE_OK;
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f).iVersion >= 3 ? Real(f).xUnfetch(RealOf(f), offset, page) : SQLITE_OK;
}

sqlite3_io_methods TempMethods() {
    sqlite3_io_methods m{};
    // Version 3 is declared whatever the base offers, so the shared-memory and mapping entries
    // must all be filled.
    m.iVersion = 3;
    m.xClose = Close;
    m.xRead = Read;
    m.xWrite = Write;
    m.xTruncate = Truncate;
    m.xSync = Sync;
    m.xFileSize = FileSize;
    m.xLock = Lock;
    m.xUnlock = Unlock;
    m.xCheckReservedLock = CheckReservedLock;
    m.xFileControl = FileControl;
    m.xSectorSize = SectorSize;
    m.xDeviceCharacteristics = DeviceCharacteristics;
    m.xShmMap = ShmMap;
    m.xShmLock = ShmLock;
    m.xShmBarrier = ShmBarrier;
    m.xShmUnmap = ShmUnmap;
    m.xFetch = Fetch;
    m.xUnfetch = Unfetch;
    return m;
}
const sqlite3_io_methods kTempMethods = TempMethods();

// --- the VFS: temporary files wrapped, everything else the base VFS's, called with its object --

TempFileVfs& OwnerOf(sqlite3_vfs* vfs) { return *static_cast<TempFileVfs*>(VfsBaseOf(vfs).owner); }

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    sqlite3_vfs* base = VfsBaseOf(vfs).base;
    // SQLite passes a null name for a temporary file the VFS has to name itself, so such a file is
    // counted whatever its flags.
    if ((flags & kTemporaryKinds) == 0 && name) return base->xOpen(base, name, f, flags, outFlags);
    auto* file = new (f) TempFile{};
    sqlite3_file* real = RealOf(f);
    const int rc = base->xOpen(base, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // A base open that fails may still have set pMethods, and SQLite's VFS contract then asks
        // for xClose. SQLite sees only the wrapper, so the close has to happen here.
        if (real->pMethods) real->pMethods->xClose(real);
        file->~TempFile();
        f->pMethods = nullptr;  // SQLite calls no xClose on a file whose open failed
        return rc;
    }
    file->owner = &OwnerOf(vfs);
    file->base.pMethods = &kTempMethods;
    return SQLITE_OK;
}

std::atomic<uint64_t> g_registered{0};

}  // namespace

std::unique_ptr<TempFileVfs> TempFileVfs::Register(const char* base) {
    sqlite3_vfs* found = sqlite3_vfs_find(base);
    if (!found || found->iVersion < 2) return nullptr;
    std::unique_ptr<TempFileVfs> vfs(new TempFileVfs);
    vfs->m_base = {found, vfs.get()};
    // SQLite looks a VFS up by name, so the counter gives each object a name of its own, even when
    // several threads register at once.
    vfs->m_name = "recory-bounded-" + std::to_string(++g_registered);
    ForwardToBase(vfs->m_vfs, vfs->m_base);
    // Set after ForwardToBase so that these values stand. SQLite allocates szOsFile bytes per
    // file, which must hold the TempFile, its padding and the base's file.
    vfs->m_vfs.szOsFile = int(kRealOffset) + found->szOsFile;
    vfs->m_vfs.zName = vfs->m_name.c_str();
    vfs->m_vfs.xOpen = Open;
    if (sqlite3_vfs_register(&vfs->m_vfs, 0) != SQLITE_OK) {
        // Keeps the destructor, which runs on this return, from unregistering a VFS that SQLite
        // did not take.
        vfs->m_registered = false;
        return nullptr;
    }
    return vfs;
}

TempFileVfs::~TempFileVfs() {
    if (m_registered) sqlite3_vfs_unregister(&m_vfs);
}

void TempFileVfs::Bound(uint64_t bytes, std::function<void()> refused) {
    m_bound = bytes;
    m_refused = std::move(refused);
}

bool TempFileVfs::Grow(uint64_t size, uint64_t end) {
    const uint64_t more = end - size;
    // Subtracts because m_held + more could wrap. With a bound of 100 and 70 held, 30 more fit
    // exactly (70 > 70 is false) and 40 do not (70 > 60).
    if (more > m_bound || m_held > m_bound - more) {
        if (!m_told && m_refused) {
            m_told = true;
            m_refused();
        }
        return false;
    }
    m_held += more;
    return true;
}
