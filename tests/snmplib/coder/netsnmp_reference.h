// Net-SNMP's library as the reference coder. Kept in its own translation unit: its headers
// define names and macros that must not meet ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/coder/pdu_view.h"

namespace codertest {

// Decodes a whole SNMPv1 message with Net-SNMP's library. False when the library refuses
// it or the message holds a type the view cannot show.
bool netsnmp_decode(const std::vector<uint8_t>& message, PduView* view, std::string* community);

// Encodes a whole SNMPv1 message with Net-SNMP's library; empty when it refuses.
std::vector<uint8_t> netsnmp_encode(const PduView& view, const std::string& community);

}  // namespace codertest
