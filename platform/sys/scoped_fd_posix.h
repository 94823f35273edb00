// A descriptor owned by one scope. Internal to the platform, for *_posix.cpp files only.
#pragma once

#include "platform/sys/raw_calls_posix.h"

namespace zent_raw {

// Closes its descriptor once, through the raw call table; close is not retried on EINTR
// since the descriptor may already have been reused.
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() {
        if (fd_ >= 0) {
            zent_raw::Close(fd_);
        }
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }
    // Closes now and says whether the close succeeded (a failed close can lose written data).
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || zent_raw::Close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace zent_raw
