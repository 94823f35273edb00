// SNMPv1 traps: building a Trap PDU and sending it to a manager.
#pragma once

#include "snmplib/coder/snmp_pdu.h"
#include "snmplib/engine/snmp_endpoint.h"
#include "snmplib/engine/snmp_trap_status.h"

// Port a trap goes to when the caller gives port 0.
constexpr USHORT NMS_SNMP_TRAP_PORT = 162;

// What nms_snmp_make_trap builds a trap from. The caller owns everything it points to.
struct SnmpTrapDescription {
    const DWORD* agentAddress;  // IPv4 address, network order
    const SnmpTarget* target;   // the manager the trap is for (checked, not used)
    const char* enterprise;     // dotted OID text
    LONG genericTrap;           // 0..6; 6 is enterprise-specific
    LONG specificTrap;
    DWORD timeStamp;  // TimeTicks
};

// Builds a Trap PDU without variables (add them with nms_snmp_add_var). Checks in order:
// NMS_SNMP_ERR_NO_TRAP_PDU (no out pointer), NMS_SNMP_ERR_NO_DESCRIPTION,
// NMS_SNMP_ERR_GENERIC_RANGE (generic number outside 0..6), NMS_SNMP_ERR_NO_SPECIFIC
// (generic 6 with specific 0), NMS_SNMP_ERR_NO_AGENT_ADDRESS, NMS_SNMP_ERR_AGENT_ADDRESS_ZERO,
// NMS_SNMP_ERR_NO_TARGET, NMS_SNMP_ERR_TARGET_ADDRESS_ZERO, NMS_SNMP_ERR_NO_COMMUNITY,
// NMS_SNMP_ERR_ENTERPRISE (missing, empty or invalid OID text), NMS_SNMP_ERR_NO_MEMORY.
// The caller releases *pdu with nms_snmp_free_pdu.
LONG nms_snmp_make_trap(const SnmpTrapDescription* description, SnmpPdu** pdu) noexcept;

// Encodes `trap` for `target` (its community) and sends it from *socket to the target's
// address at `port` (its low 16 bits; 0 means 162). Returns 0; NMS_SNMP_ERR_NO_ENDPOINT
// (no socket pointer), NMS_SNMP_ERR_NO_TRAP_PDU, NMS_SNMP_ERR_NO_TARGET,
// NMS_SNMP_ERR_TARGET_ADDRESS_ZERO, NMS_SNMP_ERR_NO_COMMUNITY; an encoding status; or the
// WinSock error number of a failed send.
LONG nms_snmp_send_trap(const SOCKET* socket, SnmpTarget* target, DWORD port,
                        SnmpPdu* trap) noexcept;
