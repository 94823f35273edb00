// WinSock: start-up and clean-up, the error numbers, and the BSD socket calls with
// Windows types and Windows error reporting (WSAGetLastError), for IPv4.
//
// Include this header instead of the POSIX socket headers, never beside them in one
// source file: it declares the Windows forms of the same names (sockaddr_in, hostent,
// htons, socket, fd_set, ...). timeval is the C library's. The C library declares its own
// fd_set, FD_* macros and select in every C++ source, so this header renames fd_set and
// select to its own by macros and replaces the FD_* macros.
//
// Widths: a Windows `u_long` is 32 bits, the C library's is 64, so 32-bit values use
// ULONG here. Socket calls other than the pure conversions (htons, inet_addr, ...) and
// gethostname need a successful WSAStartup, else they fail with WSANOTINITIALISED.
// Calls interrupted by a signal are restarted where that is safe (everything but
// connect, which reports WSAEINTR, and closesocket, which is never repeated).
#pragma once

#include "platform/win32/windef.h"

#ifndef _WIN32
// On Windows <winsock2.h> (through windef.h) declares all of this; the extras below
// (the start-up count, the hosts file of the prefix, the socket sets) are Linux-only.

#include <sys/select.h>

using SOCKET = UINT_PTR;
#define INVALID_SOCKET (static_cast<SOCKET>(~0))
#define SOCKET_ERROR (-1)

// ---- Error numbers (WSAGetLastError) ----
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSASYSCALLFAILURE 10107
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// ---- Start-up ----
#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;      // granted version: low byte major, high byte minor
    WORD wHighVersion;  // highest version this layer supports
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// The versions this layer grants: 1.0 up to 2.2.
#define ZENT_WINSOCK_LOWEST_VERSION MAKEWORD(1, 0)
#define ZENT_WINSOCK_HIGHEST_VERSION MAKEWORD(2, 2)

// Starts the layer for the caller. `versionRequested` holds the major version in its low
// byte and the minor version in its high byte. A request below 1.0 is refused with
// WSAVERNOTSUPPORTED and nothing is counted; any other request succeeds, grants the lower
// of the requested version and 2.2 (in data->wVersion; the caller checks it) and adds one
// to the process-wide start-up count. Returns 0 or the error number (WSAEFAULT for a null
// `data`); it does not set WSAGetLastError.
int WSAStartup(WORD versionRequested, WSADATA* data);

// Takes one start-up back. The last one closes every socket still open (as the
// platform does), so a socket closed after it is not leaked: closesocket then fails with
// WSANOTINITIALISED. SOCKET_ERROR with WSANOTINITIALISED when the count is 0.
int WSACleanup();

// The number of start-ups not yet taken back (for tests and diagnostics).
int ZentWinsockStartupCount();

// The calling thread's last socket error; 0 after a successful call that clears it.
int WSAGetLastError();
void WSASetLastError(int error);

// ---- Addresses ----
#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3

#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

struct in_addr {
    union {
        struct {
            UCHAR s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            USHORT s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    SHORT sin_family;
    USHORT sin_port;  // network order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;
using LPSOCKADDR = sockaddr*;
using IN_ADDR = in_addr;

#define INADDR_ANY static_cast<ULONG>(0x00000000)
#define INADDR_LOOPBACK static_cast<ULONG>(0x7f000001)
#define INADDR_BROADCAST static_cast<ULONG>(0xffffffff)
#define INADDR_NONE static_cast<ULONG>(0xffffffff)

// Host and service entries. The returned structures belong to the layer and stay valid on
// the calling thread until its next call of the same function.
struct hostent {
    char* h_name;
    char** h_aliases;
    SHORT h_addrtype;
    SHORT h_length;
    char** h_addr_list;  // null-terminated list of h_length-byte addresses, network order
};
#define h_addr h_addr_list[0]

struct servent {
    char* s_name;
    char** s_aliases;
    SHORT s_port;  // network order
    char* s_proto;
};
using HOSTENT = hostent;
using SERVENT = servent;

USHORT htons(USHORT value);
USHORT ntohs(USHORT value);
ULONG htonl(ULONG value);
ULONG ntohl(ULONG value);

// Dotted IPv4 text to an address in network order; INADDR_NONE for anything else. Only
// the four-part decimal form is taken: the platform's shorter forms ("10.1" for
// 10.0.0.1) and octal or hexadecimal parts give INADDR_NONE here, so a number that
// looks like a decimal address always means what it says.
ULONG inet_addr(const char* text);
// Dotted text of an address; a per-thread buffer, overwritten by the next call.
char* inet_ntoa(in_addr address);

// Name look-ups. Null on failure, with WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY or
// WSANO_DATA (WSAEFAULT for a null argument). gethostbyname takes names and dotted text,
// IPv4 only: the machine's hosts file C:\WINDOWS\system32\drivers\etc\hosts in the
// prefix is consulted first (names matched in any case; the file is parsed once and read
// again only when it changed), then the system resolver (/etc/hosts, DNS). Safe to call from
// several threads at once; each thread has its own returned entry.
hostent* gethostbyname(const char* name);

// Limits of the prefix's hosts file (this stand-in's own: on Windows the system reads its
// hosts file itself). A hosts file that is not a regular file (a FIFO, a device, a
// directory) or is larger than ZENT_HOSTS_FILE_MAX_BYTES is ignored without being waited
// for or read, and names go to the system resolver alone. A line longer than
// ZENT_HOSTS_LINE_MAX_BYTES (not counting its line end) is skipped like any other line
// that names no address; the rest of the file counts. Names past the first
// ZENT_HOSTS_FILE_MAX_NAMES of the file are not looked at (the lines holding them are
// skipped), which bounds the memory a parsed file takes. A name found there answers with
// at most ZENT_HOSTS_NAME_MAX_ADDRESSES distinct addresses, the first ones in file order.
#define ZENT_HOSTS_FILE_MAX_BYTES (16u * 1024u * 1024u)
#define ZENT_HOSTS_LINE_MAX_BYTES 4096u
#define ZENT_HOSTS_FILE_MAX_NAMES 1000000u
#define ZENT_HOSTS_NAME_MAX_ADDRESSES 32u

// `address` holds `length` bytes (4 for AF_INET) in network order.
hostent* gethostbyaddr(const char* address, int length, int type);
// `proto` is "tcp", "udp" or null (either).
servent* getservbyname(const char* name, const char* proto);
// The local host name: SOCKET_ERROR with WSAEFAULT when it and its NUL do not fit in
// `length` bytes with its NUL. Needs no start-up (it touches no socket).
int gethostname(char* name, int length);

// ---- Sockets ----
#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

struct linger {
    USHORT l_onoff;
    USHORT l_linger;
};

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define SOMAXCONN 5

#define FIONREAD static_cast<LONG>(0x4004667FU)
#define FIONBIO static_cast<LONG>(0x8004667EU)

// All of these return SOCKET_ERROR (or INVALID_SOCKET, or null) on failure and leave the
// reason in WSAGetLastError. Only AF_INET addresses are taken (WSAEAFNOSUPPORT else);
// `length` arguments are the size of the address given (at least sizeof(sockaddr_in)).
SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* length);
int connect(SOCKET s, const sockaddr* name, int length);
int send(SOCKET s, const char* buffer, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
// sendto refuses the address 0.0.0.0 with WSAEADDRNOTAVAIL, as the platform does (the
// host system would deliver it to the local host). A datagram longer than the buffer of
// recv or recvfrom fills the buffer and fails with WSAEMSGSIZE; the rest is lost.
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int getsockname(SOCKET s, sockaddr* name, int* length);
int getpeername(SOCKET s, sockaddr* name, int* length);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int getsockopt(SOCKET s, int level, int option, char* value, int* length);
int shutdown(SOCKET s, int how);
// FIONBIO (*argp non-zero: non-blocking) and FIONREAD (*argp = bytes waiting).
int ioctlsocket(SOCKET s, LONG command, ULONG* argp);
// Closes the socket and drops its WSAAsyncSelect registration. Only sockets made by
// socket() or accept() and not yet closed are taken (WSAENOTSOCK else), so a stale handle
// never closes a descriptor that something else now owns. Never repeated on EINTR: the
// descriptor may already be gone and reused.
int closesocket(SOCKET s);

// Socket sets as the platform has them: a count and an array of sockets, so any socket
// fits whatever its number (the C library's sets hold descriptors below 1024 only). A set
// holds at most FD_SETSIZE sockets; a caller may define ZENT_FD_SETSIZE before including
// this header for larger sets. FD_SET ignores a socket already present or one more than
// the set holds; FD_CLR keeps the order of the others.
#ifndef ZENT_FD_SETSIZE
#define ZENT_FD_SETSIZE 64
#endif
struct ZentFdSet {
    UINT fd_count;
    SOCKET fd_array[ZENT_FD_SETSIZE];
};
#undef fd_set
#define fd_set ZentFdSet
#undef FD_SETSIZE
#define FD_SETSIZE ZENT_FD_SETSIZE

// The functions behind FD_ISSET (TRUE when `s` is in `set`), FD_SET and FD_CLR.
int ZentFdIsSet(SOCKET s, const ZentFdSet* set);
void ZentFdSetAdd(SOCKET s, ZentFdSet* set);
void ZentFdSetRemove(SOCKET s, ZentFdSet* set);

#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SET(s, set) ZentFdSetAdd(static_cast<SOCKET>(s), (set))
#define FD_CLR(s, set) ZentFdSetRemove(static_cast<SOCKET>(s), (set))
#define FD_ISSET(s, set) ZentFdIsSet(static_cast<SOCKET>(s), (set))
#define FD_ZERO(set) ((set)->fd_count = 0)

// Waits until one of the sockets in the sets is ready or `timeout` passes (null: no limit);
// `nfds` is ignored, as on the platform. Readable covers a waiting datagram or stream
// data, a connection to accept, and a stream closed or reset by the peer; writable a
// socket that can send; the exception set a failed connection attempt or urgent data.
// Returns the number of ready sockets counted once per set (the sets are cut down to
// them), 0 on time-out, or SOCKET_ERROR: WSAEINVAL when all three sets are empty,
// WSAENOTSOCK when one names no socket. An interrupted wait is resumed for the time left.
int ZentSelect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
               const timeval* timeout);
#undef select
#define select ZentSelect

// ---- Asynchronous notification ----
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

#define WSAMAKESELECTREPLY(event, error)                                \
    (static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(event)) | \
                         (static_cast<DWORD>(static_cast<WORD>(error)) << 16)))
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

// Asks for `message` to be posted to `window` (wParam = socket, lParam =
// WSAMAKESELECTREPLY(event, error)) when one of the `events` happens on `s`, and makes the
// socket non-blocking. A notification is posted once and then again only after the call
// that re-enables it (recv/recvfrom for FD_READ, send/sendto failing with WSAEWOULDBLOCK
// for FD_WRITE, accept for FD_ACCEPT); FD_CONNECT and FD_CLOSE come once. Readiness is
// checked whenever the window's thread reads its message queue, so notifications reach
// only a thread that pumps messages; the window must belong to the calling thread.
// `events` 0 (or window 0) cancels the registration; the socket stays non-blocking. The
// registration belongs to the socket: closesocket on any thread ends it.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, LONG events);

#endif  // _WIN32
