// Result codes of the transactions and the table reader, beside those of the query
// classes (-111 to -115 and -118, see query_status.h). 0 is success; every failure is
// negative, whatever error status an agent answers.
#pragma once

#include <cstdint>
#include "platform/win32/code_names.h"

constexpr std::int32_t SNMP_TX_OK = 0;
constexpr std::int32_t SNMP_TX_ERR_NAME_TEXT = -1;       // a variable name did not format as text
constexpr std::int32_t SNMP_TX_ERR_ROW_MISSING = -1;     // a table row that should exist is missing
constexpr std::int32_t SNMP_TX_ERR_TOO_BIG = -103;       // agent error status 1 (tooBig)
constexpr std::int32_t SNMP_TX_ERR_NO_SUCH_NAME = -104;  // error status 2 (noSuchName)
constexpr std::int32_t SNMP_TX_ERR_BAD_VALUE = -105;     // error status 3 (badValue)
constexpr std::int32_t SNMP_TX_ERR_READ_ONLY = -106;     // error status 4 (readOnly)
constexpr std::int32_t SNMP_TX_ERR_GEN_ERR = -107;       // error status 5 (genErr)
constexpr std::int32_t SNMP_TX_ERR_BAD_ANSWER = -108;    // answer not usable, other than -110
constexpr std::int32_t SNMP_TX_ERR_UNEXPECTED = -109;  // engine status the handler does not expect
constexpr std::int32_t SNMP_TX_ERR_VALUE_TEXT = -110;  // a value did not format as text
constexpr std::int32_t SNMP_TX_ERR_REPEATED_ROW =
    -116;  // the walk returned a variable twice in a row
constexpr std::int32_t SNMP_TX_ERR_VERIFY_COUNT = -117;  // read-back count differs from entries
constexpr std::int32_t SNMP_TX_ERR_ERROR_STATUS =
    -119;  // the agent answered an error status outside 1 to 5

// The code for an agent error status: 0 for 0, -103 to -107 for 1 to 5, and
// SNMP_TX_ERR_ERROR_STATUS for any other (a positive count must never come of it).
constexpr std::int32_t SnmpTxCodeOfErrorStatus(std::int32_t errorStatus) {
    if (errorStatus == 0) {
        return SNMP_TX_OK;
    }
    return errorStatus >= 1 && errorStatus <= 5 ? -102 - errorStatus : SNMP_TX_ERR_ERROR_STATUS;
}

// A short fixed text for any code of the transactions, the table reader and the query
// classes ("no answer from the agent" for -113); "" for a code none of them produces.
const char* SnmpTxCodeText(std::int32_t code);

// The name of each code of the transactions and the table reader, in the order above.
inline constexpr ZentCodeName kSnmpTxCodeNames[] = {
    ZENT_CODE_NAME(SNMP_TX_OK),
    ZENT_CODE_NAME(SNMP_TX_ERR_NAME_TEXT),
    ZENT_CODE_NAME(SNMP_TX_ERR_ROW_MISSING),
    ZENT_CODE_NAME(SNMP_TX_ERR_TOO_BIG),
    ZENT_CODE_NAME(SNMP_TX_ERR_NO_SUCH_NAME),
    ZENT_CODE_NAME(SNMP_TX_ERR_BAD_VALUE),
    ZENT_CODE_NAME(SNMP_TX_ERR_READ_ONLY),
    ZENT_CODE_NAME(SNMP_TX_ERR_GEN_ERR),
    ZENT_CODE_NAME(SNMP_TX_ERR_BAD_ANSWER),
    ZENT_CODE_NAME(SNMP_TX_ERR_UNEXPECTED),
    ZENT_CODE_NAME(SNMP_TX_ERR_VALUE_TEXT),
    ZENT_CODE_NAME(SNMP_TX_ERR_REPEATED_ROW),
    ZENT_CODE_NAME(SNMP_TX_ERR_VERIFY_COUNT),
    ZENT_CODE_NAME(SNMP_TX_ERR_ERROR_STATUS),
};
