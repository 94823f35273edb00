// Allocation of the coder's variable-size records, shared by its source files. Not part of
// the coder's interface: callers use the *_create functions.
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_octets.h"
#include "snmplib/coder/snmp_oid.h"
#include "snmplib/coder/snmp_varbind.h"

// An OID record with room for `count` components right after it (not initialised), or null
// when memory runs out. Released with snmp_oid_free.
SnmpOid* snmp_coder_new_oid(DWORD count) noexcept;

// An octet string record with room for `length` bytes right after it (not initialised), or
// null when memory runs out. Released with snmp_octets_free.
SnmpOctets* snmp_coder_new_octets(DWORD length) noexcept;

// A binding whose name record, with room for `nameCapacity` components (not initialised),
// lives in the same allocation; its value is zeroed and next is null. Null when memory runs
// out. Released with snmp_varbind_free, which knows the name is part of the binding.
SnmpVarBind* snmp_coder_new_varbind(DWORD nameCapacity) noexcept;

// The same, with a value octet string record of `valueLength` bytes (not initialised) in
// the allocation too, already in value.octets and marked inBinding; the value's type is
// left 0 for the caller to set. For decoding, where every string value would otherwise
// take a block of its own.
SnmpVarBind* snmp_coder_new_varbind_with_octets(DWORD nameCapacity, DWORD valueLength) noexcept;
