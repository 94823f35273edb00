#include "platform/winsock/winsock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/winsock/datagram_mode.h"
#include "platform/winsock/winsock_internal.h"
#include "platform/winsock/winsock_sys.h"

namespace {

std::atomic<int> g_startups{0};

// The sockets made and not yet closed, in ascending order. The last WSACleanup closes them,
// as the platform does; closesocket takes only these. Changes of the start-up count to and
// from 0 happen under the same lock, so a socket made after a restart is never closed by
// the clean-up that came before it. A sorted array rather than a hash set: a caller that
// opens and closes a socket per call (a probe) then takes no block for each, and a process
// holds few sockets at once.
std::mutex g_socketsMutex;
std::vector<int>& OpenSockets() {
    // Built in static storage and never destroyed: it outlives every static destructor, and
    // making it takes no memory, so a first socket() with none left is refused like any
    // other rather than failing here.
    alignas(std::vector<int>) static unsigned char storage[sizeof(std::vector<int>)];
    static auto* sockets = new (storage) std::vector<int>;
    return *sockets;
}

// Adds the socket to the open set; false when memory ran out.
bool NoteOpened(int fd) {
    std::lock_guard lock(g_socketsMutex);
    std::vector<int>& open = OpenSockets();
    const auto at = std::lower_bound(open.begin(), open.end(), fd);
    if (at != open.end() && *at == fd) {
        return true;
    }
    try {
        open.insert(at, fd);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Takes the socket out of the open set; false when it was not there.
bool NoteClosing(int fd) {
    std::lock_guard lock(g_socketsMutex);
    std::vector<int>& open = OpenSockets();
    const auto at = std::lower_bound(open.begin(), open.end(), fd);
    if (at == open.end() || *at != fd) {
        return false;
    }
    open.erase(at);
    return true;
}

// A socket the open set could not take is closed again: closesocket and the last
// WSACleanup would not know it.
SOCKET Opened(int fd, bool datagram) {
    zent_mode::Opened(fd, datagram);
    if (!NoteOpened(fd)) {
        zent_mode::Closing(fd);
        zent_sys::Close(fd);
        ZentFail(WSAENOBUFS);
        return INVALID_SOCKET;
    }
    WSASetLastError(0);
    return static_cast<SOCKET>(fd);
}

// Sockets are file descriptors; anything that does not fit an int is no socket.
bool ToDescriptor(SOCKET s, int* fd) {
    if (s == INVALID_SOCKET || s > static_cast<SOCKET>(0x7fffffff)) {
        return false;
    }
    *fd = static_cast<int>(s);
    return true;
}

// Common entry checks: start-up done and a plausible socket.
bool Enter(SOCKET s, int* fd) {
    if (!ZentRequireStartup()) {
        return false;
    }
    if (!ToDescriptor(s, fd)) {
        ZentFail(WSAENOTSOCK);
        return false;
    }
    return true;
}

bool IsInetAddress(const sockaddr* name, int length) {
    if (name == nullptr || length < static_cast<int>(sizeof(sockaddr_in))) {
        ZentFail(WSAEFAULT);
        return false;
    }
    if (name->sa_family != AF_INET) {
        ZentFail(WSAEAFNOSUPPORT);
        return false;
    }
    return true;
}

// An optional out-address with its length: both null, or room for an IPv4 address.
bool OutAddressFits(const sockaddr* address, const int* length) {
    if (address == nullptr) {
        return true;
    }
    if (length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) {
        ZentFail(WSAEFAULT);
        return false;
    }
    return true;
}

int Succeed(int result) {
    WSASetLastError(0);
    return result;
}

// The data calls return byte counts as an int; a longer buffer is taken only in part.
std::size_t ClampLength(int length) {
    return length < 0 ? 0 : static_cast<std::size_t>(length);
}

}  // namespace

bool ZentRequireStartup() {
    if (g_startups.load(std::memory_order_acquire) > 0) {
        return true;
    }
    ZentFail(WSANOTINITIALISED);
    return false;
}

int ZentWinsockStartupCount() {
    return g_startups.load(std::memory_order_acquire);
}

int WSAStartup(WORD versionRequested, WSADATA* data) {
    if (data == nullptr) {
        return WSAEFAULT;
    }
    const BYTE major = LOBYTE(versionRequested);
    const BYTE minor = HIBYTE(versionRequested);
    const int requested = major * 256 + minor;
    const int lowest =
        LOBYTE(ZENT_WINSOCK_LOWEST_VERSION) * 256 + HIBYTE(ZENT_WINSOCK_LOWEST_VERSION);
    const int highest =
        LOBYTE(ZENT_WINSOCK_HIGHEST_VERSION) * 256 + HIBYTE(ZENT_WINSOCK_HIGHEST_VERSION);
    std::memset(data, 0, sizeof *data);
    data->wHighVersion = ZENT_WINSOCK_HIGHEST_VERSION;
    std::strcpy(data->szDescription, "WinSock over POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 32767;
    data->iMaxUdpDg = 65467;
    if (requested < lowest) {
        data->wVersion = ZENT_WINSOCK_HIGHEST_VERSION;
        return WSAVERNOTSUPPORTED;
    }
    data->wVersion = requested > highest ? ZENT_WINSOCK_HIGHEST_VERSION : versionRequested;
    std::lock_guard lock(g_socketsMutex);
    g_startups.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

int WSACleanup() {
    std::vector<int> closing;
    {
        std::lock_guard lock(g_socketsMutex);
        int count = g_startups.load(std::memory_order_acquire);
        if (count <= 0) {
            return ZentFail(WSANOTINITIALISED);
        }
        g_startups.store(count - 1, std::memory_order_release);
        if (count == 1) {
            closing.assign(OpenSockets().begin(), OpenSockets().end());
            OpenSockets().clear();
        }
    }
    for (int fd : closing) {
        ZentAsyncForget(static_cast<SOCKET>(fd));
        zent_mode::Closing(fd);
        zent_sys::Close(fd);
    }
    return Succeed(0);
}

SOCKET socket(int af, int type, int protocol) {
    if (!ZentRequireStartup()) {
        return INVALID_SOCKET;
    }
    if (af != AF_INET) {
        ZentFail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    const int fd = zent_sys::Socket(af, type, protocol);
    if (fd < 0) {
        ZentFailFromErrno();
        return INVALID_SOCKET;
    }
    return Opened(fd, type == SOCK_DGRAM);
}

int bind(SOCKET s, const sockaddr* name, int length) {
    int fd;
    if (!Enter(s, &fd) || !IsInetAddress(name, length)) {
        return SOCKET_ERROR;
    }
    return zent_sys::Bind(fd, name) == 0 ? Succeed(0) : ZentFailFromErrno();
}

int listen(SOCKET s, int backlog) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    return zent_sys::Listen(fd, backlog < 0 ? 0 : backlog) == 0 ? Succeed(0) : ZentFailFromErrno();
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
    int fd;
    if (!Enter(s, &fd) || !OutAddressFits(address, length)) {
        return INVALID_SOCKET;
    }
    const int result = zent_sys::Accept(fd, address);
    const int savedErrno = errno;
    ZentAsyncReenable(s, FD_ACCEPT);
    if (result < 0) {
        errno = savedErrno;
        ZentFailFromErrno();
        return INVALID_SOCKET;
    }
    if (length != nullptr && address != nullptr) {
        *length = sizeof(sockaddr_in);
    }
    return Opened(result, false);
}

int connect(SOCKET s, const sockaddr* name, int length) {
    int fd;
    if (!Enter(s, &fd) || !IsInetAddress(name, length)) {
        return SOCKET_ERROR;
    }
    if (zent_sys::Connect(fd, name) == 0) {
        return Succeed(0);
    }
    // A non-blocking connect under way is "would block" on the platform.
    if (errno == EINPROGRESS) {
        ZentAsyncNoteConnecting(s);
        return ZentFail(WSAEWOULDBLOCK);
    }
    return ZentFailFromErrno();
}

namespace {

// The end of every send: WSAGetLastError from errno on failure, and a send that would
// block re-arms the socket's FD_WRITE notice.
int SendResult(SOCKET s, long sent) {
    if (sent < 0) {
        const int error = ZentWsaErrorFromErrno(errno);
        if (error == WSAEWOULDBLOCK) {
            ZentAsyncReenable(s, FD_WRITE);
        }
        return ZentFail(error);
    }
    return Succeed(static_cast<int>(sent));
}

// The end of every receive: a datagram longer than the buffer is cut and reported as
// WSAEMSGSIZE, as on the platform.
int ReceiveResult(long received, bool truncated) {
    if (received < 0) {
        return ZentFailFromErrno();
    }
    return truncated ? ZentFail(WSAEMSGSIZE) : Succeed(static_cast<int>(received));
}

// Checks common to the receives; re-arms FD_READ first, as every read does.
bool EnterReceive(SOCKET s, const char* buffer, int length, int* fd) {
    if (!Enter(s, fd)) {
        return false;
    }
    ZentAsyncReenable(s, FD_READ);
    if (buffer == nullptr && length > 0) {
        ZentFail(WSAEFAULT);
        return false;
    }
    return true;
}

using AddressCall = int (*)(int fd, void* address);

// getsockname and getpeername: the address `call` finds for the socket.
int AddressOfSocket(SOCKET s, sockaddr* name, int* length, AddressCall call) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    if (name == nullptr || !OutAddressFits(name, length)) {
        return ZentFail(WSAEFAULT);
    }
    if (call(fd, name) != 0) {
        return ZentFailFromErrno();
    }
    *length = sizeof(sockaddr_in);
    return Succeed(0);
}

}  // namespace

int send(SOCKET s, const char* buffer, int length, int flags) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    if (buffer == nullptr && length > 0) {
        return ZentFail(WSAEFAULT);
    }
    return SendResult(
        s, zent_sys::Send(fd, buffer, ClampLength(length), flags, zent_mode::DontWait(fd)));
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    int fd;
    if (!EnterReceive(s, buffer, length, &fd)) {
        return SOCKET_ERROR;
    }
    bool truncated = false;
    const long received =
        zent_sys::Recv(fd, buffer, ClampLength(length), flags, zent_mode::DontWait(fd), &truncated);
    return ReceiveResult(received, truncated);
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    int fd;
    if (!Enter(s, &fd) || !IsInetAddress(to, toLength)) {
        return SOCKET_ERROR;
    }
    // The host system takes 0.0.0.0 for the local host; the platform refuses it.
    if (reinterpret_cast<const sockaddr_in*>(to)->sin_addr.s_addr == INADDR_ANY) {
        return ZentFail(WSAEADDRNOTAVAIL);
    }
    if (buffer == nullptr && length > 0) {
        return ZentFail(WSAEFAULT);
    }
    return SendResult(
        s, zent_sys::SendTo(fd, buffer, ClampLength(length), flags, zent_mode::DontWait(fd), to));
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    int fd;
    if (!EnterReceive(s, buffer, length, &fd) || !OutAddressFits(from, fromLength)) {
        return SOCKET_ERROR;
    }
    bool truncated = false;
    const long received = zent_sys::RecvFrom(fd, buffer, ClampLength(length), flags,
                                             zent_mode::DontWait(fd), from, &truncated);
    if (received >= 0 && from != nullptr) {
        *fromLength = sizeof(sockaddr_in);
    }
    return ReceiveResult(received, truncated);
}

int getsockname(SOCKET s, sockaddr* name, int* length) {
    return AddressOfSocket(s, name, length, zent_sys::GetSockName);
}

int getpeername(SOCKET s, sockaddr* name, int* length) {
    return AddressOfSocket(s, name, length, zent_sys::GetPeerName);
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    if (value == nullptr) {
        return ZentFail(WSAEFAULT);
    }
    return zent_sys::SetSockOpt(fd, level, option, value, length) == 0 ? Succeed(0)
                                                                       : ZentFailFromErrno();
}

int getsockopt(SOCKET s, int level, int option, char* value, int* length) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    if (value == nullptr || length == nullptr) {
        return ZentFail(WSAEFAULT);
    }
    if (level == SOL_SOCKET && option == SO_ERROR) {
        if (*length < 4) {
            return ZentFail(WSAEFAULT);
        }
        const std::int32_t error = ZentWsaErrorFromErrno(zent_sys::PendingError(fd));
        std::memcpy(value, &error, sizeof error);
        *length = sizeof error;
        return Succeed(0);
    }
    return zent_sys::GetSockOpt(fd, level, option, value, length) == 0 ? Succeed(0)
                                                                       : ZentFailFromErrno();
}

int shutdown(SOCKET s, int how) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    if (how < SD_RECEIVE || how > SD_BOTH) {
        return ZentFail(WSAEINVAL);
    }
    return zent_sys::Shutdown(fd, how) == 0 ? Succeed(0) : ZentFailFromErrno();
}

int ioctlsocket(SOCKET s, LONG command, ULONG* argp) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    if (argp == nullptr) {
        return ZentFail(WSAEFAULT);
    }
    if (command == FIONBIO) {
        if (*argp == 0 && ZentAsyncIsRegistered(s)) {
            return ZentFail(WSAEINVAL);
        }
        if (zent_mode::Keep(fd, *argp != 0)) {
            return Succeed(0);
        }
        return zent_sys::SetNonBlocking(fd, *argp != 0) == 0 ? Succeed(0) : ZentFailFromErrno();
    }
    if (command == FIONREAD) {
        std::uint32_t count = 0;
        if (zent_sys::BytesReadable(fd, &count) != 0) {
            return ZentFailFromErrno();
        }
        *argp = count;
        return Succeed(0);
    }
    return ZentFail(WSAEINVAL);
}

int closesocket(SOCKET s) {
    int fd;
    if (!Enter(s, &fd)) {
        return SOCKET_ERROR;
    }
    if (!NoteClosing(fd)) {
        return ZentFail(WSAENOTSOCK);
    }
    ZentAsyncForget(s);
    zent_mode::Closing(fd);
    return zent_sys::Close(fd) == 0 ? Succeed(0) : ZentFailFromErrno();
}

int ZentFdIsSet(SOCKET s, const ZentFdSet* set) {
    if (set == nullptr) {
        return FALSE;
    }
    const UINT count = set->fd_count < FD_SETSIZE ? set->fd_count : FD_SETSIZE;
    for (UINT i = 0; i < count; ++i) {
        if (set->fd_array[i] == s) {
            return TRUE;
        }
    }
    return FALSE;
}

void ZentFdSetAdd(SOCKET s, ZentFdSet* set) {
    if (set == nullptr || ZentFdIsSet(s, set) || set->fd_count >= FD_SETSIZE) {
        return;
    }
    set->fd_array[set->fd_count++] = s;
}

void ZentFdSetRemove(SOCKET s, ZentFdSet* set) {
    if (set == nullptr) {
        return;
    }
    const UINT count = set->fd_count < FD_SETSIZE ? set->fd_count : FD_SETSIZE;
    UINT kept = 0;
    for (UINT i = 0; i < count; ++i) {
        if (set->fd_array[i] != s) {
            set->fd_array[kept++] = set->fd_array[i];
        }
    }
    set->fd_count = kept;
}

namespace {

// The descriptors one select waits for: at most every socket of its three sets, kept on
// the caller's stack, since a select comes with every exchange.
struct WaitEntries {
    WaitEntries() {}  // leaves the entries unmade: EntryFor makes each one it hands out

    union {
        zent_sys::WaitEntry items[3 * FD_SETSIZE];
    };
    std::size_t count = 0;

    zent_sys::WaitEntry* begin() { return items; }
    zent_sys::WaitEntry* end() { return items + count; }
};

// The entry of descriptor `fd` among `entries`, added when missing.
zent_sys::WaitEntry& EntryFor(WaitEntries& entries, int fd) {
    for (auto& entry : entries) {
        if (entry.fd == fd) {
            return entry;
        }
    }
    zent_sys::WaitEntry* added = ::new (&entries.items[entries.count++]) zent_sys::WaitEntry{};
    added->fd = fd;
    return *added;
}

// Adds the sockets of `set` to `entries`, marking what to wait for. False (with
// WSAENOTSOCK) when one names no socket.
bool Collect(const ZentFdSet* set, bool zent_sys::WaitEntry::*want, WaitEntries& entries) {
    if (set == nullptr) {
        return true;
    }
    const UINT count = set->fd_count < FD_SETSIZE ? set->fd_count : FD_SETSIZE;
    for (UINT i = 0; i < count; ++i) {
        int fd;
        if (!ToDescriptor(set->fd_array[i], &fd)) {
            ZentFail(WSAENOTSOCK);
            return false;
        }
        EntryFor(entries, fd).*want = true;
    }
    return true;
}

// Cuts `set` down to the sockets whose `result` is true; returns how many stay.
int Keep(ZentFdSet* set, bool zent_sys::WaitEntry::*result, WaitEntries& entries) {
    if (set == nullptr) {
        return 0;
    }
    const UINT count = set->fd_count < FD_SETSIZE ? set->fd_count : FD_SETSIZE;
    UINT kept = 0;
    for (UINT i = 0; i < count; ++i) {
        if (EntryFor(entries, static_cast<int>(set->fd_array[i])).*result) {
            set->fd_array[kept++] = set->fd_array[i];
        }
    }
    set->fd_count = kept;
    return static_cast<int>(kept);
}

}  // namespace

int ZentSelect(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    if (!ZentRequireStartup()) {
        return SOCKET_ERROR;
    }
    if (timeout != nullptr && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) {
        return ZentFail(WSAEINVAL);
    }
    WaitEntries entries;
    if (!Collect(readfds, &zent_sys::WaitEntry::wantRead, entries) ||
        !Collect(writefds, &zent_sys::WaitEntry::wantWrite, entries) ||
        !Collect(exceptfds, &zent_sys::WaitEntry::wantExcept, entries)) {
        return SOCKET_ERROR;
    }
    if (entries.count == 0) {
        return ZentFail(WSAEINVAL);
    }
    const long long limit =
        timeout == nullptr ? -1
                           : static_cast<long long>(timeout->tv_sec) * 1000000 + timeout->tv_usec;
    if (zent_sys::WaitMany(entries.items, entries.count, limit) < 0) {
        return ZentFailFromErrno();
    }
    for (const auto& entry : entries) {
        if (entry.invalid) {
            return ZentFail(WSAENOTSOCK);
        }
    }
    const int ready = Keep(readfds, &zent_sys::WaitEntry::readable, entries) +
                      Keep(writefds, &zent_sys::WaitEntry::writable, entries) +
                      Keep(exceptfds, &zent_sys::WaitEntry::exceptional, entries);
    return Succeed(ready);
}
