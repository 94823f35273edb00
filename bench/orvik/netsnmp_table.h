// A table read through Net-SNMP's synchronous API as its table tool reads one with SNMPv1:
// GETNEXT of all columns side by side until no column has a row left, every value made
// into text. In its own translation unit: Net-SNMP's headers define names and macros that
// must not meet ours.
#pragma once

#include <string>

#include <vector>
#include "bench/support/netsnmp_session.h"

namespace orvikbench {

// Reads the columns; returns the number of rows, or -1 when an exchange failed.
// *exchanges receives the number of GETNEXT exchanges made.
int netsnmp_read_table(void* session, const std::vector<std::string>& columns, int* exchanges);

}  // namespace orvikbench
