/*
 * Turns a result code into a fixed English text through one switch over the transaction and query
 * codes. The texts are string literals, so a caller may keep the pointer and must not free it.
 */
#include "snmplib/query/transaction_codes.h"

#include "snmplib/query/query_status.h"

const char* SnmpTxCodeText(std::int32_t code) {
    switch (code) {
        case SNMP_TX_OK:
            return "success";
        // SNMP_TX_ERR_ROW_MISSING is also -1, so one text covers both meanings; a case of its own
        // would be a duplicate label and would not compile.
        case SNMP_TX_ERR_NAME_TEXT:
            return "a variable name did not format as text, or a table row is missing";
        case SNMP_TX_ERR_TOO_BIG:
            return "the agent answered tooBig";
        case SNMP_TX_ERR_NO_SUCH_NAME:
            return "the agent answered noSuchName";
        // An agent's error status arrives here already mapped: status 3 becomes -102 - 3 = -105,
        // which is this case.
        case SNMP_TX_ERR_BAD_VALUE:
            return "the agent answered badValue";
        case SNMP_TX_ERR_READ_ONLY:
            return "the agent answered readOnly";
        case SNMP_TX_ERR_GEN_ERR:
            return "the agent answered genErr";
        case SNMP_TX_ERR_BAD_ANSWER:
            return "the answer could not be read";
        case SNMP_TX_ERR_UNEXPECTED:
            return "the request engine reported an unexpected status";
        case SNMP_TX_ERR_VALUE_TEXT:
            return "a value did not format as text";
        case QUERY_ERR_MAKE_PDU:
            return "the request could not be made";
        case QUERY_ERR_ADD_NAME:
            return "a name could not be added to the request";
        case QUERY_ERR_NO_ANSWER:
            return "no answer from the agent";
        case QUERY_ERR_FAILED:
            return "the request failed";
        case QUERY_ERR_CANCELLED:
            return "the request was cancelled";
        case SNMP_TX_ERR_REPEATED_ROW:
            return "the agent repeated a row";
        case SNMP_TX_ERR_VERIFY_COUNT:
            return "the read-back returned a different number of values";
        case QUERY_ERR_WALK_LIMIT:
            return "the walk passed its bound on length or time";
        case SNMP_TX_ERR_ERROR_STATUS:
            return "the agent answered an error status outside 1 to 5";
        // An unknown code gives an empty text, not a null pointer, so the result can be used as a
        // string without a check.
        default:
            return "";
    }
}
