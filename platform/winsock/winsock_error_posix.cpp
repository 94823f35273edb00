/*
 * Keeps a WinSock error number for each thread and maps errno values to WinSock numbers. A failing
 * call ends in ZentFail, which stores the number and hands back SOCKET_ERROR, so a caller can
 * record and return in one statement. ZentFailFromErrno does the same after mapping errno. Nothing
 * here resets the number on success; a function that wants that calls WSASetLastError(0) itself.
 */
#include <cerrno>

#include "platform/winsock/winsock_internal.h"

namespace {
// One copy per thread, so a failure on one thread cannot overwrite the number another is about to
// read.
thread_local int t_lastError = 0;
}  // namespace

int WSAGetLastError() {
    return t_lastError;
}

void WSASetLastError(int error) {
    t_lastError = error;
}

// Leaves the stored number alone, so PollLocked can put the result into a posted message without
// disturbing the thread's last error.
int ZentWsaErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return 0;
        // A blocking call cancelled rather than interrupted: the platform reports both
        // as interrupted.
        case EINTR:
        case ECANCELED:
            return WSAEINTR;
        case EBADF:
            return WSAENOTSOCK;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
        // Compiled only where the two values differ, since two equal case labels are an error.
        case EAGAIN:
#endif
        case EWOULDBLOCK:
            return WSAEWOULDBLOCK;
        case EINPROGRESS:
            return WSAEINPROGRESS;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        // A send on a connection the peer has closed: the platform calls that a reset.
        case EPIPE:
        case ECONNRESET:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case ENAMETOOLONG:
            return WSAENAMETOOLONG;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        // An errno value not listed above still comes out as a failure, not as 0.
        default:
            return WSASYSCALLFAILURE;
    }
}

// Call it before anything else that may change errno, such as a clean-up close.
int ZentFailFromErrno() {
    return ZentFail(ZentWsaErrorFromErrno(errno));
}

int ZentFail(int error) {
    t_lastError = error;
    return SOCKET_ERROR;
}
