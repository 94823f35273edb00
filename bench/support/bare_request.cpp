// Kept apart from the bare socket: our WinSock header and the host's socket headers
// cannot meet in one file.
#include "bench/support/bare_exchange.h"

#include "snmplib/engine/snmp_engine_exchange.h"
#include "snmplib/engine/snmp_request.h"
#include "snmplib/text/snmp_engine_status.h"

namespace benchsupport {

// Builds a request PDU, adds the names in order, encodes it and copies the bytes out, so the
// caller owns a plain vector and nothing of the engine's outlives the call.
std::vector<std::uint8_t> EncodeRequest(int pduType, const std::vector<std::string>& names,
                                        const char* community) {
    // The target points into this string, so it has to live until the encoding is done.
    std::string communityText = community;
    SnmpTarget target{};
    target.communityKind = 2;
    target.community = reinterpret_cast<BYTE*>(communityText.data());
    target.communityLength = static_cast<LONG>(communityText.size());
    SnmpPdu* request = nullptr;
    if (nms_snmp_make_request(static_cast<WORD>(pduType), nullptr, &request) != NMS_SNMP_OK)
        return {};
    for (const std::string& name : names) {
        if (nms_snmp_add_var(request, name.c_str(), nullptr) != NMS_SNMP_OK) {
            nms_snmp_free_pdu(request);
            return {};
        }
    }
    SnmpDatagram datagram;
    const LONG encoded = snmp_engine_encode(request, &target, &datagram);
    // Freed before the result is looked at, so that success and failure both release it.
    nms_snmp_free_pdu(request);
    if (encoded != NMS_SNMP_OK)
        return {};
    // Copied before the datagram is released, as the release ends the use of its buffer.
    std::vector<std::uint8_t> bytes(datagram.bytes, datagram.bytes + datagram.length);
    snmp_engine_release(&datagram);
    return bytes;
}

}  // namespace benchsupport
