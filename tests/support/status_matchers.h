// Matchers for result codes that print each code with its constant's name:
//
//   EXPECT_THAT(nms_snmp_request(...), EngineIs(NMS_SNMP_ERR_NO_ANSWER));
//
// fails with "Expected: is -106 (NMS_SNMP_ERR_NO_ANSWER), Actual: -6046, which is
// -6046 (NMS_SNMP_ERR_PDU_DECODE)". Each matcher knows the family of codes that its
// functions return, so that a number used by two families is named after the right one.
#pragma once

#include <gmock/gmock.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "dbstore/nmdb_status.h"
#include "nms/event/event_errors.h"
#include "nms/settings/nms_errors.h"
#include "snmplib/coder/snmp_coder_status.h"
#include "snmplib/engine/snmp_trap_status.h"
#include "snmplib/query/query_status.h"
#include "snmplib/query/transaction_codes.h"
#include "snmplib/text/snmp_engine_status.h"

namespace zent_test {

// One header's table of code names.
struct CodeTable {
    const ZentCodeName* begin;
    const ZentCodeName* end;
};
template <std::size_t N>
CodeTable TableOf(const ZentCodeName (&table)[N]) {
    return {table, table + N};
}

class StatusIsMatcher {
  public:
    using is_gtest_matcher = void;

    StatusIsMatcher(long expected, std::initializer_list<CodeTable> family)
        : expected_(expected), family_(family) {}

    template <typename Code>
    bool MatchAndExplain(const Code& actual, std::ostream* out) const {
        if (out != nullptr) {
            *out << "which is " << Text(static_cast<long>(actual));
        }
        return static_cast<long>(actual) == expected_;
    }
    void DescribeTo(std::ostream* out) const { *out << "is " << Text(expected_); }
    void DescribeNegationTo(std::ostream* out) const { *out << "is not " << Text(expected_); }

  private:
    // "-6046 (NMS_SNMP_ERR_PDU_DECODE)"; every name the family has for the code, joined by
    // " or " (two constants may share a number); the number alone when it has none.
    std::string Text(long code) const {
        std::string names;
        for (const CodeTable& table : family_) {
            for (const ZentCodeName* entry = table.begin; entry != table.end; ++entry) {
                if (entry->code == code) {
                    names += (names.empty() ? "" : " or ") + std::string(entry->name);
                }
            }
        }
        return std::to_string(code) + (names.empty() ? "" : " (" + names + ")");
    }

    long expected_;
    std::vector<CodeTable> family_;
};

// The request engine, text conversion, send queue and traps (NMS_SNMP_...).
inline StatusIsMatcher EngineIs(long expected) {
    return StatusIsMatcher(expected, {TableOf(kNmsSnmpCodeNames), TableOf(kNmsSnmpTrapCodeNames)});
}
// The query classes, transactions and table reader (QUERY_..., SNMP_TX_...).
inline StatusIsMatcher QueryIs(long expected) {
    return StatusIsMatcher(expected, {TableOf(kQueryCodeNames), TableOf(kSnmpTxCodeNames)});
}
// The management services and the event client (NMS_..., NMS_EVENT_...).
inline StatusIsMatcher EventIs(long expected) {
    return StatusIsMatcher(expected, {TableOf(kNmsCodeNames), TableOf(kNmsEventCodeNames)});
}
// The coder (SNMP_CODER_...).
inline StatusIsMatcher CoderIs(long expected) {
    return StatusIsMatcher(expected, {TableOf(kSnmpCoderCodeNames)});
}
// The database layer (NMDB_...).
inline StatusIsMatcher NmdbIs(long expected) {
    return StatusIsMatcher(expected, {TableOf(kNmdbCodeNames)});
}

}  // namespace zent_test
