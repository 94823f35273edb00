// One GET through Net-SNMP's library from session open to close, in its own translation
// unit: its headers define names and macros that must not meet ours.
#pragma once

#include <string>

namespace probebench {

// Opens an SNMPv1 session to address:161 with community (10-second time-out, 3 retries,
// as the probe uses), GETs oid, closes the session. *value receives the answer's octet
// string. False when anything fails.
bool netsnmp_session_get(const std::string& address, const std::string& community,
                         const std::string& oidText, std::string* value);

}  // namespace probebench
