// The process-wide send queue of endpoints in modes 3 and 4, and the window notification
// of mode-4 endpoints.
//
// Every datagram of a queued endpoint is copied into the queue and sent at once as far as
// the socket allows. A send that would block sets the not-ready flag and keeps its entry
// at the head; later datagrams queue behind it until the host flushes from the window's
// FD_WRITE notification. The queue and its flag are guarded by one lock; sends happen in
// queue order for all endpoints together.
#pragma once

#include "platform/winsock/winsock.h"
#include "snmplib/engine/snmp_endpoint.h"

// Appends copies of the endpoint record, the datagram and the destination, then flushes
// (not from a notification). Returns the flush's result, or NMS_SNMP_ERR_NO_MEMORY.
LONG nms_snmp_queue_add(const SnmpEndpoint* endpoint, const BYTE* datagram, DWORD count,
                        const sockaddr_in* destination) noexcept;

// Sends from the head. From a notification the not-ready flag is cleared first; otherwise
// a set flag stops the flush. A send that would block sets the flag and keeps its entry;
// any other failure drops the entry. Returns 0, or the WinSock error number of the last
// failed send.
LONG nms_snmp_queue_flush(BOOL fromNotification) noexcept;

// Drops every entry and the queue (closing a mode-3 or mode-4 endpoint does this).
void nms_snmp_queue_clear() noexcept;

// For tests and diagnostics: entries queued, and the not-ready flag.
LONG nms_snmp_queue_count() noexcept;
BOOL nms_snmp_queue_not_ready() noexcept;

// Hands one encoded request of a mode-3 or mode-4 endpoint to the queue, addressed to the
// target's port 161. Returns 0 (sent or queued), NMS_SNMP_ERR_NO_MEMORY, or
// NMS_SNMP_ERR_INTERRUPTED / NMS_SNMP_ERR_SEND when the send failed.
LONG snmp_engine_queue_datagram(const SnmpEndpoint* endpoint, DWORD targetAddress,
                                const BYTE* datagram, DWORD count) noexcept;

// Mode 4: asks for the endpoint's window message on FD_READ and FD_WRITE
// (nms_snmp_async_select) or switches it off (nms_snmp_async_stop). Returns 0,
// NMS_SNMP_ERR_NO_ENDPOINT (none or closed), NMS_SNMP_ERR_MODE (not mode 4), or the
// WinSock error number.
LONG nms_snmp_async_select(SnmpEndpoint* endpoint) noexcept;
LONG nms_snmp_async_stop(SnmpEndpoint* endpoint) noexcept;

// Receives one datagram on the endpoint and decodes it. *pdu (the caller's, release it
// with nms_snmp_free_pdu) and *from (the sender's IPv4 address, network order) are set on
// success. Returns 0, NMS_SNMP_ERR_NO_ENDPOINT, NMS_SNMP_ERR_NO_PDU (no out pointer),
// NMS_SNMP_ERR_WOULD_BLOCK, NMS_SNMP_ERR_INTERRUPTED, NMS_SNMP_ERR_RECEIVE,
// NMS_SNMP_ERR_NO_MEMORY, NMS_SNMP_ERR_MSG_DECODE or NMS_SNMP_ERR_PDU_DECODE.
LONG nms_snmp_receive(SnmpEndpoint* endpoint, DWORD* from, SnmpPdu** pdu) noexcept;
