// An SNMPv1 session of Net-SNMP's single-session API, the reference our benchmarks measure
// against. In its own translation unit: Net-SNMP's headers define names and macros that
// must not meet ours.
#pragma once

#include <string>

namespace benchsupport {

// A session to address:161 with community, or null on failure. The library's one-time
// start-up runs at the first call and is not part of any measured exchange.
// The result is Net-SNMP's opaque session handle (for snmp_sess_synch_response).
void* netsnmp_session_open(const std::string& address, const std::string& community,
                           long timeoutMicroseconds, int retries);

// Closes a session from netsnmp_session_open; null is ignored.
void netsnmp_session_close(void* session);

}  // namespace benchsupport
