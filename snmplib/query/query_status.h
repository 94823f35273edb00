// Result codes of the query classes (SnmpQuery).
#pragma once

#include "platform/win32/code_names.h"

constexpr int QUERY_OK = 0;                 // the engine delivered its final callback
constexpr int QUERY_ERR_MAKE_PDU = -111;    // a request PDU (or a walk's next one) failed
constexpr int QUERY_ERR_ADD_NAME = -112;    // a name failed to be added to the request
constexpr int QUERY_ERR_NO_ANSWER = -113;   // no answer from the agent
constexpr int QUERY_ERR_FAILED = -114;      // any other failure, or a SET value not converting
constexpr int QUERY_ERR_CANCELLED = -115;   // a walk was cancelled
constexpr int QUERY_ERR_WALK_LIMIT = -118;  // a walk passed its bound on steps or time

// The name of each code of the query classes, in the order above.
inline constexpr ZentCodeName kQueryCodeNames[] = {
    ZENT_CODE_NAME(QUERY_OK),
    ZENT_CODE_NAME(QUERY_ERR_MAKE_PDU),
    ZENT_CODE_NAME(QUERY_ERR_ADD_NAME),
    ZENT_CODE_NAME(QUERY_ERR_NO_ANSWER),
    ZENT_CODE_NAME(QUERY_ERR_FAILED),
    ZENT_CODE_NAME(QUERY_ERR_CANCELLED),
    ZENT_CODE_NAME(QUERY_ERR_WALK_LIMIT),
};
