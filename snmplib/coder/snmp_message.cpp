/*
 * Builds, encodes, splits, decodes and frees the wrapper around one SNMPv1 PDU. On the way out,
 * snmp_message_create copies the community and snmp_message_encode wraps a PDU that already has
 * its own encoding. On the way in, snmp_message_split checks the datagram and gives pointers into
 * it; snmp_message_decode runs that same check first, then copies the datagram and moves those
 * pointers onto the copy. Both kinds of message share one block layout, so snmp_message_free
 * handles either.
 */
#include "snmplib/coder/snmp_message.h"

#include <cstdlib>
#include <cstring>

#include "snmplib/coder/ber.h"
#include "snmplib/coder/snmp_coder_status.h"

namespace {

// A message is one allocation: the record, its community record, then a run of bytes: the
// community's bytes for a message made here, the whole datagram for a decoded one (whose
// community and PDU point into it). Only an encoding made later lives on its own.
struct MessageBlock {
    // Must stay the first member: trailing_bytes casts the message pointer back to the block, and
    // snmp_message_free passes that same pointer to free.
    SnmpMessage message;
    SnmpOctets community;
};

// The trailing bytes are left uninitialized for the caller to fill; the two records start out
// zeroed, so encoded is null until there is an encoding.
SnmpMessage* allocate(size_t trailing) {
    auto* block = static_cast<MessageBlock*>(std::malloc(sizeof(MessageBlock) + trailing));
    if (block == nullptr) {
        return nullptr;
    }
    block->message = SnmpMessage{};
    block->community = SnmpOctets{};
    block->message.community = &block->community;
    return &block->message;
}

BYTE* trailing_bytes(SnmpMessage* message) {
    return reinterpret_cast<BYTE*>(reinterpret_cast<MessageBlock*>(message) + 1);
}

// An encoding that starts at the trailing bytes is the decoded datagram, which is part of the
// block and must not be passed to free. It stays in memory after this call, so a decoded message's
// community is still readable.
void release_encoding(SnmpMessage* message) {
    if (message->encoded != trailing_bytes(message)) {
        std::free(message->encoded);
    }
    message->encoded = nullptr;
    message->encodedLength = 0;
}

}  // namespace

SnmpMessage* snmp_message_create(LONG version, const SnmpOctets* community) noexcept {
    if (version != SNMP_VERSION_1 || community == nullptr ||
        (community->bytes == nullptr && community->length != 0)) {
        return nullptr;
    }
    SnmpMessage* message = allocate(community->length);
    if (message == nullptr) {
        return nullptr;
    }
    message->version = version;
    message->community->length = community->length;
    if (community->length != 0) {
        message->community->bytes = trailing_bytes(message);
        std::memcpy(message->community->bytes, community->bytes, community->length);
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
    // With version 0 (one content byte, 3 as an item), a 6-byte community (8 as an item) and a
    // 28-byte PDU, content is 39 and total is 41.
    size_t content = ber::item_size(ber::signed_size(message->version)) +
                     ber::item_size(community.length) + pdu->encodedLength;
    size_t total = ber::item_size(content);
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
    // Dropped only once the new bytes are complete, so a failed call leaves the earlier encoding
    // in place.
    release_encoding(message);
    message->encoded = buffer;
    message->encodedLength = static_cast<DWORD>(total);
    // In a decoded message these pointed into the received datagram, which encoded no longer
    // refers to.
    message->pdu = nullptr;
    message->pduLength = 0;
    return SNMP_CODER_OK;
}

LONG snmp_message_split(const BYTE* bytes, DWORD length, SnmpMessageParts* out) noexcept {
    if (out == nullptr || bytes == nullptr) {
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
    // Start and length are taken before read_item moves the reader, so they cover the PDU's tag
    // and length bytes too, which snmp_pdu_decode reads first.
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
    out->version = version;
    out->community = community.at;
    out->communityLength = static_cast<DWORD>(community.remaining);
    out->pdu = pduStart;
    out->pduLength = static_cast<DWORD>(pduLength);
    return SNMP_CODER_OK;
}

LONG snmp_message_decode(const BYTE* bytes, DWORD length, SnmpMessage** out) noexcept {
    if (out == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    *out = nullptr;
    SnmpMessageParts parts{};
    const LONG status = snmp_message_split(bytes, length, &parts);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    SnmpMessage* message = allocate(length);
    if (message == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    BYTE* copy = trailing_bytes(message);
    std::memcpy(copy, bytes, length);
    message->encoded = copy;
    message->encodedLength = length;
    message->version = parts.version;
    message->community->length = parts.communityLength;
    if (parts.communityLength != 0) {
        // An offset in the datagram is the same offset in the copy: after a 2-byte SEQUENCE
        // header, the 3-byte version and a 2-byte community header, the community starts at copy +
        // 7.
        message->community->bytes = copy + (parts.community - bytes);
    }
    message->pdu = copy + (parts.pdu - bytes);
    message->pduLength = parts.pduLength;
    *out = message;
    return SNMP_CODER_OK;
}

void snmp_message_free(SnmpMessage* message) noexcept {
    if (message == nullptr) {
        return;
    }
    // Has to run before the block is freed, since it reads the record.
    release_encoding(message);
    std::free(message);
}
