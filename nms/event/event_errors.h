// Result codes of the event daemon client, its wire records and its socket helpers.
#pragma once

#include "nms/settings/nms_errors.h"
#include "platform/win32/code_names.h"
#include "platform/win32/windef.h"

// No memory for the send queue or a queued message.
constexpr LONG NMS_ERR_NO_MEMORY = -100;
// The port setting of an NmsSocket is 0.
constexpr LONG NMS_ERR_PORT_ZERO = -182;
// listen failed on a stream socket.
constexpr LONG NMS_ERR_LISTEN = -192;
// bind failed for a reason other than an address in use.
constexpr LONG NMS_ERR_BIND = -194;
// The socket could not be created.
constexpr LONG NMS_ERR_SOCKET = -196;

// A receive would block; nothing was consumed.
constexpr LONG NMS_EVENT_WOULD_BLOCK = -701;
// The wait failed, the answer was not a reply, or the reply refused the request.
constexpr LONG NMS_EVENT_ERR_REPLY = -10000;
// No reply within the time-out.
constexpr LONG NMS_EVENT_ERR_TIMEOUT = -10002;
// Connection or socket set-up failed, or the message could not be sent.
constexpr LONG NMS_EVENT_ERR_CONNECT = -10004;
// The daemon closed the connection.
constexpr LONG NMS_EVENT_ERR_CLOSED = -10006;
// The daemon's host is unknown (UDP).
constexpr LONG NMS_EVENT_ERR_HOST_UNKNOWN = -10016;
// The reply refused the request with reason 2.
constexpr LONG NMS_EVENT_ERR_REFUSED = -10018;
// The protocol of the NmsSocket is not supported.
constexpr LONG NMS_EVENT_ERR_PROTOCOL = -10020;
// The UDP / TCP port setting could not be read.
constexpr LONG NMS_EVENT_ERR_UDP_PORT_SETTING = -10026;
constexpr LONG NMS_EVENT_ERR_TCP_PORT_SETTING = -10028;
// The UDP / TCP port is 0.
constexpr LONG NMS_EVENT_ERR_UDP_PORT_ZERO = -10030;
constexpr LONG NMS_EVENT_ERR_TCP_PORT_ZERO = -10032;
// A record from the network is malformed: a count beyond what the record holds or what
// the bytes received cover, or a message length shorter than its header. Nothing past the
// record is read or written.
constexpr LONG NMS_EVENT_ERR_MALFORMED = -10034;
// A message is longer than the caller's destination. The message is skipped: the stream
// stays usable and the destination holds nothing of it.
constexpr LONG NMS_EVENT_ERR_TOO_LONG = -10036;
// The send queue already holds NMS_QUEUE_MAX_PER_CONNECTION messages for the socket (or
// NMS_QUEUE_MAX_MESSAGES in all): the peer has stopped taking them. Nothing was queued.
constexpr LONG NMS_EVENT_ERR_QUEUE_FULL = -10038;
// NMS_EVENT_MAX_CONNECTIONS other connections already have bytes of a message kept
// between calls; nothing was read.
constexpr LONG NMS_EVENT_ERR_TOO_MANY_CONNECTIONS = -10040;

// The name of each code of the event client, in the order above.
inline constexpr ZentCodeName kNmsEventCodeNames[] = {
    ZENT_CODE_NAME(NMS_ERR_NO_MEMORY),
    ZENT_CODE_NAME(NMS_ERR_PORT_ZERO),
    ZENT_CODE_NAME(NMS_ERR_LISTEN),
    ZENT_CODE_NAME(NMS_ERR_BIND),
    ZENT_CODE_NAME(NMS_ERR_SOCKET),
    ZENT_CODE_NAME(NMS_EVENT_WOULD_BLOCK),
    ZENT_CODE_NAME(NMS_EVENT_ERR_REPLY),
    ZENT_CODE_NAME(NMS_EVENT_ERR_TIMEOUT),
    ZENT_CODE_NAME(NMS_EVENT_ERR_CONNECT),
    ZENT_CODE_NAME(NMS_EVENT_ERR_CLOSED),
    ZENT_CODE_NAME(NMS_EVENT_ERR_HOST_UNKNOWN),
    ZENT_CODE_NAME(NMS_EVENT_ERR_REFUSED),
    ZENT_CODE_NAME(NMS_EVENT_ERR_PROTOCOL),
    ZENT_CODE_NAME(NMS_EVENT_ERR_UDP_PORT_SETTING),
    ZENT_CODE_NAME(NMS_EVENT_ERR_TCP_PORT_SETTING),
    ZENT_CODE_NAME(NMS_EVENT_ERR_UDP_PORT_ZERO),
    ZENT_CODE_NAME(NMS_EVENT_ERR_TCP_PORT_ZERO),
    ZENT_CODE_NAME(NMS_EVENT_ERR_MALFORMED),
    ZENT_CODE_NAME(NMS_EVENT_ERR_TOO_LONG),
    ZENT_CODE_NAME(NMS_EVENT_ERR_QUEUE_FULL),
    ZENT_CODE_NAME(NMS_EVENT_ERR_TOO_MANY_CONNECTIONS),
};
