// Result codes of the SNMP request engine and of the value and OID text conversion.
//
// They live with the text conversion, the lowest piece of the library that returns them, so
// that the engine and everything above it include them from below.
//
// Every engine and text function returns NMS_SNMP_OK (0) or one of the codes below. The
// notices are never returned by nms_snmp_request: they only reach the caller's callback,
// and the request goes on unless the callback cancels it.
#pragma once

#include "platform/win32/code_names.h"
#include "platform/win32/windef.h"

constexpr LONG NMS_SNMP_OK = 0;

// Internal to a GET/GETNEXT batch run: the agent answered a batch with tooBig (1) or
// noSuchName (2); the request is then run again one variable per datagram.
constexpr LONG NMS_SNMP_BATCH_TOOBIG = 1;
constexpr LONG NMS_SNMP_BATCH_NOSUCHNAME = 2;

constexpr LONG NMS_SNMP_ERR_GENERIC = -2;        // invalid dotted OID; socket creation failed
constexpr LONG NMS_SNMP_NOTICE_RESEND = -3;      // notice: no answer yet, sending again
constexpr LONG NMS_SNMP_ERR_NO_MEMORY = -100;    // a memory block or coder object failed
constexpr LONG NMS_SNMP_ERR_NO_ANSWER = -106;    // no answer after all attempts
constexpr LONG NMS_SNMP_ERR_WOULD_BLOCK = -701;  // receive would block

// Text conversion.
constexpr LONG NMS_SNMP_ERR_BAD_KIND = -6000;      // kind above 11, or type without a text form
constexpr LONG NMS_SNMP_ERR_BAD_TEXT = -6002;      // text does not convert; display refused
constexpr LONG NMS_SNMP_ERR_TEXT_INVALID = -6004;  // no text, too long, or not printable
constexpr LONG NMS_SNMP_ERR_NO_VALUE = -6006;      // no value record

// Requests and PDUs.
constexpr LONG NMS_SNMP_ERR_PDU_TYPE = -6012;        // PDU type not allowed here
constexpr LONG NMS_SNMP_ERR_NO_FLAGS = -6014;        // no out pointer for the match flags
constexpr LONG NMS_SNMP_ERR_BASE_EMPTY = -6016;      // base PDU without variables
constexpr LONG NMS_SNMP_ERR_PDU_EMPTY = -6018;       // PDU without variables
constexpr LONG NMS_SNMP_ERR_NO_PDU = -6020;          // no PDU / out pointer / SET value
constexpr LONG NMS_SNMP_ERR_BAD_OID = -6022;         // OID text missing, empty or invalid
constexpr LONG NMS_SNMP_ERR_NO_ENDPOINT = -6024;     // no endpoint, closed, or mode unsupported
constexpr LONG NMS_SNMP_ERR_BAD_TARGET = -6026;      // no target, no community, bad kind
constexpr LONG NMS_SNMP_ERR_NO_CALLBACK = -6028;     // mode 1 request without a callback
constexpr LONG NMS_SNMP_ERR_SEND = -6030;            // send failed
constexpr LONG NMS_SNMP_ERR_WAIT = -6032;            // wait failed, or window notification
constexpr LONG NMS_SNMP_ERR_NO_SOURCE = -6036;       // no source or response PDU
constexpr LONG NMS_SNMP_ERR_NO_MATCH = -6038;        // no response name under its base name
constexpr LONG NMS_SNMP_ERR_PDU_ENCODE = -6044;      // PDU encoding failed
constexpr LONG NMS_SNMP_ERR_PDU_DECODE = -6046;      // decoding the received PDU failed
constexpr LONG NMS_SNMP_ERR_MSG_DECODE = -6048;      // decoding the received message failed
constexpr LONG NMS_SNMP_ERR_MSG_ENCODE = -6050;      // message encoding failed
constexpr LONG NMS_SNMP_ERR_MODE = -6052;            // endpoint mode not allowed here
constexpr LONG NMS_SNMP_ERR_CANCELLED = -6064;       // cancelled (request id cleared)
constexpr LONG NMS_SNMP_ERR_VALUE_TYPE = -6066;      // value type or kind not supported
constexpr LONG NMS_SNMP_ERR_NO_PDU_TO_FREE = -6068;  // no PDU to release

// Sockets and waiting.
constexpr LONG NMS_SNMP_ERR_TOO_MANY_SOCKETS = -6086;
constexpr LONG NMS_SNMP_ERR_MERGE = -6092;    // merging got no pair of GetResponse PDUs
constexpr LONG NMS_SNMP_ERR_STARTUP = -6094;  // socket-library start-up failed
constexpr LONG NMS_SNMP_ERR_NO_BUFFERS = -6096;
constexpr LONG NMS_SNMP_ERR_NET_DOWN = -6098;
constexpr LONG NMS_SNMP_NOTICE_NEXT_BATCH = -6100;  // notice: the next batch goes out
constexpr LONG NMS_SNMP_ERR_TIMER = -6102;          // the wait timer could not be created
constexpr LONG NMS_SNMP_ERR_INTERRUPTED = -6104;    // send, receive or wait interrupted
constexpr LONG NMS_SNMP_ERR_RECEIVE = -6106;        // receive failed
constexpr LONG NMS_SNMP_NOTICE_WAITING = -6108;     // notice: still waiting (about once a second)

// The name of each code of the engine and the text conversion, in the order above.
inline constexpr ZentCodeName kNmsSnmpCodeNames[] = {
    ZENT_CODE_NAME(NMS_SNMP_OK),
    ZENT_CODE_NAME(NMS_SNMP_BATCH_TOOBIG),
    ZENT_CODE_NAME(NMS_SNMP_BATCH_NOSUCHNAME),
    ZENT_CODE_NAME(NMS_SNMP_ERR_GENERIC),
    ZENT_CODE_NAME(NMS_SNMP_NOTICE_RESEND),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_MEMORY),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_ANSWER),
    ZENT_CODE_NAME(NMS_SNMP_ERR_WOULD_BLOCK),
    ZENT_CODE_NAME(NMS_SNMP_ERR_BAD_KIND),
    ZENT_CODE_NAME(NMS_SNMP_ERR_BAD_TEXT),
    ZENT_CODE_NAME(NMS_SNMP_ERR_TEXT_INVALID),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_VALUE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_PDU_TYPE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_FLAGS),
    ZENT_CODE_NAME(NMS_SNMP_ERR_BASE_EMPTY),
    ZENT_CODE_NAME(NMS_SNMP_ERR_PDU_EMPTY),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_PDU),
    ZENT_CODE_NAME(NMS_SNMP_ERR_BAD_OID),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_ENDPOINT),
    ZENT_CODE_NAME(NMS_SNMP_ERR_BAD_TARGET),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_CALLBACK),
    ZENT_CODE_NAME(NMS_SNMP_ERR_SEND),
    ZENT_CODE_NAME(NMS_SNMP_ERR_WAIT),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_SOURCE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_MATCH),
    ZENT_CODE_NAME(NMS_SNMP_ERR_PDU_ENCODE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_PDU_DECODE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_MSG_DECODE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_MSG_ENCODE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_MODE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_CANCELLED),
    ZENT_CODE_NAME(NMS_SNMP_ERR_VALUE_TYPE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_PDU_TO_FREE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_TOO_MANY_SOCKETS),
    ZENT_CODE_NAME(NMS_SNMP_ERR_MERGE),
    ZENT_CODE_NAME(NMS_SNMP_ERR_STARTUP),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NO_BUFFERS),
    ZENT_CODE_NAME(NMS_SNMP_ERR_NET_DOWN),
    ZENT_CODE_NAME(NMS_SNMP_NOTICE_NEXT_BATCH),
    ZENT_CODE_NAME(NMS_SNMP_ERR_TIMER),
    ZENT_CODE_NAME(NMS_SNMP_ERR_INTERRUPTED),
    ZENT_CODE_NAME(NMS_SNMP_ERR_RECEIVE),
    ZENT_CODE_NAME(NMS_SNMP_NOTICE_WAITING),
};
