// The platform's raw system calls: the one table through which its POSIX code reaches the
// host for sockets, waits and files, so that a test can make any of them fail
// (fault_injection.h). Each entry behaves exactly like the system call it names; callers
// keep their own restart and error handling. Internal to the platform, for *_posix.cpp
// files only.
#pragma once

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/sys/raw_faults.h"

namespace zent_raw {

#define ZENT_RAW_FAULT(kind, failed)          \
    if (int error_; Failing(kind, &error_)) { \
        errno = error_;                       \
        return failed;                        \
    }

inline int Socket(int domain, int type, int protocol) {
    ZENT_RAW_FAULT(ZentRawCall::Socket, -1);
    return ::socket(domain, type, protocol);
}
inline int Bind(int fd, const sockaddr* address, socklen_t length) {
    ZENT_RAW_FAULT(ZentRawCall::Bind, -1);
    return ::bind(fd, address, length);
}
inline int Connect(int fd, const sockaddr* address, socklen_t length) {
    ZENT_RAW_FAULT(ZentRawCall::Connect, -1);
    return ::connect(fd, address, length);
}
inline int Accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
    ZENT_RAW_FAULT(ZentRawCall::Accept, -1);
    return ::accept4(fd, address, length, flags);
}
// A failed close still releases the descriptor, as the real one does on Linux, so an
// injected failure leaks nothing.
inline int Close(int fd) {
    if (int error; Failing(ZentRawCall::Close, &error)) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}
inline ssize_t Send(int fd, const void* buffer, size_t length, int flags) {
    ZENT_RAW_FAULT(ZentRawCall::Send, -1);
    return ::send(fd, buffer, length, flags);
}
inline ssize_t SendTo(int fd, const void* buffer, size_t length, int flags, const sockaddr* to,
                      socklen_t toLength) {
    ZENT_RAW_FAULT(ZentRawCall::SendTo, -1);
    return ::sendto(fd, buffer, length, flags, to, toLength);
}
inline ssize_t RecvMsg(int fd, msghdr* message, int flags) {
    ZENT_RAW_FAULT(ZentRawCall::Recv, -1);
    return ::recvmsg(fd, message, flags);
}
inline int Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    if (int outcome; Failing(ZentRawCall::Poll, &outcome)) {
        if (outcome == kZentPollTimesOut) {
            for (nfds_t i = 0; i < count; ++i) {
                fds[i].revents = 0;
            }
            return 0;
        }
        if (outcome == kZentPollAllReady) {
            for (nfds_t i = 0; i < count; ++i) {
                fds[i].revents = fds[i].events;
            }
            return static_cast<int>(count);
        }
        errno = outcome;
        return -1;
    }
    return ::poll(fds, count, timeoutMs);
}
inline int Open(const char* path, int flags, mode_t mode = 0) {
    ZENT_RAW_FAULT(ZentRawCall::Open, -1);
    return ::open(path, flags, mode);
}
inline int MkOsTemp(char* pattern, int flags) {
    ZENT_RAW_FAULT(ZentRawCall::Open, -1);
    return ::mkostemp(pattern, flags);
}
inline int InotifyInit(int flags) {
    ZENT_RAW_FAULT(ZentRawCall::Watch, -1);
    return ::inotify_init1(flags);
}
inline int InotifyAddWatch(int fd, const char* path, std::uint32_t mask) {
    ZENT_RAW_FAULT(ZentRawCall::Watch, -1);
    return ::inotify_add_watch(fd, path, mask);
}
inline ssize_t Read(int fd, void* buffer, size_t length) {
    ZENT_RAW_FAULT(ZentRawCall::Read, -1);
    return ::read(fd, buffer, length);
}
inline ssize_t Write(int fd, const void* buffer, size_t length) {
    ZENT_RAW_FAULT(ZentRawCall::Write, -1);
    return ::write(fd, buffer, length);
}
inline int Fsync(int fd) {
    ZENT_RAW_FAULT(ZentRawCall::Fsync, -1);
    return ::fsync(fd);
}
inline int Rename(const char* from, const char* to) {
    ZENT_RAW_FAULT(ZentRawCall::Rename, -1);
    return ::rename(from, to);
}
inline int Flock(int fd, int operation) {
    ZENT_RAW_FAULT(ZentRawCall::Lock, -1);
    return ::flock(fd, operation);
}

#undef ZENT_RAW_FAULT

}  // namespace zent_raw
