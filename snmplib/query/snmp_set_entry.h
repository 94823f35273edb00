// One variable to write with SnmpQuery::SetList: its OID and its value as text, and the
// value kind that says how the text converts.
#pragma once

#include "platform/afx/afx.h"
#include "platform/win32/windef.h"
#include "snmplib/text/value_text.h"

struct SnmpSetEntry {
    LONG kind = SNMP_KIND_INTEGER;  // an SnmpValueKind
    CString value;
    CString oid;
};
