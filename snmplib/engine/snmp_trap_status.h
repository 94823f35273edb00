// Result codes of the send queue, window notification, traps and the trap listener, in
// addition to those of snmp_engine_status.h.
#pragma once

#include "platform/win32/code_names.h"
#include "platform/win32/windef.h"

constexpr LONG NMS_SNMP_ERR_BAD_FILTER_ITEM = -6074;      // filter item kind or match code invalid
constexpr LONG NMS_SNMP_ERR_NO_FILTER_LIST = -6076;       // no filter list to release
constexpr LONG NMS_SNMP_ERR_EVENTD_CONNECT = -6084;       // connection to the event daemon failed
constexpr LONG NMS_SNMP_ERR_REGISTRATION_KIND = -6088;    // registration kind not 7 or 8
constexpr LONG NMS_SNMP_ERR_ENTERPRISE = -6110;           // enterprise OID missing or invalid
constexpr LONG NMS_SNMP_ERR_AGENT_ADDRESS_ZERO = -6114;   // agent address 0
constexpr LONG NMS_SNMP_ERR_NO_AGENT_ADDRESS = -6116;     // no agent address
constexpr LONG NMS_SNMP_ERR_NO_TARGET = -6118;            // no target
constexpr LONG NMS_SNMP_ERR_NO_COMMUNITY = -6120;         // no community
constexpr LONG NMS_SNMP_ERR_TARGET_ADDRESS_ZERO = -6122;  // target address 0
constexpr LONG NMS_SNMP_ERR_NO_SPECIFIC = -6126;     // enterprise-specific trap without a number
constexpr LONG NMS_SNMP_ERR_GENERIC_RANGE = -6128;   // generic trap number outside 0..6
constexpr LONG NMS_SNMP_ERR_NO_DESCRIPTION = -6130;  // no trap description
constexpr LONG NMS_SNMP_ERR_NO_TRAP_PDU = -6132;     // no out pointer or no PDU

// The name of each code of the send queue, notification and traps, in the order above.
inline constexpr ZentCodeName kNmsSnmpTrapCodeNames[] = {
    ZENT_CODE_NAME(NMS_SNMP_ERR_BAD_FILTER_ITEM),  ZENT_CODE_NAME(NMS_SNMP_ERR_NO_FILTER_LIST),
    ZENT_CODE_NAME(NMS_SNMP_ERR_EVENTD_CONNECT),   ZENT_CODE_NAME(NMS_SNMP_ERR_REGISTRATION_KIND),
    ZENT_CODE_NAME(NMS_SNMP_ERR_ENTERPRISE),       ZENT_CODE_NAME(NMS_SNMP_ERR_AGENT_ADDRESS_ZERO),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_AGENT_ADDRESS), ZENT_CODE_NAME(NMS_SNMP_ERR_NO_TARGET),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_COMMUNITY),     ZENT_CODE_NAME(NMS_SNMP_ERR_TARGET_ADDRESS_ZERO),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_SPECIFIC),      ZENT_CODE_NAME(NMS_SNMP_ERR_GENERIC_RANGE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_DESCRIPTION),   ZENT_CODE_NAME(NMS_SNMP_ERR_NO_TRAP_PDU),
};
