// Tables from result codes to the names of their constants, so that logs and test failures
// can say "-6046 (NMS_SNMP_ERR_PDU_DECODE)" instead of a bare number. Each header of result
// codes keeps its table beside its constants, written with ZENT_CODE_NAME so that a
// table entry cannot name one constant and carry another's number.
#pragma once

#include <cstddef>

struct ZentCodeName {
    long code;
    const char* name;
};

#define ZENT_CODE_NAME(constant) \
    ZentCodeName {               \
        (constant), #constant    \
    }

// The name of the first entry with the code, or "" when the table has none.
template <std::size_t N>
constexpr const char* ZentFindCodeName(const ZentCodeName (&table)[N], long code) {
    for (const ZentCodeName& entry : table) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "";
}
