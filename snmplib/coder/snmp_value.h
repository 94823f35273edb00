// SnmpValue: the value of one variable binding, tagged by its SNMPv1 type.
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_octets.h"
#include "snmplib/coder/snmp_oid.h"

// Value types: the BER tags of SNMPv1, plus the engine's noSuchName marker.
constexpr SHORT SNMP_TYPE_INTEGER = 0x02;
constexpr SHORT SNMP_TYPE_OCTET_STRING = 0x04;
constexpr SHORT SNMP_TYPE_NULL = 0x05;
constexpr SHORT SNMP_TYPE_OBJECT_ID = 0x06;
constexpr SHORT SNMP_TYPE_IPADDRESS = 0x40;
constexpr SHORT SNMP_TYPE_COUNTER = 0x41;
constexpr SHORT SNMP_TYPE_GAUGE = 0x42;
constexpr SHORT SNMP_TYPE_TIMETICKS = 0x43;
constexpr SHORT SNMP_TYPE_OPAQUE = 0x44;
// Constructed encodings of OCTET STRING, IpAddress and Opaque: the segments are joined and
// the value is kept as an octet string of that type.
constexpr SHORT SNMP_TYPE_OCTET_STRING_CONSTRUCTED = 0x24;
constexpr SHORT SNMP_TYPE_IPADDRESS_CONSTRUCTED = 0x60;
constexpr SHORT SNMP_TYPE_OPAQUE_CONSTRUCTED = 0x64;
// Never on the wire: marks a variable the agent reported as noSuchName. Cannot be encoded.
constexpr SHORT SNMP_TYPE_NO_SUCH_NAME = -2;

// Which member holds the value, by type:
//   INTEGER, TimeTicks                      signedValue
//   Counter, Gauge                          unsignedValue
//   OCTET STRING, IpAddress, Opaque and
//   their constructed forms                 octets (owned by the value; may be null for an
//                                           empty string)
//   OBJECT IDENTIFIER                       oid (owned by the value)
//   NULL, noSuchName marker                 nothing
// TimeTicks is unsigned on the wire; a tick count above 2147483647 reads as a negative
// signedValue and is written back unchanged.
// IpAddress values (primitive or constructed) always hold exactly 4 bytes, in network order.
struct SnmpValue {
    SHORT type;
    DWORD unsignedValue;
    LONG signedValue;
    SnmpOctets* octets;
    SnmpOid* oid;
};

// True for the types listed above (the noSuchName marker included).
bool snmp_value_type_known(SHORT type) noexcept;

// True for the octet string types: OCTET STRING, IpAddress, Opaque and constructed forms.
bool snmp_value_type_is_octets(SHORT type) noexcept;

// Releases what the value owns and zeroes the record (type 0). Null is ignored. The record
// itself belongs to the caller.
void snmp_value_clear(SnmpValue* value) noexcept;

// Deep copy of `source` into `target`, which must not own anything (a zeroed or cleared
// record); `target` is left zeroed on failure.
// SNMP_CODER_BAD_ARGUMENT for a null pointer, SNMP_CODER_BAD_TYPE for an unknown type,
// SNMP_CODER_NO_MEMORY.
LONG snmp_value_copy(SnmpValue* target, const SnmpValue* source) noexcept;
