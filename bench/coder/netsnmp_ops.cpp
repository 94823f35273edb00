/*
 * Parses a complete message into Net-SNMP's own PDU and builds it again, so that the library can
 * be timed on bytes made elsewhere. An encoder is prepared once and reused: repeated encodings
 * share its session, PDU and buffer. Decoding keeps no state and starts with a new session and PDU
 * for each message.
 */
#include "bench/coder/netsnmp_ops.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>

namespace coderbench {

// `session.community` points into `community`, so that vector must stay unchanged while the
// session is in use. `buffer` comes from malloc because snmp_build may reallocate it, updating
// `size` as well.
struct NetSnmpEncoder {
    netsnmp_session session;
    netsnmp_pdu* pdu;
    std::vector<u_char> community;
    u_char* buffer;
    size_t size;
};

namespace {

constexpr size_t BUFFER_SIZE = 4096;

netsnmp_pdu* parse(const std::vector<uint8_t>& message) {
    netsnmp_session session;
    snmp_sess_init(&session);
    // Allocated with calloc because snmp_free_pdu releases it with free, and zeroed so that a
    // parse that stops halfway leaves null pointers to clean up.
    auto* pdu = static_cast<netsnmp_pdu*>(std::calloc(1, sizeof(netsnmp_pdu)));
    std::vector<uint8_t> copy = message;  // the parser takes a non-const buffer
    if (snmp_parse(nullptr, &session, pdu, copy.data(), copy.size()) != 0) {
        snmp_free_pdu(pdu);
        return nullptr;
    }
    return pdu;
}

}  // namespace

NetSnmpEncoder* netsnmp_encoder_create(const std::vector<uint8_t>& message) {
    netsnmp_pdu* pdu = parse(message);
    if (pdu == nullptr) {
        return nullptr;
    }
    auto* encoder = new NetSnmpEncoder;
    encoder->pdu = pdu;
    encoder->community.assign(pdu->community, pdu->community + pdu->community_len);
    snmp_sess_init(&encoder->session);
    encoder->session.version = SNMP_VERSION_1;
    encoder->session.community = encoder->community.data();
    encoder->session.community_len = encoder->community.size();
    encoder->size = BUFFER_SIZE;
    encoder->buffer = static_cast<u_char*>(std::malloc(BUFFER_SIZE));
    return encoder;
}

void netsnmp_encoder_free(NetSnmpEncoder* encoder) {
    if (encoder != nullptr) {
        snmp_free_pdu(encoder->pdu);
        std::free(encoder->buffer);
        delete encoder;
    }
}

size_t netsnmp_encode_once(NetSnmpEncoder* encoder, std::vector<uint8_t>* out) {
    size_t offset = 0;
    if (snmp_build(&encoder->buffer, &encoder->size, &offset, &encoder->session, encoder->pdu) !=
        0) {
        return 0;
    }
    if (out != nullptr) {
        // Reverse encoding fills the buffer from its end: with a size of 4096 and 43 bytes
        // written, the message starts at 4053. Forward encoding starts at 0.
        const u_char* start =
            netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE)
                ? encoder->buffer + encoder->size - offset
                : encoder->buffer;
        out->assign(start, start + offset);
    }
    return offset;
}

bool netsnmp_decode_once(const std::vector<uint8_t>& message) {
    netsnmp_pdu* pdu = parse(message);
    // A refused message gives a null PDU here, which snmp_free_pdu accepts.
    snmp_free_pdu(pdu);
    return pdu != nullptr;
}

}  // namespace coderbench
