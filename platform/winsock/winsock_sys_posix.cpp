/*
 * Carries out the WinSock layer's socket work with POSIX calls. Addresses, option numbers and
 * time-outs arrive in the platform's form, are copied into host structures, and results are copied
 * back the same way. Socket functions leave the cause of a failure in errno, while the host and
 * service look-ups return a WinSock number directly. Sends share SendMessage and receives share
 * ReceiveMessage, so restart and signal rules live in one place. No state is kept between calls;
 * the descriptor is all that links them.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sys/raw_calls_posix.h"
#include "platform/winsock/winsock_sys.h"

namespace zent_sys {
namespace {

// The platform's option numbers, as callers pass them.
constexpr int kSolSocket = 0xffff;
constexpr int kIpprotoTcp = 6;
constexpr int kSoReuseAddr = 0x0004;
constexpr int kSoKeepAlive = 0x0008;
constexpr int kSoDontRoute = 0x0010;
constexpr int kSoBroadcast = 0x0020;
constexpr int kSoLinger = 0x0080;
constexpr int kSoOobInline = 0x0100;
constexpr int kSoSndBuf = 0x1001;
constexpr int kSoRcvBuf = 0x1002;
constexpr int kSoSndTimeo = 0x1005;
constexpr int kSoRcvTimeo = 0x1006;
constexpr int kSoError = 0x1007;
constexpr int kSoType = 0x1008;
constexpr int kSoAcceptConn = 0x0002;
constexpr int kTcpNoDelay = 0x0001;

// Two 16-bit fields, 4 bytes in all. The host's linger has two ints, so the structure is converted
// field by field rather than passed through.
struct WinLinger {
    std::uint16_t onoff;
    std::uint16_t seconds;
};

// Returns the host option for a platform (level, option), or false when unknown.
bool TranslateOption(int level, int option, int* hostLevel, int* hostOption) {
    // Option numbers have a meaning only within their level, so the level is tested along with the
    // option.
    if (level == kIpprotoTcp && option == kTcpNoDelay) {
        *hostLevel = IPPROTO_TCP;
        *hostOption = TCP_NODELAY;
        return true;
    }
    if (level != kSolSocket) {
        return false;
    }
    *hostLevel = SOL_SOCKET;
    switch (option) {
        case kSoReuseAddr:
            *hostOption = SO_REUSEADDR;
            return true;
        case kSoKeepAlive:
            *hostOption = SO_KEEPALIVE;
            return true;
        case kSoDontRoute:
            *hostOption = SO_DONTROUTE;
            return true;
        case kSoBroadcast:
            *hostOption = SO_BROADCAST;
            return true;
        case kSoLinger:
            *hostOption = SO_LINGER;
            return true;
        case kSoOobInline:
            *hostOption = SO_OOBINLINE;
            return true;
        case kSoSndBuf:
            *hostOption = SO_SNDBUF;
            return true;
        case kSoRcvBuf:
            *hostOption = SO_RCVBUF;
            return true;
        case kSoSndTimeo:
            *hostOption = SO_SNDTIMEO;
            return true;
        case kSoRcvTimeo:
            *hostOption = SO_RCVTIMEO;
            return true;
        case kSoError:
            *hostOption = SO_ERROR;
            return true;
        case kSoType:
            *hostOption = SO_TYPE;
            return true;
        case kSoAcceptConn:
            *hostOption = SO_ACCEPTCONN;
            return true;
        // `*hostLevel` has been written by now even though the option is unknown, so the outputs
        // count only when the result is true.
        default:
            return false;
    }
}

// Copies the bytes, so the caller's address needs no particular alignment, but it must have a full
// 16 readable bytes. The family is set to AF_INET whatever the caller put there.
sockaddr_in ToHost(const void* address) {
    sockaddr_in host{};
    std::memcpy(&host, address, sizeof host);
    host.sin_family = AF_INET;
    return host;
}

// A null `address` means the caller does not want it; Accept and ReceiveMessage rely on this
// instead of testing for themselves.
void FromHost(const sockaddr_in& host, void* address) {
    if (address != nullptr) {
        std::memcpy(address, &host, sizeof host);
    }
}

// Takes a getaddrinfo or getnameinfo error, which is a number range of its own and not an errno
// value. The conditional labels are there because not every C library defines those names.
int WsaFromGai(int error) {
    switch (error) {
        case EAI_NONAME:
#ifdef EAI_NODATA
        case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
#endif
            return 11001;
        case EAI_AGAIN:
            return 11002;
        default:
            return 11003;
    }
}

// Uses the monotonic clock, so that setting the system time cannot stretch or cut short a wait in
// WaitMany.
long long NowMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

int Socket(int af, int type, int protocol) {
    // Close-on-exec is set as the socket is made, leaving no moment in which another thread could
    // start a program that inherits it.
    return zent_raw::Socket(af, type | SOCK_CLOEXEC, protocol);
}

// Never repeated after EINTR: the descriptor may already be closed and handed out again.
int Close(int fd) {
    return zent_raw::Close(fd);
}

int Bind(int fd, const void* address) {
    const sockaddr_in host = ToHost(address);
    return zent_raw::Bind(fd, reinterpret_cast<const sockaddr*>(&host), sizeof host);
}

int Listen(int fd, int backlog) {
    return ::listen(fd, backlog);
}

int Accept(int fd, void* address) {
    sockaddr_in host{};
    socklen_t length = sizeof host;
    int result;
    do {
        // Accept4 sets close-on-exec on the new descriptor in the same step, as Socket does.
        result = zent_raw::Accept4(fd, reinterpret_cast<sockaddr*>(&host), &length, SOCK_CLOEXEC);
    } while (result < 0 && errno == EINTR);
    // On failure the caller's address buffer stays as it was.
    if (result >= 0) {
        FromHost(host, address);
    }
    return result;
}

// Not restarted: after EINTR the connection attempt goes on in the background and a
// second connect would only report EALREADY.
int Connect(int fd, const void* address) {
    const sockaddr_in host = ToHost(address);
    return zent_raw::Connect(fd, reinterpret_cast<const sockaddr*>(&host), sizeof host);
}

namespace {

// One send, restarted after EINTR; `to` is null on a connected socket. A peer that has
// gone away is reported as an error, never as a signal that ends the process.
long SendMessage(int fd, const void* buffer, std::size_t length, int flags, const void* to) {
    // The address is converted once, outside the loop, because a restart sends to the same place.
    sockaddr_in host{};
    if (to != nullptr) {
        host = ToHost(to);
    }
    long result;
    do {
        // MSG_NOSIGNAL turns the SIGPIPE of a broken connection into EPIPE, which
        // ZentWsaErrorFromErrno maps to WSAECONNRESET. Only an interrupted call is repeated: a
        // short count goes back to the caller, who must send the rest.
        result = to == nullptr
                     ? zent_raw::Send(fd, buffer, length, flags | MSG_NOSIGNAL)
                     : zent_raw::SendTo(fd, buffer, length, flags | MSG_NOSIGNAL,
                                        reinterpret_cast<const sockaddr*>(&host), sizeof host);
    } while (result < 0 && errno == EINTR);
    return result;
}

// One receive through recvmsg, which tells whether the datagram was cut to the buffer;
// the sender's address goes to `from` when it is not null.
long ReceiveMessage(int fd, void* buffer, std::size_t length, int flags, void* from,
                    bool* truncated) {
    // Starts as zeros, because a receive on a connected stream may supply no sender address;
    // `from` then gets zeros rather than stack contents.
    sockaddr_in host{};
    iovec part{buffer, length};
    msghdr message{};
    message.msg_name = from != nullptr ? &host : nullptr;
    message.msg_namelen = from != nullptr ? sizeof host : 0;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    long result;
    do {
        // A 1500-byte datagram read into a 512-byte buffer gives 512 here and MSG_TRUNC in
        // msg_flags, which becomes `*truncated`. A plain result could not tell this from a
        // datagram of exactly 512 bytes.
        result = zent_raw::RecvMsg(fd, &message, flags);
    } while (result < 0 && errno == EINTR);
    *truncated = result >= 0 && (message.msg_flags & MSG_TRUNC) != 0;
    if (result >= 0) {
        FromHost(host, from);
    }
    return result;
}

// MSG_DONTWAIT affects this one call only, so the descriptor's own blocking mode does not have to
// be changed and restored around it.
int WithDontWait(int flags, bool dontWait) {
    return dontWait ? flags | MSG_DONTWAIT : flags;
}

using NameCall = int (*)(int, sockaddr*, socklen_t*);

// The local or the peer address of `fd`, by `call`.
int AddressOf(int fd, void* address, NameCall call) {
    sockaddr_in host{};
    socklen_t length = sizeof host;
    // The errno value of the failed call is passed on untouched, and `address` is not written.
    if (call(fd, reinterpret_cast<sockaddr*>(&host), &length) != 0) {
        return -1;
    }
    FromHost(host, address);
    return 0;
}

}  // namespace

long Send(int fd, const void* buffer, std::size_t length, int flags, bool dontWait) {
    return SendMessage(fd, buffer, length, WithDontWait(flags, dontWait), nullptr);
}

long Recv(int fd, void* buffer, std::size_t length, int flags, bool dontWait, bool* truncated) {
    return ReceiveMessage(fd, buffer, length, WithDontWait(flags, dontWait), nullptr, truncated);
}

long SendTo(int fd, const void* buffer, std::size_t length, int flags, bool dontWait,
            const void* to) {
    return SendMessage(fd, buffer, length, WithDontWait(flags, dontWait), to);
}

long RecvFrom(int fd, void* buffer, std::size_t length, int flags, bool dontWait, void* from,
              bool* truncated) {
    return ReceiveMessage(fd, buffer, length, WithDontWait(flags, dontWait), from, truncated);
}

int GetSockName(int fd, void* address) {
    return AddressOf(fd, address, ::getsockname);
}

int GetPeerName(int fd, void* address) {
    return AddressOf(fd, address, ::getpeername);
}

namespace {

// How an option's value is given on the platform.
enum class OptionForm { kLinger, kTimeout, kNumber };

// What FindOption works out for the two option functions: where the option lives on the host and
// how its value must be converted.
struct HostOption {
    int level = 0;
    int option = 0;
    OptionForm form = OptionForm::kNumber;
};

// The host option for a platform (level, option); false with ENOPROTOOPT when unknown, and
// with EFAULT when `length` is too short for its form (a linger takes 4 bytes, anything
// else at least 1).
bool FindOption(int level, int option, int length, HostOption* out) {
    if (!TranslateOption(level, option, &out->level, &out->option)) {
        errno = ENOPROTOOPT;
        return false;
    }
    // Numbers may repeat between levels, so an option at TCP level must not be taken for a linger
    // or a time-out that happens to share its number.
    const bool socketLevel = out->level == SOL_SOCKET;
    out->form = socketLevel && out->option == SO_LINGER ? OptionForm::kLinger
                : socketLevel && (out->option == SO_RCVTIMEO || out->option == SO_SNDTIMEO)
                    ? OptionForm::kTimeout
                    : OptionForm::kNumber;
    // Only the smallest length is checked here. Time-outs, and every non-linger read, need 4
    // bytes, which the callers check themselves.
    if (length < (out->form == OptionForm::kLinger ? static_cast<int>(sizeof(WinLinger)) : 1)) {
        errno = EFAULT;
        return false;
    }
    return true;
}

}  // namespace

int SetSockOpt(int fd, int level, int option, const void* value, int length) {
    HostOption host;
    if (!FindOption(level, option, length, &host)) {
        return -1;
    }
    if (host.form == OptionForm::kLinger) {
        WinLinger in{};
        std::memcpy(&in, value, sizeof in);
        ::linger out{in.onoff != 0 ? 1 : 0, in.seconds};
        return ::setsockopt(fd, host.level, host.option, &out, sizeof out);
    }
    if (host.form == OptionForm::kTimeout) {
        // FindOption let through any length from 1, but the copy below reads 4 bytes.
        if (length < 4) {
            errno = EFAULT;
            return -1;
        }
        std::uint32_t ms = 0;
        std::memcpy(&ms, value, sizeof ms);
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. A
        // value of 0 stays 0, which means no time limit to the host as well.
        timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        return ::setsockopt(fd, host.level, host.option, &tv, sizeof tv);
    }
    // Every other option takes a platform BOOL or int; a shorter value is read as a byte.
    int flag = 0;
    // Lets a caller pass a one-byte bool. The read is within bounds because FindOption has refused
    // lengths below 1.
    if (length >= 4) {
        std::memcpy(&flag, value, sizeof flag);
    } else {
        flag = *static_cast<const unsigned char*>(value);
    }
    return ::setsockopt(fd, host.level, host.option, &flag, sizeof flag);
}

// `*length` is the room in `value` on entry and the number of bytes written on success.
int GetSockOpt(int fd, int level, int option, void* value, int* length) {
    HostOption host;
    if (!FindOption(level, option, *length, &host)) {
        return -1;
    }
    if (host.form == OptionForm::kLinger) {
        ::linger in{};
        socklen_t inLength = sizeof in;
        if (::getsockopt(fd, host.level, host.option, &in, &inLength) != 0) {
            return -1;
        }
        // The switch is reduced to 0 or 1, and the seconds are narrowed to the platform's 16 bits.
        WinLinger out{static_cast<std::uint16_t>(in.l_onoff != 0),
                      static_cast<std::uint16_t>(in.l_linger)};
        std::memcpy(value, &out, sizeof out);
        *length = sizeof out;
        return 0;
    }
    // Everything but a linger is returned as a whole 4-byte number, so a smaller buffer fails
    // before anything is written.
    if (*length < 4) {
        errno = EFAULT;
        return -1;
    }
    std::int32_t out = 0;
    if (host.form == OptionForm::kTimeout) {
        timeval tv{};
        socklen_t tvLength = sizeof tv;
        if (::getsockopt(fd, host.level, host.option, &tv, &tvLength) != 0) {
            return -1;
        }
        // The reverse of SetSockOpt: 1 s and 500000 us give 1500. Anything below a millisecond is
        // dropped.
        out = static_cast<std::int32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    } else {
        int in = 0;
        socklen_t inLength = sizeof in;
        if (::getsockopt(fd, host.level, host.option, &in, &inLength) != 0) {
            return -1;
        }
        out = in;
    }
    std::memcpy(value, &out, sizeof out);
    *length = sizeof out;
    return 0;
}

// `how` needs no translation: 0, 1 and 2 stand for receiving, sending and both on either side.
int Shutdown(int fd, int how) {
    return ::shutdown(fd, how);
}

int SetNonBlocking(int fd, bool on) {
    // One call rather than reading and writing the file flags: every request of the engine
    // opens a socket and makes it non-blocking.
    int value = on ? 1 : 0;
    return ::ioctl(fd, FIONBIO, &value);
}

// PollLocked uses this to tell data from an end of stream: a closed stream also polls as readable,
// but has 0 bytes waiting.
int BytesReadable(int fd, std::uint32_t* count) {
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0) {
        return -1;
    }
    *count = static_cast<std::uint32_t>(available < 0 ? 0 : available);
    return 0;
}

int WaitMany(WaitEntry* entries, std::size_t count, long long timeoutMicros) {
    // A few descriptors (the usual select) are polled from the stack, more from the heap.
    constexpr std::size_t kOnStack = 8;
    // Left unset on purpose; the loop below fills the first `count` entries, and no others are
    // read.
    pollfd onStack[kOnStack];
    std::vector<pollfd> onHeap;
    pollfd* polled = onStack;
    if (count > kOnStack) {
        onHeap.resize(count);
        polled = onHeap.data();
    }
    // An entry that wants nothing is still passed on, since poll reports a bad descriptor even
    // with no events requested.
    for (std::size_t i = 0; i < count; ++i) {
        short events = 0;
        if (entries[i].wantRead)
            events |= POLLIN;
        if (entries[i].wantWrite)
            events |= POLLOUT;
        if (entries[i].wantExcept)
            events |= POLLPRI;
        polled[i] = pollfd{entries[i].fd, events, 0};
    }
    // Fixed once, so that repeated interruptions cannot lengthen the total wait. The 0 for an
    // unlimited wait is never used.
    const long long deadline = timeoutMicros < 0 ? 0 : NowMicroseconds() + timeoutMicros;
    // The first wait is the whole time; one interrupted waits what is left of it.
    long long remaining = timeoutMicros;
    int result;
    for (;;) {
        int waitMs = -1;
        // With no limit, waitMs stays -1, which poll takes as "wait for ever". Otherwise 2500 us
        // becomes (2500 + 999) / 1000 = 3 ms, and a deadline already passed becomes 0, a last look
        // without waiting.
        if (timeoutMicros >= 0) {
            // Round up, so that a wait never ends before its time is up.
            waitMs = remaining <= 0 ? 0 : static_cast<int>((remaining + 999) / 1000);
        }
        result = zent_raw::Poll(polled, count, waitMs);
        // Leaves the loop on readiness, time-out or a real error; only an interruption goes round
        // again.
        if (result >= 0 || errno != EINTR) {
            break;
        }
        if (timeoutMicros >= 0) {
            remaining = deadline - NowMicroseconds();
        }
    }
    if (result < 0) {
        return -1;
    }
    // Counted afresh, because poll also counts entries for conditions nobody asked about, while
    // this total covers only entries with a result flag set.
    int ready = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const short got = polled[i].revents;
        WaitEntry& entry = entries[i];
        entry.invalid = (got & POLLNVAL) != 0;
        // A closed or failed connection reads as readable (the read then reports it).
        entry.readable = entry.wantRead && (got & (POLLIN | POLLHUP | POLLERR)) != 0;
        // Unlike `readable`, this takes POLLOUT alone, so a hang-up by itself does not make an
        // entry writable.
        entry.writable = entry.wantWrite && (got & POLLOUT) != 0;
        // POLLERR is included because the platform's select reports a failed connection attempt in
        // its exception set.
        entry.exceptional = entry.wantExcept && (got & (POLLPRI | POLLERR)) != 0;
        if (entry.invalid || entry.readable || entry.writable || entry.exceptional) {
            ++ready;
        }
    }
    return ready;
}

bool Poll(int fd, Readiness* out) {
    // POLLRDHUP has to be requested to learn that the peer has closed its sending side. POLLHUP,
    // POLLERR and POLLNVAL are reported without being asked for.
    pollfd entry{fd, static_cast<short>(POLLIN | POLLOUT | POLLRDHUP), 0};
    int result;
    do {
        // A time-out of 0 returns at once, which matters because PollRegistrations calls this
        // while it holds the registrations lock.
        result = zent_raw::Poll(&entry, 1, 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return false;
    }
    out->readable = (entry.revents & POLLIN) != 0;
    out->writable = (entry.revents & POLLOUT) != 0;
    out->hangup = (entry.revents & (POLLHUP | POLLRDHUP)) != 0;
    // A descriptor that is not open shows up as `error` with a true result; false means that poll
    // itself failed.
    out->error = (entry.revents & (POLLERR | POLLNVAL)) != 0;
    return true;
}

// Reading SO_ERROR also clears it, so a second call normally gives 0 and the caller must keep the
// first answer. If the query itself fails, its errno is returned instead, such as EBADF for a
// closed descriptor.
int PendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

// A failed query counts as "not listening", so a bad descriptor gives false rather than an error.
bool IsListening(int fd) {
    int listening = 0;
    socklen_t length = sizeof listening;
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

// PollLocked looks for accepts and closes only when this is true. A failed query gives false here
// too.
bool IsStream(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

int HostByName(const char* name, HostEntry* out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type;
    // it does not limit what the address can be used for.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(name, nullptr, &hints, &found);
    // On this path `out` is untouched and there is no list to free.
    if (error != 0) {
        return WsaFromGai(error);
    }
    // The canonical name is given only on the first entry of the list. Everything is copied into
    // `out`, because the list is freed before returning.
    out->name = found->ai_canonname != nullptr ? found->ai_canonname : name;
    out->aliases.clear();
    out->addresses.clear();
    for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr) {
            continue;
        }
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr, 4);
        // Drops repeated addresses but keeps the resolver's order, so the first address listed
        // stays the first one a caller tries.
        bool seen = false;
        for (const auto& known : out->addresses) {
            seen = seen || known == bytes;
        }
        if (!seen) {
            out->addresses.push_back(bytes);
        }
    }
    ::freeaddrinfo(found);
    // A name that resolves but yields no IPv4 address is reported as 11004 (no data), not as 11001
    // (not found).
    return out->addresses.empty() ? 11004 : 0;
}

int HostByAddress(const std::uint8_t address[4], HostEntry* out) {
    sockaddr_in host{};
    host.sin_family = AF_INET;
    std::memcpy(&host.sin_addr, address, 4);
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise the call would succeed with the
    // address as text, and that would pass for a host name.
    const int error = ::getnameinfo(reinterpret_cast<sockaddr*>(&host), sizeof host, name,
                                    sizeof name, nullptr, 0, NI_NAMEREQD);
    if (error != 0) {
        return WsaFromGai(error);
    }
    out->name = name;
    out->aliases.clear();
    // The only address returned is the one asked about; no forward look-up is made to find others.
    out->addresses.assign(
        1, std::array<std::uint8_t, 4>{address[0], address[1], address[2], address[3]});
    return 0;
}

int ServiceByName(const char* name, const char* protocol, ServiceEntry* out) {
    servent entry{};
    servent* found = nullptr;
    // The strings of the found entry lie in this buffer, so they are copied into `out` before it
    // goes away.
    std::vector<char> scratch(4096);
    const int error =
        ::getservbyname_r(name, protocol, &entry, scratch.data(), scratch.size(), &found);
    // An unknown service can come back as error 0 with a null `found`, so both are tested. A null
    // `protocol` matches a service under any protocol.
    if (error != 0 || found == nullptr) {
        return 11001;
    }
    out->name = found->s_name != nullptr ? found->s_name : "";
    out->aliases.clear();
    for (char** alias = found->s_aliases; alias != nullptr && *alias != nullptr; ++alias) {
        out->aliases.emplace_back(*alias);
    }
    // The host already holds the port in network order, inside an int; the cast keeps its 16 bits
    // without swapping them.
    out->portNetworkOrder = static_cast<std::uint16_t>(found->s_port);
    out->protocol = found->s_proto != nullptr ? found->s_proto : "";
    return 0;
}

int HostName(std::string* out) {
    char name[256] = {};
    // One byte less than the array is offered, so the last byte stays 0 and ends the text even if
    // the system cuts a long name without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0) {
        return -1;
    }
    *out = name;
    return 0;
}

}  // namespace zent_sys
