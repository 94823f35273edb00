// SnmpEndpoint, SnmpTarget and the callback record of the SNMP request engine, and the
// opening and closing of endpoints.
#pragma once

#include "platform/win32/windef.h"
#include "platform/winsock/winsock.h"
#include "snmplib/coder/snmp_pdu.h"

// Endpoint modes.
constexpr LONG SNMP_MODE_BLOCKING = 1;  // blocking exchanges (the only mode the probes use)
constexpr LONG SNMP_MODE_QUEUED = 3;    // datagrams go through the send queue
constexpr LONG SNMP_MODE_NOTIFY = 4;    // as 3, plus window notification of socket events

// Endpoint kinds: how a failed wait is reported (see nms_snmp_request).
constexpr LONG SNMP_ENDPOINT_PLAIN = 1;
constexpr LONG SNMP_ENDPOINT_UDP = 2;

// One UDP socket. The caller owns the record; zero-fill it, set the mode, kind and
// start-up flag, then open it.
struct SnmpEndpoint {
    SOCKET socket;        // 0 = closed
    SHORT startup;        // non-zero: opening starts the socket library and counts it
    LONG mode;            // SNMP_MODE_*
    DWORD debugLevel;     // from "NMS_SNMP_DEBUG" at opening; nothing consults it
    LONG kind;            // SNMP_ENDPOINT_*; other values become SNMP_ENDPOINT_UDP at opening
    HWND notifyWindow;    // mode 4 only
    DWORD notifyMessage;  // mode 4 only: window message for socket notifications
};

// Where and how to ask. Owned by its creator (HostMgt), which also owns the community.
struct SnmpTarget {
    DWORD address;          // agent IPv4 address, network byte order
    LONG timeout;           // seconds to wait after each send (at least 1 is used)
    DWORD retries;          // sends after the first one
    DWORD communityKind;    // 1 or 2; not otherwise interpreted
    BYTE* community;        // community bytes (NUL-terminated copy)
    SHORT communityLength;  // number of community bytes
};

// The exchange in progress, as handed to a callback: cancelling it is
// nms_snmp_cancel(context->endpoint, context->request).
struct SnmpRequestContext {
    SnmpEndpoint* endpoint;
    SnmpPdu* request;
};

// callback(status, target, context, response, userValue). status is 0 with the final
// answer, a notice (-3, -6100, -6108) or a failure. response is null or a PDU that the
// callback owns from then on (release it with nms_snmp_free_pdu). The user value is
// pointer-wide so that it can carry an object pointer.
using SnmpCallbackFunction = void (*)(LONG status, SnmpTarget* target, SnmpRequestContext* context,
                                      SnmpPdu* response, DWORD_PTR userValue);

struct SnmpCallback {
    SnmpCallbackFunction function;
    DWORD_PTR userValue;
};

// Opens the endpoint's UDP socket: checks the mode (1, 3 or 4; mode 4 also needs a window
// and a message), starts the socket library when the start-up flag is set (counting the
// start-up), creates the socket with the protocol of setting 14 ("TL_UDP_PROTOCOL"), sets
// up window notification for mode 4, and reads "NMS_SNMP_DEBUG" when the debug level is 0.
// Results: 0; NMS_SNMP_ERR_NO_ENDPOINT (none, or mode 4 without window and message),
// NMS_SNMP_ERR_MODE, NMS_SNMP_ERR_STARTUP, NMS_SNMP_ERR_TOO_MANY_SOCKETS,
// NMS_SNMP_ERR_NET_DOWN, NMS_SNMP_ERR_NO_BUFFERS, NMS_SNMP_ERR_GENERIC (socket failed
// otherwise), NMS_SNMP_ERR_WAIT (window notification failed; the socket stays open).
LONG nms_snmp_open(SnmpEndpoint* endpoint) noexcept;

// Closes the socket (socket := 0). NMS_SNMP_ERR_NO_ENDPOINT for none or a closed one,
// NMS_SNMP_ERR_MODE for a mode other than 1, 3 or 4.
LONG nms_snmp_close(SnmpEndpoint* endpoint) noexcept;

// Start-ups of the socket library counted by endpoints and not yet undone by an
// interrupted wait (process-wide, unlocked).
LONG nms_snmp_startup_count() noexcept;
