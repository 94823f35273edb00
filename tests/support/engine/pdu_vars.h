// The variables of an engine PDU as text, so that a test compares what an agent answered
// with one EXPECT_EQ and a failure shows every name and value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "snmplib/coder/snmp_pdu.h"

namespace zent_test {

using PduPairs = std::vector<std::pair<std::string, std::string>>;

// (dotted name, display text) for each variable in order; a variable without text (the
// noSuchName marker) shows as "<type N>". A null PDU has none.
PduPairs PduVars(const SnmpPdu* pdu);

}  // namespace zent_test
