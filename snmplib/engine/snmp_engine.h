// The SNMPv1 request engine: runs one request against one agent, synchronously, while it
// keeps the calling thread's window messages flowing.
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/engine/snmp_endpoint.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/text/snmp_engine_status.h"

// Most variables sent in one GET or GETNEXT datagram.
constexpr DWORD NMS_SNMP_BATCH_SIZE = 16;

// Runs request against target through endpoint (mode 1) and reports through callback.
//
// GET and GETNEXT go out in batches of 16 variables, each with its own request id; from
// the second batch on the callback first gets the notice -6100. When the agent answers a
// batch with tooBig or noSuchName, the whole request is run again one variable per
// datagram, and a variable the agent does not know comes back with a NULL value of type
// SNMP_TYPE_NO_SUCH_NAME. The answers of all batches are merged into one GetResponse with
// the request's id, handed to callback(0, ...), which owns it. When the agent answers a
// batch with any other error (badValue, readOnly, genErr, or tooBig for a single name),
// the merged response carries the first such error status, with its error index counted
// over the whole request, and keeps the variables of every batch: the caller must look at
// the response's error status. SET is one exchange; its answer reaches the callback as the
// agent sent it (error status included).
//
// Each datagram is sent up to target->retries + 1 times and waited for target->timeout
// seconds each time. While waiting, the thread's messages are dispatched (so window
// procedures and timer callbacks run inside this call, and the callback may cancel the
// request through nms_snmp_cancel); the callback gets -6108 about once a second without an
// answer and -3 before each resend. A WM_QUIT met while waiting is posted again and ends
// the request. Only a GetResponse from target->address with the datagram's request id is
// an answer; anything else from another address is ignored without ending the wait.
//
// Results: 0 (the callback got the final answer); NMS_SNMP_ERR_NO_ANSWER after the last
// attempt (the callback got -106 as well); NMS_SNMP_ERR_CANCELLED; argument checks
// NMS_SNMP_ERR_NO_ENDPOINT, NMS_SNMP_ERR_BAD_TARGET, NMS_SNMP_ERR_NO_PDU,
// NMS_SNMP_ERR_NO_CALLBACK; for modes 3 and 4 the datagram only goes to the send queue
// (0, or NMS_SNMP_ERR_SEND / NMS_SNMP_ERR_NO_MEMORY); encoding, sending
// (NMS_SNMP_ERR_SEND, also for the address 0 of a host that did not resolve), waiting,
// receiving and decoding failures of snmp_engine_status.h. A receive or decoding failure
// of an answer from the target also reaches the callback of a SET; for GET and GETNEXT it
// is only returned.
//
// Requests may run on several threads at once, each with its own endpoint; the wait's
// time-out works on any thread. Nothing of a finished request stays armed: when no other
// wait needs it, the timer service is stopped as the request ends. Not re-entrant for the
// same endpoint.
LONG nms_snmp_request(SnmpEndpoint* endpoint, SnmpTarget* target, SnmpPdu* request,
                      const SnmpCallback* callback) noexcept;
