// SnmpVarBind: one variable binding (name and value), chained into a PDU's list.
#pragma once

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_oid.h"
#include "snmplib/coder/snmp_value.h"

// The name record lives in the same allocation as the binding: read or copy it, but never
// free it or take it away on its own. So may a decoded string value's octet record (see
// SnmpOctets::inBinding): clearing the value forgets it, the binding frees it.
struct SnmpVarBind {
    SnmpOid* name;      // owned
    SnmpValue value;    // owns its octets or OID
    SnmpVarBind* next;  // the next binding of the PDU, or null; not owned by this binding
};

// A new binding with deep copies of `name` and `value`; a null value gives a NULL value.
// Null when name is null, when the value's type is unknown, or when memory runs out.
// The caller frees it with snmp_varbind_free, or hands it to snmp_pdu_append.
SnmpVarBind* snmp_varbind_create(const SnmpOid* name, const SnmpValue* value) noexcept;

// Deep copy of one binding; the copy's next is null. Null for null or out of memory.
SnmpVarBind* snmp_varbind_copy(const SnmpVarBind* binding) noexcept;

// Releases one binding, its name and its value; `next` is left alone. Null is ignored.
void snmp_varbind_free(SnmpVarBind* binding) noexcept;
