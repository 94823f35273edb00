// Client of the console's event daemon: registration, entry lists, replies, incoming
// messages, and the process-wide TCP send queue.
//
// A client calls nms_event_register with a fresh NmsSocket (protocol set, host left to the
// function), then any number of nms_event_send_list, then nms_event_recv for each incoming
// message; closing the socket ends the session. Messages are the records of
// event_records.h, framed by their 20-byte header over TCP.
//
// Process-wide state (the sequence counter, the reply time-out, the send queue, the
// receive state of each connection) is guarded by locks, so the client may be called
// from several threads at once. Each connection keeps its own receive buffer and partly
// received message, so threads reading different connections neither wait for nor
// disturb each other; one connection is read by one thread at a time. The send queue
// keeps each connection's messages in order.
//
// State that belongs to a connection dies with it: queued messages and buffered bytes are
// tied to their socket (its number and local address, so a reused descriptor number is
// another connection) and are dropped when the client closes the socket on a failure,
// when nms_event_close ends a session, when a send on it fails, when it is found closed,
// and when a new connection takes its number.
#pragma once

#include <cstdint>

#include "nms/event/event_errors.h"
#include "nms/event/event_records.h"
#include "nms/settings/config.h"

// Filled by the caller of nms_event_register.
struct NmsRegisterRequest {
    SHORT ReplyMode;   // 0: wait for the daemon's reply; other values send without waiting
    WORD Sequence;     // out: the sequence number given to the message
    DWORD ClientId;    // copied into the register body
    char AppName[33];  // at most 32 characters
};

// Filled by the caller of nms_event_send_list.
struct NmsEntryListRequest {
    SHORT ReplyMode;   // 0: wait for the reply; 0 to 2 are sent as given, others as 0
    WORD Sequence;     // out: the sequence number given to the message
    WORD Values[3];    // copied to body offsets 8, 10 and 12
    SHORT Count;       // number of entries; sent as at most 10 (a negative count as 0)
    WORD HeaderValue;  // copied to header offset 12
    DWORD BodyValue;   // copied to body offset 4; after a successful reply: the reply's
                       // second result value
    NmsListEntry Entries[NMS_MAX_LIST_ENTRIES];  // wire layout, host byte order
};
// The SNMP library's trap listener fills this record as one 900-byte block.
static_assert(offsetof(NmsEntryListRequest, ReplyMode) == 0);
static_assert(offsetof(NmsEntryListRequest, Sequence) == 2);
static_assert(offsetof(NmsEntryListRequest, Values) == 4);
static_assert(offsetof(NmsEntryListRequest, Count) == 10);
static_assert(offsetof(NmsEntryListRequest, HeaderValue) == 12);
static_assert(offsetof(NmsEntryListRequest, BodyValue) == 16);
static_assert(offsetof(NmsEntryListRequest, Entries) == 20);
static_assert(sizeof(NmsEntryListRequest) == 900);

// The largest message the send queue takes: the block each queued message is copied into.
constexpr DWORD NMS_QUEUED_MESSAGE_MAX = 1048;
// The receive buffer of each connection being read.
constexpr DWORD NMS_RECEIVE_BUFFER_SIZE = 1044;
// Connections whose partly received bytes are kept between calls at once. Each keeps a
// receive buffer of 1044 bytes and at most one partly assembled message.
constexpr LONG NMS_EVENT_MAX_CONNECTIONS = 64;
// Messages the send queue holds for one connection, and for all connections together.
// Each is a copy of at most NMS_QUEUED_MESSAGE_MAX bytes, so a peer that stops reading
// costs at most 64 copies (about 66 KB), and all of them together about 1 MB.
constexpr LONG NMS_QUEUE_MAX_PER_CONNECTION = 64;
constexpr LONG NMS_QUEUE_MAX_MESSAGES = 1024;
// The reply time-out when setting 6 is 0 or not a number.
constexpr LONG NMS_EVENT_DEFAULT_TIMEOUT = 60;

// Connects to the daemon (host: setting 5; TCP port: setting 7) and registers with the
// user name (setting 13), the process id, the request's application name and client id,
// and the local host name. With ReplyMode 0 it waits for the reply and stores its result
// in *registrationId. Over UDP it ends with NMS_EVENT_ERR_UDP_PORT_SETTING: the daemon's
// UDP port setting is not defined. On failure after the socket was opened the socket is
// closed. Returns NMS_OK or an NMS_EVENT_ERR_* code (see event_errors.h).
// REQUIRES: WinSock started; sock->Protocol set (6 or 17).
LONG nms_event_register(NmsSocket* sock, NmsRegisterRequest* request, DWORD* registrationId);

// Sends an entry list for a registration; with ReplyMode 0 waits for the reply and stores
// its second result in request->BodyValue. A failure closes the socket.
LONG nms_event_send_list(NmsSocket* sock, NmsEntryListRequest* request, DWORD registrationId);

// Waits for the daemon's reply (time-out from setting 6, read once per process) and
// returns NMS_OK with its result values when it accepted the request;
// NMS_EVENT_ERR_TIMEOUT, NMS_EVENT_ERR_REFUSED (refused with reason 2),
// NMS_EVENT_ERR_REPLY (anything else), or a code of nms_event_recv. The time-out bounds
// the whole wait, also for a reply that stops half-way. Register and entry-list calls
// take only the reply that carries their own sequence number (replies to other requests
// are passed over); this call, which knows no request, takes the first reply.
LONG nms_event_wait_reply(NmsSocket* sock, DWORD* result, DWORD* secondResult);

// Receives one whole message (header in network order, then body) into `destination`,
// which holds `size` bytes. Never waits: it reads what has arrived, so the caller waits
// for the socket first (select, or a window notification) and calls again when more
// comes. Returns NMS_OK when the message is there, and sets *another when the next
// message is already buffered whole (the next call then reads nothing from the socket).
// Otherwise:
//   NMS_EVENT_WOULD_BLOCK   the socket has no more bytes now; bytes of a partly received
//                           message stay buffered for the next call (nothing is lost)
//   NMS_EVENT_ERR_CLOSED    the daemon closed the connection; the buffers are emptied
//   NMS_EVENT_ERR_TOO_LONG  the message does not fit in `size`: it is skipped (its bytes
//                           are read and dropped, now or by the next calls), the
//                           destination is untouched and the stream stays in step
//   NMS_EVENT_ERR_PROTOCOL  the socket is not TCP
//   NMS_EVENT_ERR_TOO_MANY_CONNECTIONS  NMS_EVENT_MAX_CONNECTIONS other connections
//                           have a message under way; nothing was read
//   NMS_ERR_GENERIC         switching the window notification off or on failed
//   a WinSock error number  the read failed; the buffers are emptied
// When the record names a notification window, message and events, the notification is
// switched off while the socket is read and back on afterwards (also after a failure).
LONG nms_event_recv(NmsSocket* sock, void* destination, DWORD size, BOOL* another);

// TCP: queues the message and sends as much as the socket takes: 1, NMS_EVENT_ERR_QUEUE_FULL
// when the connection already has its limit queued, or -2 when it could not be queued or
// the connection failed. Other protocols: sends one datagram to sock->Address and returns
// the send result.
LONG nms_event_send_data(NmsSocket* sock, const void* message, LONG length);

// The next sequence number: 1, 2, ..., 32767, 1, ... Returns NMS_OK.
LONG nms_next_sequence(WORD* sequence);

// Appends a copy of the message (at most NMS_QUEUED_MESSAGE_MAX bytes, else
// NMS_ERR_GENERIC) for socket `s` to the send queue and flushes it without the resume
// flag. Returns NMS_OK (sent or queued), NMS_EVENT_ERR_QUEUE_FULL (the connection has
// NMS_QUEUE_MAX_PER_CONNECTION messages queued, or the queue NMS_QUEUE_MAX_MESSAGES;
// nothing queued), NMS_ERR_GENERIC (the send on `s` failed: its messages are dropped), or
// NMS_ERR_NO_MEMORY.
LONG nms_queue_add(SOCKET s, const void* message, LONG length);

// Sends queued messages in order, connection by connection, keeping each one's progress
// across partial sends. A send that would block marks its connection not ready; while it
// is, a flush without `resume` sends nothing of that connection (other connections go
// on). A flush with `resume` clears every mark (call it when a socket can be written
// again). A send that fails otherwise, or a connection whose socket has closed or now
// names another socket, drops all of that connection's messages. Returns NMS_OK, or
// NMS_ERR_GENERIC when some connection's messages were dropped so.
LONG nms_queue_flush(BOOL resume);

// Drops every queued message.
void nms_queue_clear();

// Ends a session: drops the socket's queued messages and receive state, closes it and
// sets sock->Socket to 0. Closing the socket with closesocket also ends the session; its
// state is then dropped when the queue or the receive side finds the socket gone.
void nms_event_close(NmsSocket* sock);

// Drops the queued messages and receive state of socket `s` without closing it.
void nms_event_forget(SOCKET s);

// For tests and diagnostics: messages queued, whether some connection is marked not
// ready, and the bytes copied into queued blocks since the process started.
LONG nms_queue_count();
BOOL nms_queue_not_ready();
std::uint64_t nms_queue_bytes_copied();

// Creates a socket as `sock` describes (protocol 6 stream, 17 datagram with the protocol
// of setting 14; port from sock->PortSetting, 0 = system's choice), binds it to the
// any-address and, for a stream socket with `backlog` >= 0, listens. Writes the bound port
// back. Returns NMS_OK, NMS_ERR_GENERIC, NMS_ERR_UNKNOWN_SERVICE (port setting unreadable),
// NMS_ERR_PORT_ZERO, NMS_ERR_ADDRESS_IN_USE, NMS_ERR_BIND, NMS_ERR_LISTEN or
// NMS_ERR_SOCKET. On failure the socket is closed again.
LONG nms_socket_create(NmsSocket* sock, LONG backlog);

// Creates a socket as `sock` describes and connects it to sock->Host at the port of
// sock->PortSetting, with keep-alive on. Returns NMS_OK, the codes of the port look-up
// (as nms_socket_create), NMS_ERR_GENERIC, or the WinSock error number of a failed
// connect (the socket is then closed).
LONG nms_socket_connect(NmsSocket* sock);
