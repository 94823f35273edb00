// The SNMPv1 message coder: one include for all its objects and operations.
//
// Ownership, in short: every object made by a *_create, *_copy or *_decode function
// belongs to the caller and is released with the matching *_free; an object handed to
// snmp_pdu_append belongs to the PDU from then on. Values are records owned by their
// holder; snmp_value_clear releases what they point to. No function throws, keeps a
// reference to its arguments, or uses process-wide state, so all are re-entrant.
#pragma once

#include "snmplib/coder/snmp_coder_status.h"
#include "snmplib/coder/snmp_message.h"
#include "snmplib/coder/snmp_octets.h"
#include "snmplib/coder/snmp_oid.h"
#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/coder/snmp_value.h"
#include "snmplib/coder/snmp_varbind.h"
