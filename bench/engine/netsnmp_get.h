// A GET through Net-SNMP's synchronous API, in its own translation unit: its headers
// define names and macros that must not meet ours.
#pragma once

#include <string>

namespace enginebench {

struct NetSnmpSession;

// An SNMPv1 session to address:161 with community; null on failure.
NetSnmpSession* netsnmp_open(const std::string& address, const std::string& community);
void netsnmp_close(NetSnmpSession* session);

// One GET of oid; true when the agent answered without error.
bool netsnmp_get(NetSnmpSession* session, const std::string& oidText);

}  // namespace enginebench
