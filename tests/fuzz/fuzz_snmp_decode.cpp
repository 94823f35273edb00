// libFuzzer target for the SNMPv1 message and PDU decoders. Whatever decodes must encode
// again and decode to the same PDU; anything else must be refused cleanly. Crashes, leaks
// and reads out of bounds are caught by the sanitizers the target is built with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "snmplib/coder/snmp_coder.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool same_octets(const SnmpOctets* a, const SnmpOctets* b) {
    DWORD la = a != nullptr ? a->length : 0;
    DWORD lb = b != nullptr ? b->length : 0;
    return la == lb && (la == 0 || std::memcmp(a->bytes, b->bytes, la) == 0);
}

bool same_oid(const SnmpOid* a, const SnmpOid* b) {
    return snmp_oid_compare(a, b) == 0;
}

bool same_value(const SnmpValue& a, const SnmpValue& b) {
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case SNMP_TYPE_INTEGER:
        case SNMP_TYPE_TIMETICKS:
            return a.signedValue == b.signedValue;
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
            return a.unsignedValue == b.unsignedValue;
        case SNMP_TYPE_OBJECT_ID:
            return same_oid(a.oid, b.oid);
        case SNMP_TYPE_NULL:
            return true;
        default:
            return same_octets(a.octets, b.octets);
    }
}

bool same_pdu(const SnmpPdu& a, const SnmpPdu& b) {
    if (a.type != b.type || a.requestId != b.requestId || a.errorStatus != b.errorStatus ||
        a.errorIndex != b.errorIndex || !same_oid(a.enterprise, b.enterprise) ||
        !same_octets(a.agentAddress, b.agentAddress) || a.genericTrap != b.genericTrap ||
        a.specificTrap != b.specificTrap || a.timeStamp != b.timeStamp) {
        return false;
    }
    const SnmpVarBind* x = a.first;
    const SnmpVarBind* y = b.first;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        if (!same_oid(x->name, y->name) || !same_value(x->value, y->value)) {
            return false;
        }
    }
    return x == nullptr && y == nullptr;
}

// Decodes a PDU; when it decodes, it must survive encode, copy and decode unchanged, and
// wrapped into a message with `community` it must come back the same too.
void check_pdu(const BYTE* bytes, DWORD length, const SnmpOctets* community) {
    SnmpPdu* pdu = nullptr;
    if (snmp_pdu_decode(bytes, length, &pdu) != SNMP_CODER_OK) {
        check(pdu == nullptr);
        return;
    }
    SnmpPdu* copy = snmp_pdu_copy(pdu);
    check(copy != nullptr && same_pdu(*pdu, *copy));
    check(snmp_pdu_encode(copy) == SNMP_CODER_OK);

    SnmpPdu* again = nullptr;
    check(snmp_pdu_decode(copy->encoded, copy->encodedLength, &again) == SNMP_CODER_OK);
    check(same_pdu(*pdu, *again));
    snmp_pdu_free(again);

    if (community != nullptr) {
        SnmpMessage* message = snmp_message_create(SNMP_VERSION_1, community);
        check(message != nullptr);
        check(snmp_message_encode(message, copy) == SNMP_CODER_OK);
        SnmpMessage* decoded = nullptr;
        check(snmp_message_decode(message->encoded, message->encodedLength, &decoded) ==
              SNMP_CODER_OK);
        check(same_octets(decoded->community, community));
        check(snmp_pdu_decode(decoded->pdu, decoded->pduLength, &again) == SNMP_CODER_OK);
        check(same_pdu(*pdu, *again));
        snmp_pdu_free(again);
        snmp_message_free(decoded);
        snmp_message_free(message);
    }
    snmp_pdu_free(copy);
    snmp_pdu_free(pdu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;  // larger than any datagram the engine receives
    }
    DWORD length = static_cast<DWORD>(size);
    SnmpMessage* message = nullptr;
    if (snmp_message_decode(data, length, &message) == SNMP_CODER_OK) {
        check_pdu(message->pdu, message->pduLength, message->community);
        snmp_message_free(message);
    } else {
        check(message == nullptr);
    }
    // The PDU decoder on its own, on the same bytes.
    check_pdu(data, length, nullptr);
    return 0;
}
