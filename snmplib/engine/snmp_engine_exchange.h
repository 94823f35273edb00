// One exchange of the request engine: send a datagram to the target, wait for the
// matching answer while pumping the thread's messages, resend on time-out.
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_message.h"
#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/engine/snmp_endpoint.h"

// The encoded datagram of one request for one target. A message that fits is written
// into the datagram's own room; a longer one takes a heap block. Not copied: bytes may
// point into the object itself.
struct SnmpDatagram {
    static constexpr DWORD kRoom = 1024;

    SnmpDatagram() = default;
    SnmpDatagram(const SnmpDatagram&) = delete;
    SnmpDatagram& operator=(const SnmpDatagram&) = delete;

    BYTE* bytes = nullptr;  // room, or a block of its own (std::free): the whole message
    DWORD length = 0;
    BYTE room[kRoom];
};

// Encodes request into a message for target (community as bytes when all printable,
// otherwise read as blank-separated hex values). NMS_SNMP_ERR_BAD_TARGET,
// NMS_SNMP_ERR_PDU_ENCODE (the request cannot be encoded, or memory ran out),
// NMS_SNMP_ERR_NO_MEMORY (a community too long). The request keeps no encoding afterwards.
LONG snmp_engine_encode(SnmpPdu* request, const SnmpTarget* target, SnmpDatagram* out) noexcept;
void snmp_engine_release(SnmpDatagram* datagram) noexcept;

// Runs the exchange of datagram (the encoding of context->request) with target: sends up
// to target->retries + 1 times and reports through callback (notices -3 and -6108, the
// answer with 0, failures). batchSize 0 (SET), 1 or 16: for a GET or GETNEXT answered with
// tooBig or noSuchName and a batch size other than 1 the answer is dropped and its error
// status (1 or 2) returned without a callback.
LONG snmp_engine_exchange(SnmpRequestContext* context, SnmpTarget* target,
                          const SnmpDatagram* datagram, const SnmpCallback* callback,
                          DWORD batchSize) noexcept;
