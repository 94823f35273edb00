// Result codes of the SNMPv1 message coder.
//
// Every coder function that returns a status returns SNMP_CODER_OK (0) or one of the
// negative codes below. Constructors that return a pointer return null instead; the reasons
// they can fail are the ones listed with each of them. These codes stay inside the
// library: the request engine and the text conversion translate every one of them into
// their own statuses (-100, -6044, -6046, -6048, -6050, ...), so no caller of those ever
// sees a -70xx code.
#pragma once

#include "platform/win32/code_names.h"
#include "platform/win32/windef.h"

constexpr LONG SNMP_CODER_OK = 0;
constexpr LONG SNMP_CODER_BAD_ARGUMENT = -7001;  // a required pointer is null
constexpr LONG SNMP_CODER_NO_MEMORY = -7002;     // an allocation failed
constexpr LONG SNMP_CODER_BAD_TYPE = -7004;      // PDU or value type the coder cannot encode
constexpr LONG SNMP_CODER_BAD_OID = -7005;       // OID that has no BER form (first arcs)
constexpr LONG SNMP_CODER_NOT_ENCODED = -7006;   // message encode called before the PDU's
constexpr LONG SNMP_CODER_BAD_VALUE = -7007;     // IpAddress or agent address not 4 bytes

// Decoding failures: the datagram is not a well-formed SNMPv1 message or PDU.
constexpr LONG SNMP_CODER_TRUNCATED = -7010;     // a length runs past the remaining bytes
constexpr LONG SNMP_CODER_BAD_TAG = -7011;       // unexpected or unknown tag
constexpr LONG SNMP_CODER_BAD_LENGTH = -7012;    // indefinite, reserved or over-long length
constexpr LONG SNMP_CODER_BAD_INTEGER = -7013;   // empty, over-long or overflowing integer
constexpr LONG SNMP_CODER_BAD_OID_DATA = -7014;  // empty, unterminated, oversize or too long
constexpr LONG SNMP_CODER_TOO_DEEP = -7015;      // constructed strings nested too deeply
constexpr LONG SNMP_CODER_TRAILING = -7016;      // bytes left over after a complete item
constexpr LONG SNMP_CODER_BAD_VERSION = -7017;   // message version other than 0 (SNMPv1)

// The name of each code of the coder, in the order above.
inline constexpr ZentCodeName kSnmpCoderCodeNames[] = {
    ZENT_CODE_NAME(SNMP_CODER_OK),          ZENT_CODE_NAME(SNMP_CODER_BAD_ARGUMENT),
    ZENT_CODE_NAME(SNMP_CODER_NO_MEMORY),   ZENT_CODE_NAME(SNMP_CODER_BAD_TYPE),
    ZENT_CODE_NAME(SNMP_CODER_BAD_OID),     ZENT_CODE_NAME(SNMP_CODER_NOT_ENCODED),
    ZENT_CODE_NAME(SNMP_CODER_BAD_VALUE),   ZENT_CODE_NAME(SNMP_CODER_TRUNCATED),
    ZENT_CODE_NAME(SNMP_CODER_BAD_TAG),     ZENT_CODE_NAME(SNMP_CODER_BAD_LENGTH),
    ZENT_CODE_NAME(SNMP_CODER_BAD_INTEGER), ZENT_CODE_NAME(SNMP_CODER_BAD_OID_DATA),
    ZENT_CODE_NAME(SNMP_CODER_TOO_DEEP),    ZENT_CODE_NAME(SNMP_CODER_TRAILING),
    ZENT_CODE_NAME(SNMP_CODER_BAD_VERSION),
};
