// BER primitives for the SNMPv1 coder: tags, lengths, integers, OIDs, octet strings, NULL
// and sequence headers. Encoding is done in two passes: the *_size functions give the
// exact number of bytes an item takes, and the put_* functions write it into a buffer of
// that size. Decoding reads untrusted bytes through a Reader that never looks past its end.
#pragma once

#include <cstddef>

#include "platform/win32/windef.h"
#include "snmplib/coder/snmp_coder_status.h"

namespace ber {

constexpr BYTE TAG_INTEGER = 0x02;
constexpr BYTE TAG_OCTET_STRING = 0x04;
constexpr BYTE TAG_NULL = 0x05;
constexpr BYTE TAG_OBJECT_ID = 0x06;
constexpr BYTE TAG_SEQUENCE = 0x30;
constexpr BYTE TAG_CONSTRUCTED = 0x20;  // bit that marks a constructed encoding

// Bytes taken by the length field for a content of `length` bytes (definite, minimal).
// The size functions are inline: the encoder calls them for every item, twice.
inline size_t length_size(size_t length) {
    if (length < 0x80) {
        return 1;
    }
    size_t bytes = 0;
    for (size_t rest = length; rest != 0; rest >>= 8) {
        ++bytes;
    }
    return 1 + bytes;
}

// Bytes taken by a whole item (tag, length, content) with `contentLength` content bytes.
inline size_t item_size(size_t contentLength) {
    return 1 + length_size(contentLength) + contentLength;
}

// Content bytes of a minimal two's-complement INTEGER.
inline size_t signed_size(LONG value) {
    // The bits below the sign: a byte is needed as long as they reach into its top bit.
    const DWORD magnitude = value < 0 ? ~static_cast<DWORD>(value) : static_cast<DWORD>(value);
    return magnitude < 0x80u ? 1 : magnitude < 0x8000u ? 2 : magnitude < 0x800000u ? 3 : 4;
}

// Content bytes of a minimal unsigned 32-bit value (Counter, Gauge, TimeTicks): a leading
// zero byte is added when the top bit would otherwise be set.
inline size_t unsigned_size(DWORD value) {
    return value < 0x80u         ? 1
           : value < 0x8000u     ? 2
           : value < 0x800000u   ? 3
           : value < 0x80000000u ? 4
                                 : 5;
}

// Content bytes of an OID. False when the OID has no BER form: no components, a first arc
// above 2, a second arc of 40 or more under arcs 0 and 1, or a first sub-identifier (first
// arc * 40 + second arc) above 32 bits. A single component c is written as c.0.
bool oid_size(const DWORD* components, size_t count, size_t* size);

// Writes into a buffer sized from the functions above. REQUIRES: enough room; the writer
// does not check (the sizes were computed for exactly this content).
struct Writer {
    BYTE* at;

    void put_header(BYTE tag, size_t contentLength) {
        *at++ = tag;
        if (contentLength < 0x80) {
            *at++ = static_cast<BYTE>(contentLength);
        } else {
            put_long_length(contentLength);
        }
    }
    void put_signed(BYTE tag, LONG value) {
        const size_t size = signed_size(value);
        *at++ = tag;
        *at++ = static_cast<BYTE>(size);
        put_big_endian(static_cast<DWORD>(value), size);
    }
    void put_unsigned(BYTE tag, DWORD value) {
        const size_t size = unsigned_size(value);
        *at++ = tag;
        *at++ = static_cast<BYTE>(size);
        if (size == 5) {
            *at++ = 0;  // the leading zero that keeps the value positive
            put_big_endian(value, 4);
        } else {
            put_big_endian(value, size);
        }
    }
    void put_octets(BYTE tag, const BYTE* bytes, size_t length) {
        put_header(tag, length);
        put_raw(bytes, length);
    }
    void put_null() {
        *at++ = TAG_NULL;
        *at++ = 0;
    }
    // REQUIRES: oid_size accepted the components and gave `contentLength`.
    void put_oid(const DWORD* components, size_t count, size_t contentLength);
    void put_raw(const BYTE* bytes, size_t length);

  private:
    void put_long_length(size_t contentLength);
    // The low `size` bytes (1 to 4) of `bits`, most significant first.
    void put_big_endian(DWORD bits, size_t size) {
        switch (size) {
            case 4:
                *at++ = static_cast<BYTE>(bits >> 24);
                [[fallthrough]];
            case 3:
                *at++ = static_cast<BYTE>(bits >> 16);
                [[fallthrough]];
            case 2:
                *at++ = static_cast<BYTE>(bits >> 8);
                [[fallthrough]];
            default:
                *at++ = static_cast<BYTE>(bits);
        }
    }
};

// A cursor over untrusted bytes. Every read checks what remains; a failed read returns a
// SNMP_CODER_* decoding code and leaves the reader where it was. The reads are inline: the
// decoder calls them for every item of a datagram.
struct Reader {
    const BYTE* at;
    size_t remaining;

    bool empty() const { return remaining == 0; }

    // Reads a tag and a definite length, and checks that the content fits in what remains.
    // Refuses multi-byte tags, indefinite and reserved lengths, and lengths of more than
    // four bytes. On success `content` covers the item's content and the reader has moved
    // past the whole item.
    LONG read_item(BYTE* tag, Reader* content) {
        if (remaining < 2) {
            return SNMP_CODER_TRUNCATED;
        }
        if ((at[0] & 0x1F) == 0x1F) {
            return SNMP_CODER_BAD_TAG;  // multi-byte tag numbers do not occur in SNMPv1
        }
        size_t header = 2;
        size_t length = at[1];
        if (length & 0x80) {
            LONG status = read_long_length(&length, &header);
            if (status != SNMP_CODER_OK) {
                return status;
            }
        }
        if (length > remaining - header) {
            return SNMP_CODER_TRUNCATED;
        }
        *tag = at[0];
        content->at = at + header;
        content->remaining = length;
        at += header + length;
        remaining -= header + length;
        return SNMP_CODER_OK;
    }

    // read_item that also requires the given tag (SNMP_CODER_BAD_TAG otherwise).
    LONG expect_item(BYTE tag, Reader* content) {
        if (remaining != 0 && at[0] != tag) {
            return SNMP_CODER_BAD_TAG;
        }
        BYTE found;
        return read_item(&found, content);
    }

  private:
    // The long form of a length (first length byte has its top bit set).
    LONG read_long_length(size_t* length, size_t* header) const;
};
// Contents of INTEGER items: 1 to 4 bytes, two's complement, or 5 bytes whose first byte
// only repeats the sign of the second.
LONG decode_signed(const Reader& content, LONG* value);

// Contents of Counter, Gauge and TimeTicks: 1 to 4 bytes (a negative encoding is taken
// modulo 2^32), or 5 bytes whose first byte is 0.
LONG decode_unsigned(const Reader& content, DWORD* value);

// Contents of an OID into `components` (room for `capacity` entries). Refuses empty
// contents, an unterminated last sub-identifier, a sub-identifier with a leading 0x80 byte
// or above 32 bits, and more than `capacity` components. The first sub-identifier yields
// the first two arcs.
LONG decode_oid(const Reader& content, DWORD* components, size_t capacity, size_t* count);

}  // namespace ber
