#include "snmplib/coder/ber.h"

#include <cstring>

#include "snmplib/coder/snmp_coder_status.h"

namespace ber {

static size_t subid_size(DWORD subid) {
    return subid < (1u << 7)    ? 1
           : subid < (1u << 14) ? 2
           : subid < (1u << 21) ? 3
           : subid < (1u << 28) ? 4
                                : 5;
}

static bool first_subid(const DWORD* components, size_t count, DWORD* subid) {
    if (count == 0 || components[0] > 2) {
        return false;
    }
    DWORD second = count > 1 ? components[1] : 0;
    if (components[0] < 2 && second >= 40) {
        return false;
    }
    if (second > 0xFFFFFFFFu - components[0] * 40) {
        return false;
    }
    *subid = components[0] * 40 + second;
    return true;
}

bool oid_size(const DWORD* components, size_t count, size_t* size) {
    DWORD first;
    if (!first_subid(components, count, &first)) {
        return false;
    }
    // One byte per sub-identifier, plus the extra bytes of the few that need more.
    size_t total = subid_size(first) + (count > 2 ? count - 2 : 0);
    for (size_t i = 2; i < count; ++i) {
        if (components[i] >= 0x80) {
            total += subid_size(components[i]) - 1;
        }
    }
    *size = total;
    return true;
}

void Writer::put_long_length(size_t contentLength) {
    size_t bytes = length_size(contentLength) - 1;
    *at++ = static_cast<BYTE>(0x80 | bytes);
    for (size_t i = bytes; i > 0; --i) {
        *at++ = static_cast<BYTE>(contentLength >> ((i - 1) * 8));
    }
}

static BYTE* put_subid(BYTE* at, DWORD subid) {
    if (subid < 0x80) {
        *at++ = static_cast<BYTE>(subid);
        return at;
    }
    size_t size = subid_size(subid);
    for (size_t i = size; i > 1; --i) {
        *at++ = static_cast<BYTE>(0x80 | ((subid >> ((i - 1) * 7)) & 0x7F));
    }
    *at++ = static_cast<BYTE>(subid & 0x7F);
    return at;
}

void Writer::put_oid(const DWORD* components, size_t count, size_t contentLength) {
    DWORD first = 0;
    first_subid(components, count, &first);
    put_header(TAG_OBJECT_ID, contentLength);
    // Written through a local pointer: a store through a byte pointer may alias the
    // member, which would otherwise be reloaded and stored for every byte.
    BYTE* out = put_subid(at, first);
    for (size_t i = 2; i < count; ++i) {
        // Most arcs take one byte.
        if (components[i] < 0x80) {
            *out++ = static_cast<BYTE>(components[i]);
        } else {
            out = put_subid(out, components[i]);
        }
    }
    at = out;
}

void Writer::put_raw(const BYTE* bytes, size_t length) {
    if (length != 0) {
        std::memcpy(at, bytes, length);
        at += length;
    }
}

LONG Reader::read_long_length(size_t* length, size_t* header) const {
    size_t bytes = at[1] & 0x7F;
    if (bytes == 0 || bytes > 4) {
        return SNMP_CODER_BAD_LENGTH;  // indefinite, reserved (0xFF) or over-long
    }
    if (remaining - 2 < bytes) {
        return SNMP_CODER_TRUNCATED;
    }
    size_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        value = (value << 8) | at[2 + i];
    }
    *length = value;
    *header = 2 + bytes;
    return SNMP_CODER_OK;
}

LONG decode_signed(const Reader& content, LONG* value) {
    if (content.remaining == 0 || content.remaining > 5) {
        return SNMP_CODER_BAD_INTEGER;
    }
    // A fifth byte is taken only as a redundant sign byte: some agents write the most
    // negative value as ff 80 00 00 00. Anything else in five bytes does not fit 32 bits.
    if (content.remaining == 5 && content.at[0] != ((content.at[1] & 0x80) ? 0xFF : 0x00)) {
        return SNMP_CODER_BAD_INTEGER;
    }
    DWORD bits = (content.at[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (size_t i = 0; i < content.remaining; ++i) {
        bits = (bits << 8) | content.at[i];
    }
    *value = static_cast<LONG>(bits);
    return SNMP_CODER_OK;
}

LONG decode_unsigned(const Reader& content, DWORD* value) {
    size_t length = content.remaining;
    const BYTE* bytes = content.at;
    if (length == 5) {
        if (bytes[0] != 0) {
            return SNMP_CODER_BAD_INTEGER;  // does not fit 32 bits
        }
        ++bytes;
        --length;
        DWORD bits = 0;
        for (size_t i = 0; i < length; ++i) {
            bits = (bits << 8) | bytes[i];
        }
        *value = bits;
        return SNMP_CODER_OK;
    }
    LONG asSigned;
    LONG status = decode_signed(content, &asSigned);
    if (status == SNMP_CODER_OK) {
        *value = static_cast<DWORD>(asSigned);
    }
    return status;
}

// Reads one sub-identifier starting at `p` (before `end`) and moves `p` past it.
static LONG read_subid(const BYTE*& p, const BYTE* end, DWORD* value) {
    if (*p == 0x80) {
        return SNMP_CODER_BAD_OID_DATA;  // padded sub-identifier
    }
    DWORD subid = 0;
    while (true) {
        if (p == end) {
            return SNMP_CODER_BAD_OID_DATA;  // last sub-identifier unterminated
        }
        BYTE b = *p++;
        if (subid > (0xFFFFFFFFu >> 7)) {
            return SNMP_CODER_BAD_OID_DATA;  // above 32 bits
        }
        subid = (subid << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            *value = subid;
            return SNMP_CODER_OK;
        }
    }
}

LONG decode_oid(const Reader& content, DWORD* components, size_t capacity, size_t* count) {
    if (content.remaining == 0 || capacity < 2) {
        return SNMP_CODER_BAD_OID_DATA;
    }
    const BYTE* p = content.at;
    const BYTE* const end = p + content.remaining;
    DWORD subid = 0;
    LONG status = read_subid(p, end, &subid);
    if (status != SNMP_CODER_OK) {
        return status;
    }
    // The first sub-identifier yields the first two arcs.
    const DWORD first = subid < 40 ? 0 : subid < 80 ? 1 : 2;
    components[0] = first;
    components[1] = subid - first * 40;
    size_t n = 2;
    while (p != end) {
        if (n >= capacity) {
            return SNMP_CODER_BAD_OID_DATA;
        }
        // Most arcs take one byte: no loop, no overflow check.
        if (*p < 0x80) {
            components[n++] = *p++;
            continue;
        }
        status = read_subid(p, end, &subid);
        if (status != SNMP_CODER_OK) {
            return status;
        }
        components[n++] = subid;
    }
    *count = n;
    return SNMP_CODER_OK;
}

}  // namespace ber
