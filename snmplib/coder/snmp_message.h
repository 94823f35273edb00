// SnmpMessage: the SNMPv1 message wrapper (version, community, PDU).
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_octets.h"
#include "snmplib/coder/snmp_pdu.h"

constexpr LONG SNMP_VERSION_1 = 0;

struct SnmpMessage {
    BYTE* encoded;  // owned: the whole message, set by encode or decode
    DWORD encodedLength;
    LONG version;           // always SNMP_VERSION_1
    SnmpOctets* community;  // part of the message: never replaced or freed on its own
    // After snmp_message_decode: the PDU's bytes, pointing into `encoded` (valid as long as
    // the message is); hand them to snmp_pdu_decode. Null otherwise.
    const BYTE* pdu;
    DWORD pduLength;
};

// A new message with a copy of the community. Null when the version is not 0, community is
// null, or memory runs out. The caller frees it with snmp_message_free.
SnmpMessage* snmp_message_create(LONG version, const SnmpOctets* community) noexcept;

// Encodes SEQUENCE { version, community, PDU } into message->encoded around the PDU's
// encoding (snmp_pdu_encode must have run; the PDU is not changed and keeps its encoding).
// SNMP_CODER_BAD_ARGUMENT, SNMP_CODER_NOT_ENCODED, SNMP_CODER_NO_MEMORY.
LONG snmp_message_encode(SnmpMessage* message, const SnmpPdu* pdu) noexcept;

// Decodes a received datagram of exactly `length` bytes into a new message that holds its
// own copy of the bytes; the caller frees it with snmp_message_free. *out is null on
// failure. Checks the outer SEQUENCE, the version (0 only) and the community, and that the
// PDU element is complete and nothing follows it; the PDU itself is checked by
// snmp_pdu_decode. Result codes as for snmp_pdu_decode, plus SNMP_CODER_BAD_VERSION.
LONG snmp_message_decode(const BYTE* bytes, DWORD length, SnmpMessage** out) noexcept;

// The parts of a received datagram, pointing into its bytes (valid as long as they are).
struct SnmpMessageParts {
    LONG version;
    const BYTE* community;
    DWORD communityLength;
    const BYTE* pdu;
    DWORD pduLength;
};

// Checks a datagram as snmp_message_decode does and gives its parts without copying it: for
// a reader that decodes the PDU while the datagram is still at hand. Same result codes; *out
// is set only on success.
LONG snmp_message_split(const BYTE* bytes, DWORD length, SnmpMessageParts* out) noexcept;

// Releases the message, its bytes and its community. Null is ignored.
void snmp_message_free(SnmpMessage* message) noexcept;
