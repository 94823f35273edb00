#include "platform/win32/file_watch_posix.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/sys/raw_calls_posix.h"

namespace zent_files {
namespace {

constexpr std::uint32_t kNoticed =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;

// A process out of watch instances (they are limited per user) looks again this often,
// and meanwhile its readers look at their files every time.
constexpr std::int64_t kReopenAfterMs = 1000;

// How long a quiet watch is trusted before the reader looks at the file itself again
// (see Unchanged).
constexpr std::int64_t kTrustMarkMs = 100;

// One read takes many notices; a queue still not empty after this many reads is treated
// as a change of everything rather than read on.
constexpr int kMaxReadsPerTake = 16;

std::atomic<std::uint64_t> g_forks{0};
std::atomic<std::uint64_t> g_looks{0};

void CountFork() {
    g_forks.fetch_add(1, std::memory_order_relaxed);
}

std::int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool FileWatch::Open() {
    // A function-local static rather than std::call_once: this runs at every look at the
    // queue, and call_once goes through thread-local storage each time.
    [[maybe_unused]] static const bool registered =
        pthread_atfork(nullptr, nullptr, CountFork) == 0;
    const std::uint64_t forks = g_forks.load(std::memory_order_relaxed);
    if (forks != forkSeen_) {
        forkSeen_ = forks;
        Reset();
    }
    if (fd_ >= 0) {
        return true;
    }
    const std::int64_t now = MonotonicMs();
    if (lastOpenFailureMs_ >= 0 && now - lastOpenFailureMs_ < kReopenAfterMs) {
        return false;
    }
    fd_ = zent_raw::InotifyInit(IN_NONBLOCK | IN_CLOEXEC);
    lastOpenFailureMs_ = fd_ < 0 ? now : -1;
    return fd_ >= 0;
}

// Closing a queue inherited through fork only drops the child's hold on it.
void FileWatch::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    watches_.clear();
}

void FileWatch::ChangeAll() {
    for (auto& [watch, watched] : watches_) {
        watched.change = ++sequence_;
    }
}

std::uint64_t FileWatch::Looks() {
    return g_looks.load(std::memory_order_relaxed);
}

void FileWatch::TakeNotices() {
    g_looks.fetch_add(1, std::memory_order_relaxed);
    if (!Open()) {
        return;
    }
    alignas(inotify_event) char buffer[4096];
    for (int reads = 0; reads < kMaxReadsPerTake; ++reads) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                Reset();  // every mark now tells of a change
            }
            return;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                ChangeAll();
                continue;
            }
            const auto it = watches_.find(event.wd);
            if (it == watches_.end()) {
                continue;
            }
            it->second.change = ++sequence_;
            if (event.mask & IN_IGNORED) {
                watches_.erase(it);  // the kernel ended it: the file is gone
            }
        }
    }
    ChangeAll();
}

WatchMark FileWatch::Join(const std::string& path) {
    WatchMark mark;
    if (path.empty() || !Open()) {
        return mark;
    }
    const int watch = zent_raw::InotifyAddWatch(fd_, path.c_str(), kNoticed);
    if (watch < 0) {
        return mark;
    }
    Watched& watched = watches_[watch];
    if (watched.readers == 0) {
        watched.serial = ++sequence_;
        watched.change = watched.serial;
    }
    ++watched.readers;
    mark.watch = watch;
    mark.serial = watched.serial;
    mark.change = watched.change;
    mark.takenMs = MonotonicMs();
    return mark;
}

void FileWatch::Leave(const WatchMark& mark) {
    const auto it = watches_.find(mark.watch);
    if (mark.watch < 0 || it == watches_.end() || it->second.serial != mark.serial) {
        return;
    }
    if (--it->second.readers == 0) {
        inotify_rm_watch(fd_, mark.watch);
        watches_.erase(it);
    }
}

bool FileWatch::Unchanged(const WatchMark& mark) const {
    const auto it = watches_.find(mark.watch);
    return mark.watch >= 0 && it != watches_.end() && it->second.serial == mark.serial &&
           it->second.change == mark.change && MonotonicMs() - mark.takenMs < kTrustMarkMs;
}

}  // namespace zent_files
