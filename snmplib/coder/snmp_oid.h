// SnmpOid: an owned object identifier (array of 32-bit sub-identifiers).
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_octets.h"

// Most components accepted when decoding a received OID.
constexpr DWORD SNMP_MAX_DECODED_OID = 128;

// Made by the coder only: the components live in the same allocation as the record, so
// they are never replaced or freed on their own.
struct SnmpOid {
    DWORD* components;  // null when count is 0
    WORD count;
};

// Copies `count` components into a new OID. Null when count is 485 or more, when
// components is null and count is not 0, or when memory runs out. The caller frees the
// result with snmp_oid_free. The components are not checked here; snmp_pdu_encode refuses
// an OID that has no BER form (a first arc above 2, or a second arc of 40 or more under
// arcs 0 and 1).
SnmpOid* snmp_oid_create(const DWORD* components, DWORD count) noexcept;

// Deep copy. Null for null or out of memory.
SnmpOid* snmp_oid_copy(const SnmpOid* oid) noexcept;

// Releases the OID and its components. Null is ignored.
void snmp_oid_free(SnmpOid* oid) noexcept;

// Compares component by component, a prefix ordering before its extensions: negative,
// 0 or positive. Null sorts before everything; two nulls are equal.
int snmp_oid_compare(const SnmpOid* a, const SnmpOid* b) noexcept;

// True when `prefix` has no more components than `oid` and they agree on all of them.
bool snmp_oid_is_prefix(const SnmpOid* prefix, const SnmpOid* oid) noexcept;

// How many leading components the two runs of `count` components share: the first
// position where they differ, or `count`.
DWORD snmp_components_shared(const DWORD* a, const DWORD* b, DWORD count) noexcept;
