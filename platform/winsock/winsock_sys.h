// Internal to platform/winsock: the raw system calls behind the WinSock functions, with
// neutral types so that this header can sit beside winsock.h. Addresses are the 16-byte
// IPv4 socket address, which has the same layout on both sides. Every function returns -1
// with errno set on failure (the name look-ups return a WinSock number instead), and
// restarts itself after EINTR where that is safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zent_sys {

int Socket(int af, int type, int protocol);
int Close(int fd);
int Bind(int fd, const void* address);
int Listen(int fd, int backlog);
int Accept(int fd, void* address);  // address may be null
int Connect(int fd, const void* address);
// With `dontWait` the sends and receives fail with EAGAIN rather than wait, whatever the
// descriptor's own mode. Recv and RecvFrom set *truncated when a datagram was longer than
// the buffer.
long Send(int fd, const void* buffer, std::size_t length, int flags, bool dontWait);
long Recv(int fd, void* buffer, std::size_t length, int flags, bool dontWait, bool* truncated);
long SendTo(int fd, const void* buffer, std::size_t length, int flags, bool dontWait,
            const void* to);
long RecvFrom(int fd, void* buffer, std::size_t length, int flags, bool dontWait, void* from,
              bool* truncated);
int GetSockName(int fd, void* address);
int GetPeerName(int fd, void* address);
// Level and option are the platform's numbers (SOL_SOCKET = 0xffff, ...); unknown ones
// fail with ENOPROTOOPT. Values are in the platform's form (DWORD time-outs, USHORT
// linger fields) and converted here.
int SetSockOpt(int fd, int level, int option, const void* value, int length);
int GetSockOpt(int fd, int level, int option, void* value, int* length);
int Shutdown(int fd, int how);
int SetNonBlocking(int fd, bool on);
int BytesReadable(int fd, std::uint32_t* count);

// Waits for several descriptors at once (poll), with no limit on descriptor numbers.
// `want*` say what to wait for; the `*` results what happened. An interrupted wait is
// resumed for the time left. timeoutMicros < 0 = no limit. Returns the number of entries
// with any result, 0 on time-out, or -1 with errno; an entry that names no open
// descriptor sets `invalid`.
struct WaitEntry {
    int fd = -1;
    bool wantRead = false;
    bool wantWrite = false;
    bool wantExcept = false;
    bool readable = false;
    bool writable = false;
    bool exceptional = false;
    bool invalid = false;
};
int WaitMany(WaitEntry* entries, std::size_t count, long long timeoutMicros);

// Readiness of one descriptor without waiting.
struct Readiness {
    bool readable = false;
    bool writable = false;
    bool hangup = false;  // peer closed or connection failed
    bool error = false;
};
bool Poll(int fd, Readiness* out);
int PendingError(int fd);  // SO_ERROR, as an errno value
bool IsListening(int fd);
bool IsStream(int fd);

// Name look-ups; 0 or a WinSock error number (11001 not found, 11002 try again, 11003 no
// recovery, 11004 no data).
struct HostEntry {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::array<std::uint8_t, 4>> addresses;
};
int HostByName(const char* name, HostEntry* out);
int HostByAddress(const std::uint8_t address[4], HostEntry* out);
struct ServiceEntry {
    std::string name;
    std::vector<std::string> aliases;
    std::uint16_t portNetworkOrder = 0;
    std::string protocol;
};
int ServiceByName(const char* name, const char* protocol, ServiceEntry* out);
int HostName(std::string* out);

}  // namespace zent_sys
