/*
 * Makes, copies and frees byte strings that occupy a single allocation together with their record.
 * The builders check their input, then get the block from snmp_coder_new_octets and fill its
 * bytes. Strings made from text or hexadecimal pass through snmp_octets_create and so share its
 * length limit, while snmp_octets_copy goes to the allocator directly.
 */
#include "snmplib/coder/snmp_octets.h"

#include "snmplib/coder/snmp_coder_alloc.h"

#include <cstdlib>
#include <cstring>

// The bytes live in the same block as the record, right after it.
SnmpOctets* snmp_coder_new_octets(DWORD length) noexcept {
    // The bytes are left uninitialized; the caller fills exactly length of them.
    auto* octets = static_cast<SnmpOctets*>(std::malloc(sizeof(SnmpOctets) + length));
    if (octets == nullptr) {
        return nullptr;
    }
    octets->bytes = length != 0 ? reinterpret_cast<BYTE*>(octets + 1) : nullptr;
    octets->length = length;
    octets->inBinding = 0;
    return octets;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Also the answer for the terminating NUL, which lets the parser look one character ahead at
    // the end of the text.
    return -1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

SnmpOctets* snmp_octets_create(const BYTE* bytes, DWORD length) noexcept {
    if (length >= SNMP_MAX_BUILD_LENGTH || (bytes == nullptr && length != 0)) {
        return nullptr;
    }
    SnmpOctets* octets = snmp_coder_new_octets(length);
    if (octets != nullptr && length != 0) {
        std::memcpy(octets->bytes, bytes, length);
    }
    return octets;
}

SnmpOctets* snmp_octets_from_string(const char* text) noexcept {
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = std::strlen(text);
    // Compared as size_t before the cast to DWORD, so a huge length cannot be cut down to one that
    // passes.
    if (length >= SNMP_MAX_BUILD_LENGTH) {
        return nullptr;
    }
    return snmp_octets_create(reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(length));
}

SnmpOctets* snmp_octets_from_hex(const char* text) noexcept {
    if (text == nullptr) {
        return nullptr;
    }
    BYTE values[SNMP_MAX_HEX_VALUES];
    DWORD count = 0;
    const char* at = text;
    while (true) {
        while (is_blank(*at)) {
            ++at;
        }
        if (*at == '\0') {
            break;
        }
        int high = hex_digit(at[0]);
        if (high < 0) {
            return nullptr;
        }
        // A lone digit is the whole value: "3" gives 3, while "0a" becomes 0 * 16 + 10 = 10.
        int value = high;
        ++at;
        int low = hex_digit(*at);
        if (low >= 0) {
            value = high * 16 + low;
            ++at;
        }
        if (*at != '\0' && !is_blank(*at)) {
            return nullptr;  // a third digit, or a character that is not a blank
        }
        // Checked before the store, so a 41st value is refused instead of written past the array.
        if (count == SNMP_MAX_HEX_VALUES) {
            return nullptr;
        }
        values[count++] = static_cast<BYTE>(value);
    }
    if (count == 0) {
        return nullptr;
    }
    return snmp_octets_create(values, count);
}

SnmpOctets* snmp_octets_copy(const SnmpOctets* octets) noexcept {
    if (octets == nullptr || (octets->bytes == nullptr && octets->length != 0)) {
        return nullptr;
    }
    SnmpOctets* copy = snmp_coder_new_octets(octets->length);
    if (copy != nullptr && octets->length != 0) {
        std::memcpy(copy->bytes, octets->bytes, octets->length);
    }
    return copy;
}

void snmp_octets_free(SnmpOctets* octets) noexcept {
    if (octets != nullptr && octets->inBinding != 0) {
        return;  // freed with the binding that holds it
    }
    std::free(octets);
}
