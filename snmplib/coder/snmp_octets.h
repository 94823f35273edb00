// SnmpOctets: an owned run of bytes (octet strings, IpAddress values, communities).
#pragma once

#include "platform/win32/windef.h"

// Octet strings and OIDs built from caller data must stay below this many bytes or
// components: an SNMPv1 message is only guaranteed to be accepted up to 484 bytes.
constexpr DWORD SNMP_MAX_BUILD_LENGTH = 485;

// Most byte values accepted by snmp_octets_from_hex.
constexpr DWORD SNMP_MAX_HEX_VALUES = 40;

// Made by the coder only: the bytes live in the same allocation as the record, so they are
// never replaced or freed on their own.
struct SnmpOctets {
    BYTE* bytes;  // null when length is 0
    DWORD length;
    // Non-zero when the record lives inside a decoded binding's allocation and goes with
    // the binding: snmp_octets_free leaves such a record alone.
    DWORD inBinding = 0;
};

// Copies `length` bytes into a new octet string. Null when length is 485 or more, when
// bytes is null and length is not 0, or when memory runs out. The caller frees the result
// with snmp_octets_free.
SnmpOctets* snmp_octets_create(const BYTE* bytes, DWORD length) noexcept;

// The bytes of a NUL-terminated string, without the NUL. Same limits as snmp_octets_create;
// null for a null text.
SnmpOctets* snmp_octets_from_string(const char* text) noexcept;

// Reads text of blank-separated hexadecimal byte values ("0a ff 3"): each value is one or
// two hexadecimal digits, values are separated by spaces or tabs, leading and trailing
// blanks are allowed. Null when the text is null, holds no value, holds more than 40 values,
// or holds anything else (a longer value, a non-hex character, a "0x" prefix).
SnmpOctets* snmp_octets_from_hex(const char* text) noexcept;

// Deep copy (no length limit: it copies what exists). Null for null or out of memory.
SnmpOctets* snmp_octets_copy(const SnmpOctets* octets) noexcept;

// Releases the octet string and its bytes. Null is ignored, and so is a record that lives
// in a binding (see inBinding).
void snmp_octets_free(SnmpOctets* octets) noexcept;
