// Loopback addresses of the snmpengine_agents_test executable (see
// tests/support/agent_peers.h for the plan across executables).
#pragma once

namespace engine_test {

constexpr const char* kSimAddress = "127.0.0.2";        // snmpsimd, public.snmprec
constexpr const char* kSnmpdAddress = "127.0.0.3";      // Net-SNMP snmpd
constexpr const char* kResponderAddress = "127.0.0.4";  // scripted responder
constexpr const char* kOtherAddress = "127.0.0.5";      // the responder's second address
constexpr const char* kSilentAddress = "127.0.0.6";     // nothing listens here

}  // namespace engine_test
