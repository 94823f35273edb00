#include "platform/win32/profile_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zent_profile {
namespace {

// Closes a descriptor once; close is not retried on EINTR since the descriptor may
// already have been reused.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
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

std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

bool LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string* text) {
    text->clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kError;
    }
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::kError;
        }
        if (n == 0) {
            return ReadResult::kOk;
        }
        text->append(buf, static_cast<size_t>(n));
    }
}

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

    Fd lock(
        ::open((dir + "/." + BaseOf(path) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (lock.get() < 0 || !LockExclusive(lock.get())) {
        return false;
    }

    std::string text;
    const ReadResult read = ReadWholeFile(path, &text);
    if (read == ReadResult::kError) {
        return false;
    }
    const bool exists = read == ReadResult::kOk;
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
    Fd tmp(::mkstemp(tmpName.data()));
    if (tmp.get() < 0) {
        return false;
    }
    const bool ok = ::fchmod(tmp.get(), mode) == 0 && WriteAll(tmp.get(), text) &&
                    ::fsync(tmp.get()) == 0 && tmp.Close() &&
                    ::rename(tmpName.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpName.c_str());
    }
    return ok;
}

}  // namespace zent_profile
