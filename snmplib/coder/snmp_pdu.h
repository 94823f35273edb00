// SnmpPdu: an SNMPv1 PDU (GET, GETNEXT, GetResponse, SET, Trap) with its binding list,
// and its BER encoding and decoding.
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_octets.h"
#include "snmplib/coder/snmp_oid.h"
#include "snmplib/coder/snmp_varbind.h"

constexpr WORD SNMP_PDU_GET = 0xA0;
constexpr WORD SNMP_PDU_GETNEXT = 0xA1;
constexpr WORD SNMP_PDU_RESPONSE = 0xA2;
constexpr WORD SNMP_PDU_SET = 0xA3;
constexpr WORD SNMP_PDU_TRAP = 0xA4;

// Error status values of a GetResponse.
constexpr LONG SNMP_ERR_NOERROR = 0;
constexpr LONG SNMP_ERR_TOOBIG = 1;
constexpr LONG SNMP_ERR_NOSUCHNAME = 2;
constexpr LONG SNMP_ERR_BADVALUE = 3;
constexpr LONG SNMP_ERR_READONLY = 4;
constexpr LONG SNMP_ERR_GENERR = 5;

// Generic trap numbers.
constexpr LONG SNMP_TRAP_COLDSTART = 0;
constexpr LONG SNMP_TRAP_ENTERPRISE_SPECIFIC = 6;

struct SnmpPdu {
    BYTE* encoded;  // owned; set by snmp_pdu_encode, null otherwise
    DWORD encodedLength;
    WORD type;       // SNMP_PDU_*
    LONG requestId;  // not used by Trap PDUs
    LONG errorStatus;
    LONG errorIndex;
    // Trap PDUs only (null or 0 otherwise).
    SnmpOid* enterprise;       // owned
    SnmpOctets* agentAddress;  // owned; 4 bytes, network order
    LONG genericTrap;
    LONG specificTrap;
    DWORD timeStamp;  // TimeTicks
    // The bindings in order; the PDU owns every binding on the chain.
    SnmpVarBind* first;
    SnmpVarBind* last;
};

// A new PDU without bindings. Null for a type outside 0xA0..0xA4 or out of memory.
// A Trap PDU made here has no trap fields; use snmp_pdu_create_trap for those.
// The caller frees it with snmp_pdu_free.
SnmpPdu* snmp_pdu_create(WORD type, LONG requestId, LONG errorStatus, LONG errorIndex) noexcept;

// A new Trap PDU with copies of the enterprise OID and the agent address (4 bytes).
// Null when either is null, the address is not 4 bytes long, or memory runs out.
SnmpPdu* snmp_pdu_create_trap(const SnmpOid* enterprise, const SnmpOctets* agentAddress,
                              LONG genericTrap, LONG specificTrap, DWORD timeStamp) noexcept;

// Appends `binding` at the end; the PDU takes it over. Its `next` is reset: one binding is
// appended, never a chain.
// SNMP_CODER_BAD_ARGUMENT for a null pointer (the binding then stays the caller's).
LONG snmp_pdu_append(SnmpPdu* pdu, SnmpVarBind* binding) noexcept;

// Number of bindings on the list (0 for null).
DWORD snmp_pdu_count(const SnmpPdu* pdu) noexcept;

// Deep copy of the fields and bindings; the copy has no encoding. Null for null or out of
// memory.
SnmpPdu* snmp_pdu_copy(const SnmpPdu* pdu) noexcept;

// BER-encodes the PDU into pdu->encoded (replacing an earlier encoding), in minimal forms.
// SNMP_CODER_BAD_ARGUMENT, SNMP_CODER_BAD_TYPE (a value type that cannot be encoded,
// the noSuchName marker included), SNMP_CODER_BAD_OID, SNMP_CODER_BAD_VALUE (an IpAddress
// or agent address not 4 bytes long), SNMP_CODER_NO_MEMORY. On failure pdu->encoded is null.
LONG snmp_pdu_encode(SnmpPdu* pdu) noexcept;

// Encodes the whole message SEQUENCE { version, community, PDU } as snmp_message_encode does
// around snmp_pdu_encode, with the PDU written straight into the message's bytes: one new
// block in *bytes (freed with std::free), *length bytes long. The PDU keeps no encoding.
// Codes as snmp_pdu_encode; on failure *bytes is null.
LONG snmp_pdu_encode_message(SnmpPdu* pdu, LONG version, const SnmpOctets* community, BYTE** bytes,
                             DWORD* length) noexcept;

// As snmp_pdu_encode_message, except that a message of at most roomSize bytes is written
// into `room` (then *bytes == room, and nothing is to be freed): a caller that sends one
// message after another keeps a buffer instead of taking a block for each.
LONG snmp_pdu_encode_message_into(SnmpPdu* pdu, LONG version, const SnmpOctets* community,
                                  BYTE* room, DWORD roomSize, BYTE** bytes, DWORD* length) noexcept;

// Releases the PDU's encoding only. Null is ignored.
void snmp_pdu_release_encoding(SnmpPdu* pdu) noexcept;

// Decodes one PDU occupying exactly `length` bytes (for example SnmpMessage::pdu) into a
// new PDU that the caller frees with snmp_pdu_free; *out is null on failure. The input is
// untrusted: every length is checked against the bytes that remain, and anything that is
// not a well-formed SNMPv1 PDU gives one of the decoding codes of snmp_coder_status.h
// (or SNMP_CODER_BAD_ARGUMENT, SNMP_CODER_NO_MEMORY). The input is not kept.
LONG snmp_pdu_decode(const BYTE* bytes, DWORD length, SnmpPdu** out) noexcept;

// Releases the PDU, its encoding, its trap fields and every binding. Null is ignored.
void snmp_pdu_free(SnmpPdu* pdu) noexcept;
