// A full disk for SQLite, in this process: while a FullDiskVfs lives it is SQLite's default
// file system, which opens and creates files as the real one does but answers every write
// with SQLITE_FULL, as a disk without free space does. SQLite writes through its own file
// system layer, not through the platform's raw calls, so the platform's fault injection
// cannot reach it.
#pragma once

#include <sqlite3.h>

namespace zentctl_test {

class FullDiskVfs {
  public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    // Writes refused since this one was made.
    int RefusedWrites() const;

  private:
    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;
};

}  // namespace zentctl_test
