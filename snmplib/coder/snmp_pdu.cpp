/*
 * Turns PDUs into BER bytes and back, and manages their life. Encoding walks the binding list
 * twice: the first pass checks every field and records its size, the second writes into a buffer
 * of exactly the total, either the PDU alone or with a message around it. Decoding reads the outer
 * item, the header fields and then one binding at a time, appending each to a zeroed PDU that is
 * freed whole if a step fails. A PDU owns its bindings, enterprise, agent address and the encoding
 * stored by snmp_pdu_encode.
 */
#include "snmplib/coder/snmp_pdu.h"

#include <cstdlib>
#include <cstring>

#include "snmplib/coder/ber.h"
#include "snmplib/coder/snmp_coder_alloc.h"
#include "snmplib/coder/snmp_coder_status.h"

namespace {

// A range test, so it relies on the PDU types being consecutive values from SNMP_PDU_GET to
// SNMP_PDU_TRAP.
bool is_pdu_type(WORD type) {
    return type >= SNMP_PDU_GET && type <= SNMP_PDU_TRAP;
}

// ---------------------------------------------------------------------------------------
// Encoding: sizes first, then one write into a buffer of exactly that size.

// Sizes of one binding, computed once in the sizing pass and reused by the writing pass.
struct BindingSizes {
    size_t name;     // content bytes of the name
    size_t value;    // content bytes of the value
    size_t binding;  // content bytes of the binding's SEQUENCE
};

// Room for the usual case (a batch is at most 16 bindings) without an allocation.
constexpr size_t INLINE_BINDINGS = 32;

// A missing record counts as an empty string, so a null octet string is encoded with no content,
// while a null IpAddress fails the length test of 4.
size_t octets_length(const SnmpOctets* octets) {
    return octets != nullptr ? octets->length : 0;
}

const BYTE* octets_bytes(const SnmpOctets* octets) {
    return octets != nullptr ? octets->bytes : nullptr;
}

// Gives the content bytes only, without the value's own tag and length. This is also where a value
// is refused: put_value has no way to fail, so whatever it would dereference must be checked here.
// The cases of the two functions have to agree, or the writing pass would not fill the buffer
// exactly.
LONG value_size(const SnmpValue& value, size_t* size) {
    switch (value.type) {
        case SNMP_TYPE_INTEGER:
            *size = ber::signed_size(value.signedValue);
            return SNMP_CODER_OK;
        // Ticks are unsigned on the wire but kept in the signed field: 3000000000 is held as
        // -1294967296, and the cast brings it back.
        case SNMP_TYPE_TIMETICKS:
            *size = ber::unsigned_size(static_cast<DWORD>(value.signedValue));
            return SNMP_CODER_OK;
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
            *size = ber::unsigned_size(value.unsignedValue);
            return SNMP_CODER_OK;
        case SNMP_TYPE_NULL:
            *size = 0;
            return SNMP_CODER_OK;
        case SNMP_TYPE_OBJECT_ID:
            // Also covers an OID that has no BER form, for which oid_size returns false.
            if (value.oid == nullptr ||
                !ber::oid_size(value.oid->components, value.oid->count, size)) {
                return SNMP_CODER_BAD_OID;
            }
            return SNMP_CODER_OK;
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_OPAQUE:
            *size = octets_length(value.octets);
            return SNMP_CODER_OK;
        case SNMP_TYPE_IPADDRESS:
            if (octets_length(value.octets) != 4) {
                return SNMP_CODER_BAD_VALUE;
            }
            *size = 4;
            return SNMP_CODER_OK;
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED:
            // The address sits in an inner OCTET STRING: 4 bytes become an item of 6, and that 6
            // is the content size of the outer constructed item.
            if (octets_length(value.octets) != 4) {
                return SNMP_CODER_BAD_VALUE;
            }
            *size = ber::item_size(4);
            return SNMP_CODER_OK;
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
            // One primitive OCTET STRING segment inside the constructed item.
            *size = ber::item_size(octets_length(value.octets));
            return SNMP_CODER_OK;
        default:
            return SNMP_CODER_BAD_TYPE;  // the noSuchName marker and unknown types
    }
}

// Must follow a successful value_size for the same value, with the size it gave. The size matters
// only for OIDs and constructed strings; the other cases work it out from the value.
void put_value(ber::Writer& out, const SnmpValue& value, size_t size) {
    BYTE tag = static_cast<BYTE>(value.type);
    switch (value.type) {
        case SNMP_TYPE_INTEGER:
            out.put_signed(tag, value.signedValue);
            break;
        case SNMP_TYPE_TIMETICKS:
            out.put_unsigned(tag, static_cast<DWORD>(value.signedValue));
            break;
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
            out.put_unsigned(tag, value.unsignedValue);
            break;
        case SNMP_TYPE_NULL:
            out.put_null();
            break;
        case SNMP_TYPE_OBJECT_ID:
            out.put_oid(value.oid->components, value.oid->count, size);
            break;
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
            // The size already includes the inner segment's tag and length, so the outer header is
            // followed by exactly one complete OCTET STRING item.
            out.put_header(tag, size);
            out.put_octets(ber::TAG_OCTET_STRING, octets_bytes(value.octets),
                           octets_length(value.octets));
            break;
        default:  // the primitive octet string types
            out.put_octets(tag, octets_bytes(value.octets), octets_length(value.octets));
            break;
    }
}

// Content bytes of the fields before the binding list.
LONG header_fields_size(const SnmpPdu& pdu, size_t* size, size_t* enterpriseSize) {
    // The enterprise size is left untouched on this path; put_header_fields does not use it for
    // these types.
    if (pdu.type != SNMP_PDU_TRAP) {
        *size = ber::item_size(ber::signed_size(pdu.requestId)) +
                ber::item_size(ber::signed_size(pdu.errorStatus)) +
                ber::item_size(ber::signed_size(pdu.errorIndex));
        return SNMP_CODER_OK;
    }
    // A trap needs its enterprise and a 4-byte agent address. Checking both here lets
    // put_header_fields dereference them without a test.
    if (pdu.enterprise == nullptr ||
        !ber::oid_size(pdu.enterprise->components, pdu.enterprise->count, enterpriseSize)) {
        return SNMP_CODER_BAD_OID;
    }
    if (octets_length(pdu.agentAddress) != 4) {
        return SNMP_CODER_BAD_VALUE;
    }
    *size = ber::item_size(*enterpriseSize) + ber::item_size(4) +
            ber::item_size(ber::signed_size(pdu.genericTrap)) +
            ber::item_size(ber::signed_size(pdu.specificTrap)) +
            ber::item_size(ber::unsigned_size(pdu.timeStamp));
    return SNMP_CODER_OK;
}

// Writes the fields in the order in which decode_request_fields and decode_trap_fields read them.
// A field added here must also be added to header_fields_size, since the buffer has no spare room.
void put_header_fields(ber::Writer& out, const SnmpPdu& pdu, size_t enterpriseSize) {
    if (pdu.type != SNMP_PDU_TRAP) {
        out.put_signed(ber::TAG_INTEGER, pdu.requestId);
        out.put_signed(ber::TAG_INTEGER, pdu.errorStatus);
        out.put_signed(ber::TAG_INTEGER, pdu.errorIndex);
        return;
    }
    out.put_oid(pdu.enterprise->components, pdu.enterprise->count, enterpriseSize);
    out.put_octets(static_cast<BYTE>(SNMP_TYPE_IPADDRESS), pdu.agentAddress->bytes, 4);
    out.put_signed(ber::TAG_INTEGER, pdu.genericTrap);
    out.put_signed(ber::TAG_INTEGER, pdu.specificTrap);
    out.put_unsigned(static_cast<BYTE>(SNMP_TYPE_TIMETICKS), pdu.timeStamp);
}

// The message around a PDU that is encoded straight into the message's bytes, and the
// caller's room for it (null when it has none).
struct MessageWrap {
    // The version and community are written ahead of the PDU, in the same pass.
    LONG version;
    const SnmpOctets* community;
    // Borrowed from the caller: it is used when the whole message fits, and is not freed here.
    BYTE* room;
    size_t roomSize;
};

// Encodes the PDU into a new malloc'd block (or the wrap's room, when it has enough): the
// PDU alone, or (with `wrap`) the whole message SEQUENCE { version, community, PDU }.
LONG encode_with(SnmpPdu* pdu, BindingSizes* sizes, const MessageWrap* wrap, BYTE** bytes,
                 DWORD* length) {
    // No buffer exists until the sizing pass has accepted every field, so the early returns below
    // have nothing to release. The PDU itself is only read; the result goes out through bytes and
    // length, which are set on success alone.
    size_t headerSize = 0;
    size_t enterpriseSize = 0;
    LONG status = header_fields_size(*pdu, &headerSize, &enterpriseSize);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    size_t listSize = 0;
    size_t i = 0;
    // Entry i of sizes belongs to the i-th binding of the list, so the array needs at least as
    // many entries as the list has bindings.
    for (const SnmpVarBind* b = pdu->first; b != nullptr; b = b->next, ++i) {
        BindingSizes& s = sizes[i];
        if (b->name == nullptr || !ber::oid_size(b->name->components, b->name->count, &s.name)) {
            return SNMP_CODER_BAD_OID;
        }
        status = value_size(b->value, &s.value);
        if (status != SNMP_CODER_OK) {
            return status;
        }
        // For the name 1.3.6.1.2.1.1.3.0 (8 content bytes, as the first two components share one)
        // with a null value, the items take 10 and 2 bytes: the binding's content is 12 and the
        // list grows by 14.
        s.binding = ber::item_size(s.name) + ber::item_size(s.value);
        listSize += ber::item_size(s.binding);
    }
    size_t contentSize = headerSize + ber::item_size(listSize);
    size_t pduTotal = ber::item_size(contentSize);
    size_t messageContent = 0;
    size_t total = pduTotal;
    // With a wrap, the complete PDU item becomes the last part of the message's content, so one
    // buffer serves both and the PDU is not encoded separately and copied.
    if (wrap != nullptr) {
        messageContent = ber::item_size(ber::signed_size(wrap->version)) +
                         ber::item_size(wrap->community->length) + pduTotal;
        total = ber::item_size(messageContent);
    }
    // The length is handed back as a DWORD, so a larger total could not be reported.
    if (total > 0xFFFFFFFFu) {
        return SNMP_CODER_NO_MEMORY;
    }
    BYTE* buffer = nullptr;
    // Room that is too small is not an error: the message then goes into a malloc'd block. The
    // caller must compare the returned pointer with its room to know whether there is a block to
    // free.
    if (wrap != nullptr && wrap->room != nullptr && total <= wrap->roomSize) {
        buffer = wrap->room;
    } else {
        buffer = static_cast<BYTE*>(std::malloc(total));
        if (buffer == nullptr) {
            return SNMP_CODER_NO_MEMORY;
        }
    }
    ber::Writer out{buffer};
    if (wrap != nullptr) {
        // From here on headers come before their content, which is possible only because every
        // nested size is already known.
        out.put_header(ber::TAG_SEQUENCE, messageContent);
        out.put_signed(ber::TAG_INTEGER, wrap->version);
        out.put_octets(ber::TAG_OCTET_STRING, wrap->community->bytes, wrap->community->length);
    }
    out.put_header(static_cast<BYTE>(pdu->type), contentSize);
    put_header_fields(out, *pdu, enterpriseSize);
    out.put_header(ber::TAG_SEQUENCE, listSize);
    // The second walk must meet the same bindings in the same order as the first, because each
    // takes its sizes by position.
    i = 0;
    for (const SnmpVarBind* b = pdu->first; b != nullptr; b = b->next, ++i) {
        out.put_header(ber::TAG_SEQUENCE, sizes[i].binding);
        out.put_oid(b->name->components, b->name->count, sizes[i].name);
        put_value(out, b->value, sizes[i].value);
    }
    *bytes = buffer;
    *length = static_cast<DWORD>(total);
    return SNMP_CODER_OK;
}

// Provides one BindingSizes entry for each binding: on the stack for up to 32, otherwise from
// malloc. The array is needed only during the call and is freed whether or not the encoding
// worked.
LONG encode_sized(SnmpPdu* pdu, const MessageWrap* wrap, BYTE** bytes, DWORD* length) {
    DWORD count = snmp_pdu_count(pdu);
    if (count <= INLINE_BINDINGS) {
        BindingSizes sizes[INLINE_BINDINGS];
        return encode_with(pdu, sizes, wrap, bytes, length);
    }
    auto* sizes = static_cast<BindingSizes*>(std::malloc(count * sizeof(BindingSizes)));
    if (sizes == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    LONG status = encode_with(pdu, sizes, wrap, bytes, length);
    std::free(sizes);
    return status;
}

// ---------------------------------------------------------------------------------------
// Decoding.

// Constructed octet strings may nest segments; deeper nesting than this is refused.
constexpr int MAX_SEGMENT_DEPTH = 4;

// Room for the components of an OID: every byte without its top bit ends a
// sub-identifier, and the first sub-identifier holds two components, so the count is at most
// the byte count + 1 and exactly the number of ending bytes + 1. The cheap bound serves
// short OIDs; long ones are counted. 0 when the OID has too many components.
size_t oid_capacity(const ber::Reader& content) {
    // For 8 content bytes this gives room for 9 components, which is exact when each
    // sub-identifier fits one byte.
    size_t capacity = content.remaining + 1;
    if (capacity > SNMP_MAX_DECODED_OID) {
        size_t ends = 0;
        // Multi-byte sub-identifiers make the byte count too pessimistic: 200 bytes of which 100
        // have a clear top bit hold at most 101 components and are still accepted.
        for (size_t i = 0; i < content.remaining; ++i) {
            ends += (content.at[i] & 0x80) == 0;
        }
        capacity = ends + 1;
    }
    // The capacity is at least 1 even for empty content, so 0 is free to mean a refusal.
    return capacity > SNMP_MAX_DECODED_OID ? 0 : capacity;
}

LONG decode_oid_into(const ber::Reader& content, SnmpOid* oid, size_t capacity) {
    size_t count = 0;
    LONG status = ber::decode_oid(content, oid->components, capacity, &count);
    // Replaces the capacity set at allocation by the number of components decoded, which may be
    // smaller; the rest of the room stays unused.
    oid->count = static_cast<WORD>(count);
    return status;
}

// Allocates for the capacity first and decodes straight into the new OID. The output pointer is
// set only on success, so a failure leaves the caller nothing to free.
LONG make_oid(ber::Reader content, SnmpOid** out) {
    size_t capacity = oid_capacity(content);
    if (capacity == 0) {
        return SNMP_CODER_BAD_OID_DATA;
    }
    SnmpOid* oid = snmp_coder_new_oid(static_cast<DWORD>(capacity));
    if (oid == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    LONG status = decode_oid_into(content, oid, capacity);
    if (status != SNMP_CODER_OK) {
        snmp_oid_free(oid);
        return status;
    }
    *out = oid;
    return SNMP_CODER_OK;
}

LONG make_octets(const BYTE* bytes, size_t length, SnmpOctets** out) {
    // No limit here: the limit applies to strings built from caller data.
    SnmpOctets* octets = snmp_coder_new_octets(static_cast<DWORD>(length));
    // The output pointer keeps its earlier value on this path.
    if (octets == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    if (length != 0) {
        std::memcpy(octets->bytes, bytes, length);
    }
    *out = octets;
    return SNMP_CODER_OK;
}

// A primitive string's bytes, into the record its binding holds for them when there is
// one (of exactly their length), otherwise into a new record.
LONG take_octets(const ber::Reader& content, SnmpOctets** out) {
    // A null pointer means that the binding was allocated without room for a string. Otherwise
    // decode_binding asked for a record of exactly this content's length, so the copy below fills
    // it completely.
    if (*out == nullptr) {
        return make_octets(content.at, content.remaining, out);
    }
    if (content.remaining != 0) {
        std::memcpy((*out)->bytes, content.at, content.remaining);
    }
    return SNMP_CODER_OK;
}

// Appends the data of the segments of a constructed string to `buffer`, which has room
// for all of the constructed item's content (segment data is always shorter).
LONG gather_segments(ber::Reader content, int depth, BYTE* buffer, size_t* used) {
    // The outermost item is depth 1, so it may hold constructed segments down to depth 4 and a
    // fifth level is refused. This bounds the recursion whatever the input nests.
    if (depth > MAX_SEGMENT_DEPTH) {
        return SNMP_CODER_TOO_DEEP;
    }
    while (!content.empty()) {
        BYTE tag;
        ber::Reader segment;
        LONG status = content.read_item(&tag, &segment);
        if (status != SNMP_CODER_OK) {
            return status;
        }
        if (tag == ber::TAG_OCTET_STRING) {
            // The position in the buffer is shared by all levels, so data is joined in the order
            // it was received. Segments 04 02 61 62 and 04 01 63 take 7 content bytes and yield
            // the 3 bytes 61 62 63.
            for (size_t i = 0; i < segment.remaining; ++i) {
                buffer[(*used)++] = segment.at[i];
            }
        } else if (tag == (ber::TAG_OCTET_STRING | ber::TAG_CONSTRUCTED)) {
            status = gather_segments(segment, depth + 1, buffer, used);
            if (status != SNMP_CODER_OK) {
                return status;
            }
        } else {
            // Inside a constructed string only OCTET STRING segments are allowed, even when the
            // outer type is Opaque or IpAddress.
            return SNMP_CODER_BAD_TAG;
        }
    }
    return SNMP_CODER_OK;
}

LONG make_constructed_octets(ber::Reader content, SnmpOctets** out) {
    // The extra byte keeps the request above zero for empty content: malloc(0) may return null,
    // which would be taken for a lack of memory.
    auto* buffer = static_cast<BYTE*>(std::malloc(content.remaining + 1));
    if (buffer == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    size_t used = 0;
    LONG status = gather_segments(content, 1, buffer, &used);
    if (status == SNMP_CODER_OK) {
        // The joined length is known only now, so the data is copied into a record of the right
        // size and the larger working buffer is dropped.
        status = make_octets(buffer, used, out);
    }
    std::free(buffer);
    return status;
}

LONG decode_value(BYTE tag, ber::Reader content, SnmpValue* value) {
    LONG status = SNMP_CODER_OK;
    // The type is the tag itself, which is why put_value can cast it straight back to a tag.
    value->type = static_cast<SHORT>(tag);
    switch (tag) {
        case SNMP_TYPE_INTEGER:
            return ber::decode_signed(content, &value->signedValue);
        case SNMP_TYPE_TIMETICKS: {
            // Decoded as unsigned and then stored in the signed field, the reverse of the cast
            // made when encoding.
            DWORD ticks = 0;
            status = ber::decode_unsigned(content, &ticks);
            value->signedValue = static_cast<LONG>(ticks);
            return status;
        }
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
            return ber::decode_unsigned(content, &value->unsignedValue);
        case SNMP_TYPE_NULL:
            // A null value has no content bytes; any content makes the length wrong.
            return content.empty() ? SNMP_CODER_OK : SNMP_CODER_BAD_LENGTH;
        case SNMP_TYPE_OBJECT_ID:
            return make_oid(content, &value->oid);
        case SNMP_TYPE_IPADDRESS:
            if (content.remaining != 4) {
                return SNMP_CODER_BAD_VALUE;
            }
            return take_octets(content, &value->octets);
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_OPAQUE:
            return take_octets(content, &value->octets);
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
            // The constructed forms get a record of their own, because their data length is not
            // known until the segments have been joined.
            return make_constructed_octets(content, &value->octets);
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED:
            status = make_constructed_octets(content, &value->octets);
            // The length can be judged only after joining. On a mismatch the record stays attached
            // to the value, and decode_binding disposes of it with the binding.
            if (status == SNMP_CODER_OK && value->octets->length != 4) {
                return SNMP_CODER_BAD_VALUE;
            }
            return status;
        default:
            // Takes back the tag stored above, so that a refused value does not keep an unknown
            // type.
            value->type = 0;
            return SNMP_CODER_BAD_TAG;
    }
}

// Both items are located, and anything after them refused, before memory is taken. The sizes found
// this way let the binding, its name and a primitive string value be requested in one call.
LONG decode_binding(ber::Reader content, SnmpVarBind** out) {
    ber::Reader name;
    LONG status = content.expect_item(ber::TAG_OBJECT_ID, &name);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    BYTE tag;
    ber::Reader valueContent;
    status = content.read_item(&tag, &valueContent);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    if (!content.empty()) {
        return SNMP_CODER_TRAILING;
    }
    // Tested before the allocation, since 0 stands for an OID with too many components and not for
    // an empty one.
    size_t capacity = oid_capacity(name);
    if (capacity == 0) {
        return SNMP_CODER_BAD_OID_DATA;
    }
    // A primitive string value shares the binding's allocation (an IpAddress only with its
    // four bytes: decode_value refuses any other length).
    const bool primitiveString = tag == SNMP_TYPE_OCTET_STRING || tag == SNMP_TYPE_OPAQUE ||
                                 (tag == SNMP_TYPE_IPADDRESS && valueContent.remaining == 4);
    // The choice here has to match the cases of decode_value that call take_octets, which fills
    // the record if there is one. An IpAddress of another length gets a plain binding and is then
    // refused by decode_value.
    SnmpVarBind* binding = primitiveString ? snmp_coder_new_varbind_with_octets(
                                                 static_cast<DWORD>(capacity),
                                                 static_cast<DWORD>(valueContent.remaining))
                                           : snmp_coder_new_varbind(static_cast<DWORD>(capacity));
    if (binding == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    status = decode_oid_into(name, binding->name, capacity);
    if (status == SNMP_CODER_OK) {
        status = decode_value(tag, valueContent, &binding->value);
    }
    if (status != SNMP_CODER_OK) {
        // The binding has not been appended to a PDU yet, so it must be released here.
        snmp_varbind_free(binding);
        return status;
    }
    *out = binding;
    return SNMP_CODER_OK;
}

// Each step runs only while the status is still good, so the first failure is the one returned.
// Fields already stored, including the allocated enterprise and address, stay in the PDU for
// snmp_pdu_decode to free.
LONG decode_trap_fields(ber::Reader& content, SnmpPdu* pdu) {
    ber::Reader item;
    LONG status = content.expect_item(ber::TAG_OBJECT_ID, &item);
    if (status == SNMP_CODER_OK) {
        status = make_oid(item, &pdu->enterprise);
    }
    if (status == SNMP_CODER_OK) {
        status = content.expect_item(static_cast<BYTE>(SNMP_TYPE_IPADDRESS), &item);
    }
    if (status == SNMP_CODER_OK) {
        // The address is checked before it is copied, so the agent address of a decoded trap has 4
        // bytes, as encoding requires.
        status = item.remaining == 4 ? make_octets(item.at, 4, &pdu->agentAddress)
                                     : SNMP_CODER_BAD_VALUE;
    }
    if (status == SNMP_CODER_OK) {
        status = content.expect_item(ber::TAG_INTEGER, &item);
    }
    if (status == SNMP_CODER_OK) {
        status = ber::decode_signed(item, &pdu->genericTrap);
    }
    if (status == SNMP_CODER_OK) {
        status = content.expect_item(ber::TAG_INTEGER, &item);
    }
    if (status == SNMP_CODER_OK) {
        status = ber::decode_signed(item, &pdu->specificTrap);
    }
    if (status == SNMP_CODER_OK) {
        status = content.expect_item(static_cast<BYTE>(SNMP_TYPE_TIMETICKS), &item);
    }
    if (status == SNMP_CODER_OK) {
        status = ber::decode_unsigned(item, &pdu->timeStamp);
    }
    return status;
}

LONG decode_request_fields(ber::Reader& content, SnmpPdu* pdu) {
    // The array follows the order on the wire, and the loop reads one INTEGER for each entry;
    // reordering it would swap the fields.
    LONG* fields[] = {&pdu->requestId, &pdu->errorStatus, &pdu->errorIndex};
    for (LONG* field : fields) {
        ber::Reader item;
        LONG status = content.expect_item(ber::TAG_INTEGER, &item);
        if (status == SNMP_CODER_OK) {
            status = ber::decode_signed(item, field);
        }
        if (status != SNMP_CODER_OK) {
            return status;
        }
    }
    return SNMP_CODER_OK;
}

// Fills a PDU from bytes that must hold exactly one item. It frees nothing on failure: whatever
// was attached so far belongs to the PDU, which the caller releases.
LONG decode_into(ber::Reader input, SnmpPdu* pdu) {
    BYTE tag;
    ber::Reader content;
    LONG status = input.read_item(&tag, &content);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    if (!input.empty()) {
        return SNMP_CODER_TRAILING;
    }
    if (!is_pdu_type(tag)) {
        return SNMP_CODER_BAD_TAG;
    }
    pdu->type = tag;
    // The two layouts differ only in the fields before the binding list; from the list on, both
    // are read alike.
    status = tag == SNMP_PDU_TRAP ? decode_trap_fields(content, pdu)
                                  : decode_request_fields(content, pdu);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    ber::Reader list;
    status = content.expect_item(ber::TAG_SEQUENCE, &list);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    if (!content.empty()) {
        return SNMP_CODER_TRAILING;
    }
    // An empty list is accepted and gives a PDU without bindings.
    while (!list.empty()) {
        ber::Reader bindingContent;
        status = list.expect_item(ber::TAG_SEQUENCE, &bindingContent);
        if (status != SNMP_CODER_OK) {
            return status;
        }
        SnmpVarBind* binding = nullptr;
        status = decode_binding(bindingContent, &binding);
        if (status != SNMP_CODER_OK) {
            return status;
        }
        // Hands the binding over to the PDU. The result needs no test, as neither pointer can be
        // null at this point.
        snmp_pdu_append(pdu, binding);
    }
    return SNMP_CODER_OK;
}

SnmpPdu* allocate_pdu(WORD type) {
    // The zeroing matters: null pointers and an empty list are what allow snmp_pdu_free to be
    // called on a PDU that is only partly filled.
    auto* pdu = static_cast<SnmpPdu*>(std::calloc(1, sizeof(SnmpPdu)));
    if (pdu != nullptr) {
        pdu->type = type;
    }
    return pdu;
}

}  // namespace

// The trap type is accepted too, but such a PDU has no enterprise, and encoding it gives
// SNMP_CODER_BAD_OID until one is set.
SnmpPdu* snmp_pdu_create(WORD type, LONG requestId, LONG errorStatus, LONG errorIndex) noexcept {
    if (!is_pdu_type(type)) {
        return nullptr;
    }
    SnmpPdu* pdu = allocate_pdu(type);
    if (pdu != nullptr) {
        pdu->requestId = requestId;
        pdu->errorStatus = errorStatus;
        pdu->errorIndex = errorIndex;
    }
    return pdu;
}

SnmpPdu* snmp_pdu_create_trap(const SnmpOid* enterprise, const SnmpOctets* agentAddress,
                              LONG genericTrap, LONG specificTrap, DWORD timeStamp) noexcept {
    if (enterprise == nullptr || agentAddress == nullptr || agentAddress->length != 4) {
        return nullptr;
    }
    SnmpPdu* pdu = allocate_pdu(SNMP_PDU_TRAP);
    if (pdu == nullptr) {
        return nullptr;
    }
    // Both are deep copies, so the caller keeps its own records and may free them at any time.
    pdu->enterprise = snmp_oid_copy(enterprise);
    pdu->agentAddress = snmp_octets_copy(agentAddress);
    pdu->genericTrap = genericTrap;
    pdu->specificTrap = specificTrap;
    pdu->timeStamp = timeStamp;
    // One test serves both copies: snmp_pdu_free accepts a PDU in which either of them is null.
    if (pdu->enterprise == nullptr || pdu->agentAddress == nullptr) {
        snmp_pdu_free(pdu);
        return nullptr;
    }
    return pdu;
}

// The PDU takes the binding itself, not a copy, and frees it later, so a binding must not be
// appended to two PDUs. An encoding made earlier is not updated; snmp_pdu_encode has to run again
// to include the new binding.
LONG snmp_pdu_append(SnmpPdu* pdu, SnmpVarBind* binding) noexcept {
    if (pdu == nullptr || binding == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    // Cuts the binding from any chain it was in, so exactly one is added and the list ends at
    // last.
    binding->next = nullptr;
    if (pdu->last != nullptr) {
        pdu->last->next = binding;
    } else {
        pdu->first = binding;
    }
    pdu->last = binding;
    return SNMP_CODER_OK;
}

DWORD snmp_pdu_count(const SnmpPdu* pdu) noexcept {
    DWORD count = 0;
    if (pdu != nullptr) {
        for (const SnmpVarBind* b = pdu->first; b != nullptr; b = b->next) {
            ++count;
        }
    }
    return count;
}

// Copies the fields, enterprise, address and bindings, but not the encoding: the copy must be
// encoded before snmp_message_encode accepts it.
SnmpPdu* snmp_pdu_copy(const SnmpPdu* pdu) noexcept {
    if (pdu == nullptr) {
        return nullptr;
    }
    SnmpPdu* copy = allocate_pdu(pdu->type);
    if (copy == nullptr) {
        return nullptr;
    }
    copy->requestId = pdu->requestId;
    copy->errorStatus = pdu->errorStatus;
    copy->errorIndex = pdu->errorIndex;
    copy->genericTrap = pdu->genericTrap;
    copy->specificTrap = pdu->specificTrap;
    copy->timeStamp = pdu->timeStamp;
    bool ok = true;
    if (pdu->enterprise != nullptr) {
        copy->enterprise = snmp_oid_copy(pdu->enterprise);
        ok = copy->enterprise != nullptr;
    }
    if (ok && pdu->agentAddress != nullptr) {
        copy->agentAddress = snmp_octets_copy(pdu->agentAddress);
        ok = copy->agentAddress != nullptr;
    }
    // Stops at the first binding that cannot be copied. Those copied so far already belong to the
    // new PDU and are freed with it.
    for (const SnmpVarBind* b = pdu->first; ok && b != nullptr; b = b->next) {
        SnmpVarBind* binding = snmp_varbind_copy(b);
        ok = binding != nullptr;
        if (ok) {
            snmp_pdu_append(copy, binding);
        }
    }
    if (!ok) {
        snmp_pdu_free(copy);
        return nullptr;
    }
    return copy;
}

LONG snmp_pdu_encode(SnmpPdu* pdu) noexcept {
    if (pdu == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    // Released before anything is tried, so after a failure the PDU holds no outdated bytes and
    // snmp_message_encode reports SNMP_CODER_NOT_ENCODED.
    snmp_pdu_release_encoding(pdu);
    if (!is_pdu_type(pdu->type)) {
        return SNMP_CODER_BAD_TYPE;
    }
    return encode_sized(pdu, nullptr, &pdu->encoded, &pdu->encodedLength);
}

// Encodes the message in one step without touching the PDU's own stored encoding. The outputs are
// cleared once the arguments are accepted, so later failures leave null and 0.
LONG snmp_pdu_encode_message_into(SnmpPdu* pdu, LONG version, const SnmpOctets* community,
                                  BYTE* room, DWORD roomSize, BYTE** bytes,
                                  DWORD* length) noexcept {
    if (pdu == nullptr || bytes == nullptr || length == nullptr || community == nullptr ||
        (community->bytes == nullptr && community->length != 0)) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    *bytes = nullptr;
    *length = 0;
    if (!is_pdu_type(pdu->type)) {
        return SNMP_CODER_BAD_TYPE;
    }
    // Without room the size is forced to 0, whatever the caller passed, and the encoder allocates
    // a block.
    const MessageWrap wrap{version, community, room, room != nullptr ? roomSize : 0};
    return encode_sized(pdu, &wrap, bytes, length);
}

LONG snmp_pdu_encode_message(SnmpPdu* pdu, LONG version, const SnmpOctets* community, BYTE** bytes,
                             DWORD* length) noexcept {
    // With no room given, a successful result is a malloc'd block that the caller must free.
    return snmp_pdu_encode_message_into(pdu, version, community, nullptr, 0, bytes, length);
}

void snmp_pdu_release_encoding(SnmpPdu* pdu) noexcept {
    if (pdu != nullptr) {
        std::free(pdu->encoded);
        pdu->encoded = nullptr;
        pdu->encodedLength = 0;
    }
}

LONG snmp_pdu_decode(const BYTE* bytes, DWORD length, SnmpPdu** out) noexcept {
    if (out == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    *out = nullptr;
    if (bytes == nullptr) {
        return SNMP_CODER_BAD_ARGUMENT;
    }
    // The type 0 is a placeholder; decode_into sets the real one after checking the tag.
    SnmpPdu* pdu = allocate_pdu(0);
    if (pdu == nullptr) {
        return SNMP_CODER_NO_MEMORY;
    }
    LONG status = decode_into(ber::Reader{bytes, length}, pdu);
    if (status != SNMP_CODER_OK) {
        // Frees everything decoded before the failure, so the caller sees either a complete PDU or
        // null.
        snmp_pdu_free(pdu);
        return status;
    }
    *out = pdu;
    return SNMP_CODER_OK;
}

void snmp_pdu_free(SnmpPdu* pdu) noexcept {
    if (pdu == nullptr) {
        return;
    }
    SnmpVarBind* binding = pdu->first;
    while (binding != nullptr) {
        // Read before the binding is freed, as its link goes with it.
        SnmpVarBind* next = binding->next;
        snmp_varbind_free(binding);
        binding = next;
    }
    // Either may be null, as in a PDU that is not a trap; both calls ignore that.
    snmp_oid_free(pdu->enterprise);
    snmp_octets_free(pdu->agentAddress);
    std::free(pdu->encoded);
    std::free(pdu);
}
