// A GET through Net-SNMP's synchronous API, in its own translation unit: its headers
// define names and macros that must not meet ours.
#pragma once

#include <string>

#include "bench/support/netsnmp_session.h"

namespace enginebench {

// One GET of oid; true when the agent answered without error.
bool netsnmp_get(void* session, const std::string& oidText);

}  // namespace enginebench
