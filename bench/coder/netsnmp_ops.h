// Net-SNMP's library doing the same work as our coder, for side-by-side timing. Kept in its
// own translation unit: its headers define names and macros that must not meet ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coderbench {

// A PDU and session made by Net-SNMP from a whole encoded message, ready to be encoded again.
struct NetSnmpEncoder;

NetSnmpEncoder* netsnmp_encoder_create(const std::vector<uint8_t>& message);
void netsnmp_encoder_free(NetSnmpEncoder* encoder);

// Encodes the message once; returns its length (0 on failure). `out` receives a copy of the
// bytes when it is not null.
size_t netsnmp_encode_once(NetSnmpEncoder* encoder, std::vector<uint8_t>* out);

// Decodes a whole message into a PDU and releases it; false when the library refuses it.
bool netsnmp_decode_once(const std::vector<uint8_t>& message);

}  // namespace coderbench
