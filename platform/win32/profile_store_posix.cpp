#include "platform/win32/profile_store.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/raw_calls_posix.h"
#include "platform/sys/scoped_fd_posix.h"
#include "platform/win32/file_signature.h"
#include "platform/win32/profile.h"

namespace zent_profile {
namespace {

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = zent_raw::Write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string DirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Permission bits are checked as well as access(): a process with full privileges may
// write anywhere, but a file or directory marked read-only must still stay untouched.
bool Writable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// How long a writer waits for another writer of the same directory before it gives up.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kLockPoll = std::chrono::milliseconds(1);

// Takes the exclusive lock on `fd`, waiting at most kLockWait for its holder.
bool LockExclusive(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (zent_raw::Flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR && errno != EWOULDBLOCK) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    return true;
}

}  // namespace

bool UpdateFile(const std::string& requested,
                const std::function<bool(std::string& text, bool exists, bool* write)>& edit) {
    // Replace the file a symbolic link points to, not the link.
    std::string path = requested;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char real[PATH_MAX];
        if (!::realpath(path.c_str(), real)) {
            return false;
        }
        path = real;
    }
    const std::string dir = DirOf(path);
    if (!Writable(dir)) {
        return false;
    }

    // The lock is on the directory itself: it outlives the file being replaced by the
    // rename, and it leaves nothing beside the console's files. Writers of other files in
    // the same directory wait for each other too, which costs little.
    zent_raw::ScopedFd lock(zent_raw::Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.get() < 0 || !LockExclusive(lock.get())) {
        return false;
    }

    // A FIFO or a device in the file's place is refused without waiting for it, and so is
    // a file too large to be a profile.
    std::string text;
    const zent_files::BoundedRead read =
        zent_files::ReadBoundedFile(path, ZENT_PROFILE_FILE_MAX_BYTES, &text);
    if (read != zent_files::BoundedRead::kOk && read != zent_files::BoundedRead::kMissing) {
        return false;
    }
    const bool exists = read == zent_files::BoundedRead::kOk;
    mode_t mode = 0644;
    if (exists) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !Writable(path)) {
            return false;
        }
        mode = st.st_mode & 07777;
    }

    bool write = false;
    if (!edit(text, exists, &write)) {
        return false;
    }
    if (!write) {
        return true;
    }

    std::string tmpName = path + ".XXXXXX";
    // Close-on-exec: a child started meanwhile must not hold the half-written file.
    zent_raw::ScopedFd tmp(zent_raw::MkOsTemp(tmpName.data(), O_CLOEXEC));
    if (tmp.get() < 0) {
        return false;
    }
    const bool ok = ::fchmod(tmp.get(), mode) == 0 && WriteAll(tmp.get(), text) &&
                    zent_raw::Fsync(tmp.get()) == 0 && tmp.Close() &&
                    zent_raw::Rename(tmpName.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpName.c_str());
    }
    return ok;
}

}  // namespace zent_profile
