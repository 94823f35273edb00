// Loopback addresses of the snmptraps_test executable (see tests/support/agent_peers.h for
// the plan across executables).
#pragma once

namespace trap_test {

constexpr const char* kDaemonAddress = "127.0.0.30";      // scripted event daemon
constexpr const char* kClosedAddress = "127.0.0.31";      // nothing listens here
constexpr const char* kTrapdAddress = "127.0.0.32";       // snmptrapd on UDP 162
constexpr const char* kSnmpdAddress = "127.0.0.33";       // Net-SNMP snmpd
constexpr const char* kTrapdOtherAddress = "127.0.0.34";  // snmptrapd on UDP 10162
constexpr int kOtherTrapPort = 10162;

}  // namespace trap_test
