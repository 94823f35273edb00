// A deliberately small SNMPv1 message reader and writer for the test peers.
//
// It is independent of the library's own message coder so that the scripted responder and
// the agent readiness probe do not share faults with the code under test. It understands
// exactly what the peers need: Message ::= SEQUENCE { version, community, PDU } with
// GetRequest/GetNext/GetResponse/Set PDUs and primitive variable values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zent_test {

// One variable binding as it travels: the name's components and the value's BER tag with
// its content bytes (not re-interpreted).
struct BerVarBind {
    std::vector<std::uint32_t> name;
    std::uint8_t tag = 0x05;
    std::vector<std::uint8_t> content;
};

struct BerPacket {
    std::int32_t version = 0;
    std::string community;
    std::uint8_t pduType = 0xA0;
    std::int32_t requestId = 0;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
    std::vector<BerVarBind> vars;
};

// Returns false for anything that is not a well-formed message of the shape above.
bool BerParse(const std::uint8_t* data, std::size_t length, BerPacket* out);
std::vector<std::uint8_t> BerEncode(const BerPacket& packet);

// Value builders.
BerVarBind BerInteger(std::vector<std::uint32_t> name, std::int32_t value);
BerVarBind BerOctets(std::vector<std::uint32_t> name, const std::string& bytes);
BerVarBind BerNull(std::vector<std::uint32_t> name);
BerVarBind BerUnsigned(std::vector<std::uint32_t> name, std::uint8_t tag, std::uint32_t value);

// "1.3.6.1" to components; no validation beyond digits and dots.
std::vector<std::uint32_t> BerOid(const std::string& dotted);
std::string BerOidText(const std::vector<std::uint32_t>& name);

}  // namespace zent_test
