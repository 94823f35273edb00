/*
 * Wraps SQLite's default VFS so that reads, locks, deletes and opens reach the real file system
 * while writes fail with SQLITE_FULL. The constructor registers the wrapper as the default, so
 * connections that name no VFS go through it. Open then pairs each file with a real one, and the
 * I/O methods unwrap that pair before forwarding. The count of refused writes is shared by the
 * whole process and starts again at zero with each FullDiskVfs.
 */
#include "tests/tools/zentctl/full_disk_vfs.h"

#include <atomic>

namespace zentctl_test {

namespace {

// At namespace scope because Write receives only a file pointer, and atomic because SQLite may
// write from several threads.
std::atomic<int> refusedWrites{0};

// A file of the real file system, followed in the same allocation by the real file.
struct FullDiskFile {
    // Must stay the first member: SQLite sees only this part, and the casts between sqlite3_file
    // and FullDiskFile rely on both having the same address.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<FullDiskFile*>(file)->real;
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
// Nothing reaches the real file, so its content and size stay as they were, for journals as well
// as databases.
int Write(sqlite3_file*, const void*, int, sqlite3_int64) {
    ++refusedWrites;
    return SQLITE_FULL;
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// Version 1 methods: no shared memory, so SQLite keeps to a rollback journal.
const sqlite3_io_methods kMethods = {
    1,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    nullptr,  // xShmMap
    nullptr,  // xShmLock
    nullptr,  // xShmBarrier
    nullptr,  // xShmUnmap
    nullptr,  // xFetch
    nullptr,  // xUnfetch
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* wrapper = reinterpret_cast<FullDiskFile*>(file);
    // The real file starts right behind the wrapper, in the extra room szOsFile asks for. With
    // 8-byte pointers the wrapper takes 16 bytes, so a real size of 120 makes SQLite allocate 136.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    const int rc = real->xOpen(real, name, wrapper->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so this mirrors what
    // the real open left: null means there is nothing to close.
    wrapper->base.pMethods = wrapper->real->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

sqlite3_vfs* RealOf(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return RealOf(vfs)->xDelete(RealOf(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return RealOf(vfs)->xAccess(RealOf(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return RealOf(vfs)->xFullPathname(RealOf(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return RealOf(vfs)->xDlOpen(RealOf(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    RealOf(vfs)->xDlError(RealOf(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    return RealOf(vfs)->xDlSym(RealOf(vfs), library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) {
    RealOf(vfs)->xDlClose(RealOf(vfs), library);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return RealOf(vfs)->xRandomness(RealOf(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    return RealOf(vfs)->xSleep(RealOf(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* now) {
    return RealOf(vfs)->xCurrentTime(RealOf(vfs), now);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return RealOf(vfs)->xGetLastError(RealOf(vfs), size, out);
}

}  // namespace

// Looked up before registering, as afterwards the default would be this wrapper itself.
FullDiskVfs::FullDiskVfs() : real_(sqlite3_vfs_find(nullptr)) {
    refusedWrites = 0;
    vfs_.iVersion = 1;
    vfs_.szOsFile = static_cast<int>(sizeof(FullDiskFile)) + real_->szOsFile;
    vfs_.mxPathname = real_->mxPathname;
    vfs_.zName = "zent-full-disk";
    // The callbacks are plain functions, and this is how they find the real VFS.
    vfs_.pAppData = real_;
    vfs_.xOpen = Open;
    vfs_.xDelete = Delete;
    vfs_.xAccess = Access;
    vfs_.xFullPathname = FullPathname;
    vfs_.xDlOpen = DlOpen;
    vfs_.xDlError = DlError;
    vfs_.xDlSym = DlSym;
    vfs_.xDlClose = DlClose;
    vfs_.xRandomness = Randomness;
    vfs_.xSleep = Sleep;
    vfs_.xCurrentTime = CurrentTime;
    vfs_.xGetLastError = GetLastError;
    // SQLite keeps this pointer rather than a copy, so vfs_ must stay in place until it is
    // unregistered.
    sqlite3_vfs_register(&vfs_, 1);
}

// Connections opened through this VFS must be closed first, since they still point to vfs_.
FullDiskVfs::~FullDiskVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);  // the default again, as it was
}

int FullDiskVfs::RefusedWrites() const {
    return refusedWrites;
}

}  // namespace zentctl_test
