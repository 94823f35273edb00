// Variables as lines of a .snmprec data file, the form an agent simulator serves:
// "OID|TAG|VALUE", the OID dotted without a leading dot, the tag the value's BER type.
#pragma once

#include <string>

#include "snmplib/coder/snmp_value.h"

namespace zentctl {

// The "TAG|VALUE" part for `value`, into *field. Integer 2, OctetString 4, Null 5 (empty),
// ObjectIdentifier 6 (dotted), IpAddress 64 (dotted), Counter32 65, Gauge32 66, TimeTicks 67
// (unsigned), Opaque "68x" (hex). An octet string is written as it is when every byte is
// printable ASCII and it does not end in a blank (a reader strips the line's blanks);
// otherwise in the hex form "4x" with two lower-case digits per byte. Constructed forms are
// written as their primitive type. False for a type that has no record form (the
// noSuchName marker, unknown types) or a malformed value; *field is then empty.
bool SnmprecField(const SnmpValue& value, std::string* field);

// The whole line "OID|TAG|VALUE" without its line end, for a dotted OID text.
std::string SnmprecLine(const std::string& oid, const std::string& field);

}  // namespace zentctl
