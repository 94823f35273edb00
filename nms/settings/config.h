// Numbered settings, WinSock start-up with the configured version, and socket creation.
//
// Every setting is read afresh from its profile file on each call: WIN.INI, the console
// INI file named in WIN.INI ("Tarnlink user info" / "INI file"), or "DISTINFO.INI" in the
// console's database directory. Values are text; each consumer parses its own. No state
// is kept, so the functions may be called from any thread.
#pragma once

#include "nms/settings/nms_errors.h"
#include "platform/win32/windef.h"
#include "platform/winsock/winsock.h"

// Setting identifiers (the gaps 0, 1, 3, 4 and 8 and everything above 41 are undefined).
enum NmsSetting : LONG {
    NMS_CFG_DATABASE_PATH = 2,
    NMS_CFG_EVENTD_HOST = 5,
    NMS_CFG_EVENTD_TMO = 6,
    NMS_CFG_EVENTD_TCP_PORT = 7,
    NMS_CFG_EVENTD_TRAP_PORT = 9,
    NMS_CFG_ENTERPRISE_FILE = 10,
    NMS_CFG_SPECTYPE_FILE = 11,
    NMS_CFG_WSAVERS = 12,
    NMS_CFG_USERNAME = 13,
    NMS_CFG_UDP_PROTOCOL = 14,
    NMS_CFG_TRAP_SERVICE = 15,
    NMS_CFG_INI_FILE = 16,
    NMS_CFG_LOCAL = 17,
    NMS_CFG_GLOBAL_HANDLES = 18,
    NMS_CFG_POD_LOG = 19,
    NMS_CFG_LOG_TOGGLE_INTERVAL = 20,
    NMS_CFG_UP_COLOR = 21,
    NMS_CFG_DOWN_COLOR = 22,
    NMS_CFG_TESTING_COLOR = 23,
    NMS_CFG_NO_RESP_COLOR = 24,
    NMS_CFG_WARNING_COLOR = 25,
    NMS_CFG_UNKNOWN_COLOR = 26,
    NMS_CFG_BK_COLOR = 27,
    NMS_CFG_HIGHLIGHT_COLOR = 28,
    NMS_CFG_ALARM_COLOR = 29,
    NMS_CFG_BUS_COLOR = 30,
    NMS_CFG_RING_COLOR = 31,
    NMS_CFG_TEXT_COLOR = 32,
    NMS_CFG_HIGH_ALARM_COLOR = 33,
    NMS_CFG_MEDIUM_ALARM_COLOR = 34,
    NMS_CFG_LOW_ALARM_COLOR = 35,
    NMS_CFG_INFO_ALARM_COLOR = 36,
    NMS_CFG_ODBC_SOURCE = 37,
    NMS_CFG_ODBC_CONNECT = 38,
    NMS_CFG_GLOBAL_HANDLES_OPEN_MAX = 39,
    NMS_CFG_GLOBAL_HANDLES_OPEN_MIN = 40,
    NMS_CFG_BITMAPS_PATH = 41,
};

// Sizes of the fixed buffers the settings are read through.
constexpr LONG NMS_CFG_SCRATCH_SIZE = 256;  // one value
constexpr LONG NMS_CFG_PATH_SIZE = 80;      // INI file name, database path, DISTINFO.INI path

// Copies the value of setting `id` into `buffer`, cut to `length` - 1 bytes and
// NUL-terminated. The whole buffer is cleared first. A value that is empty or not found is
// a success with an empty string, except setting 5, which then falls back to the local
// host name (empty when "wsock32.dll" or its "gethostname" is not available).
// Returns NMS_OK, or NMS_ERR_GENERIC for a null buffer (untouched) or an undefined
// identifier (buffer cleared). REQUIRES: `buffer` holds `length` bytes.
LONG nms_config_get(LONG id, char* buffer, LONG length);

// The inner look-up of nms_config_get: reads `key` of setting `id` from the setting's
// place, with `defaultText` as the default, into `buffer` (`length` bytes). Returns
// `buffer` when a non-empty value (read or default) was produced, null otherwise. When the
// path of "DISTINFO.INI" (database path + "\DISTINFO.INI") does not fit in 80 bytes the
// look-up yields null rather than read a file with a cut-off name.
char* nms_config_lookup(LONG id, const char* key, const char* defaultText, char* buffer,
                        LONG length);

// Starts WinSock with the version of setting 12 ("major.minor"; without a '.' the
// version 0.0 is asked for). Returns NMS_OK, the start-up's error number unchanged (e.g.
// WSAVERNOTSUPPORTED), or NMS_ERR_GENERIC when a different version was granted (WinSock is
// then shut down again). Each NMS_OK is to be paired with one WSACleanup.
LONG nms_winsock_start();

// A socket described for lib_socket_create and the event client. The caller owns it,
// usually as a local variable; it is never stored or sent.
struct NmsSocket {
    LONG PortSetting;      // setting that holds the port number; 0 = system's choice
    char ServiceName[12];  // service to bind to; empty = system's choice of port
    sockaddr_in Address;   // local address after a bind, peer address for connect/send
    LONG Protocol;         // IPPROTO_TCP or IPPROTO_UDP on entry (UDP: then setting 14)
    char Host[64];         // host name or dotted address
    SOCKET Socket;         // the created socket
    HWND NotifyWindow;     // window for asynchronous socket events; 0 = none
    UINT NotifyMessage;    // message number of those events
    LONG NotifyEvents;     // FD_* mask of those events
};
static_assert(offsetof(NmsSocket, PortSetting) == 0);
static_assert(offsetof(NmsSocket, ServiceName) == 4);
static_assert(offsetof(NmsSocket, Address) == 16);
static_assert(offsetof(NmsSocket, Protocol) == 32);
static_assert(offsetof(NmsSocket, Host) == 36);
// From the socket on, the fields follow the pointer size (SOCKET and HWND are as wide as a
// pointer): the offsets of a 32-bit and of a 64-bit build.
constexpr bool kNmsSocketWide = sizeof(void*) == 8;
static_assert(sizeof(SOCKET) == sizeof(void*) && sizeof(HWND) == sizeof(void*));
static_assert(offsetof(NmsSocket, Socket) == (kNmsSocketWide ? 104 : 100));
static_assert(offsetof(NmsSocket, NotifyWindow) == (kNmsSocketWide ? 112 : 104));
static_assert(offsetof(NmsSocket, NotifyMessage) == (kNmsSocketWide ? 120 : 108));
static_assert(offsetof(NmsSocket, NotifyEvents) == (kNmsSocketWide ? 124 : 112));
static_assert(sizeof(NmsSocket) == (kNmsSocketWide ? 128 : 116));

// Creates a socket as `sock` describes (protocol 6: stream, 17: datagram with the
// protocol number of setting 14), binds it to the any-address on the port of its service
// name (or a system-chosen port), puts a stream socket into listening state when
// `backlog` >= 0, and writes the bound port (network order) back into sock->Address.
// The host field only decides the address family and must resolve.
// Returns NMS_OK; NMS_ERR_GENERIC (unknown protocol, host not resolvable, invalid dotted
// address, local address not obtainable); NMS_ERR_UNKNOWN_SERVICE; NMS_ERR_ADDRESS_IN_USE;
// or a WinSock error number from socket or bind. On failure after creation the socket
// stays open in sock->Socket and belongs to the caller, who closes it.
// REQUIRES: WinSock started.
LONG lib_socket_create(NmsSocket* sock, LONG backlog);
