/*
 * Builds and reads SNMP version 1 messages: a sequence of version, community and one PDU. To send,
 * a message is created with its community and then encoded around a PDU that already holds its own
 * encoding. To receive, decode checks the outer layers and returns a new message whose pdu field
 * points into its own copy of the bytes. Both kinds end in snmp_message_free.
 */
#include "snmplib/snmp_message.h"

#include <cstdlib>
#include <cstring>

#include "snmplib/ber.h"
#include "snmplib/snmp_coder_status.h"

SnmpMessage* snmp_message_create(LONG version, const SnmpOctets* community) noexcept {
    if (version != SNMP_VERSION_1 || community == nullptr) {
        return nullptr;
    }
    // Zeroed memory leaves encoded null, so the first encode and snmp_message_free can pass it to
    // free.
    auto* message = static_cast<SnmpMessage*>(std::calloc(1, sizeof(SnmpMessage)));
    if (message == nullptr) {
        return nullptr;
    }
    message->version = version;
    message->community = snmp_octets_copy(community);
    if (message->community == nullptr) {
        std::free(message);
        return nullptr;
    }
    return message;
}

LONG snmp_message_encode(SnmpMessage* message, const SnmpPdu* pdu) noexcept {
    if (message == nullptr || pdu == nullptr || message->community == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    if (pdu->encoded == nullptr || pdu->encodedLength == 0) {
        return SNMP_CODER_NOT_ENCODED;
    }
    const SnmpOctets& community = *message->community;
    // With version 0 (3 bytes), a 6-byte community (8 bytes) and a 28-byte PDU, content is 39 and
    // total 41.
    size_t content = ber::item_size(ber::signed_size(message->version)) +
                     ber::item_size(community.length) + pdu->encodedLength;
    size_t total = ber::item_size(content);
    // encodedLength is a DWORD, so a larger total would be cut by the cast below.
    if (total > 0xFFFFFFFFu) {
        return SNMP_CODER_NO_MEMORY;
    }
    auto* buffer = static_cast<BYTE*>(std::malloc(total));
    if (buffer == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    ber::Writer out{buffer};
    out.put_header(ber::TAG_SEQUENCE, content);
    out.put_signed(ber::TAG_INTEGER, message->version);
    out.put_octets(ber::TAG_OCTET_STRING, community.bytes, community.length);
    out.put_raw(pdu->encoded, pdu->encodedLength);
    // The old encoding goes only once the new one is complete, so a failed call leaves the message
    // as it was.
    std::free(message->encoded);
    message->encoded = buffer;
    message->encodedLength = static_cast<DWORD>(total);
    // After a decode, pdu points into the buffer just freed, so it must not survive it.
    message->pdu = nullptr;
    message->pduLength = 0;
    return SNMP_CODER_OK;
}

LONG snmp_message_decode(const BYTE* bytes, DWORD length, SnmpMessage** out) noexcept {
    if (out == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    *out = nullptr;
    if (bytes == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    ber::Reader input{bytes, length};
    ber::Reader sequence;
    LONG status = input.expect_item(ber::TAG_SEQUENCE, &sequence);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    if (!input.empty()) {
        return SNMP_CODER_TRAILING;
    }
    ber::Reader item;
    status = sequence.expect_item(ber::TAG_INTEGER, &item);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    LONG version = 0;
    status = ber::decode_signed(item, &version);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    if (version != SNMP_VERSION_1) {
        return SNMP_CODER_BAD_VERSION;
    }
    ber::Reader community;
    status = sequence.expect_item(ber::TAG_OCTET_STRING, &community);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    // The PDU must be one complete item that ends the message; its inside is checked by
    // snmp_pdu_decode.
    const BYTE* pduStart = sequence.at;
    size_t pduLength = sequence.remaining;
    BYTE tag;
    status = sequence.read_item(&tag, &item);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    if (tag < SNMP_PDU_GET || tag > SNMP_PDU_TRAP) {
        return SNMP_CODER_BAD_TAG;
    }
    if (!sequence.empty()) {
        return SNMP_CODER_TRAILING;
    }

    // Allocation starts only after every check has passed, so the returns above have nothing to
    // release.
    auto* message = static_cast<SnmpMessage*>(std::calloc(1, sizeof(SnmpMessage)));
    if (message == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    message->encoded = static_cast<BYTE*>(std::malloc(length));
    // The view borrows the caller's bytes just long enough to be copied; the cast only fits the
    // struct's pointer type.
    SnmpOctets view{const_cast<BYTE*>(community.at), static_cast<DWORD>(community.remaining)};
    message->community = snmp_octets_copy(&view);
    if (message->encoded == nullptr || message->community == nullptr) {
        snmp_message_free(message);
        return SNMP_CODER_NO_MEMORY;
    }
    std::memcpy(message->encoded, bytes, length);
    message->encodedLength = length;
    message->version = version;
    // The PDU's offset is carried over to the copy, so the caller's buffer may go away. In the
    // 41-byte example it is 2 + 3 + 8 = 13.
    message->pdu = message->encoded + (pduStart - bytes);
    message->pduLength = static_cast<DWORD>(pduLength);
    *out = message;
    return SNMP_CODER_OK;
}

void snmp_message_free(SnmpMessage* message) noexcept {
    if (message == nullptr) {
        return;
    }
    // pdu is not freed by itself because it lies inside this buffer.
    std::free(message->encoded);
    snmp_octets_free(message->community);
    std::free(message);
}
