/*
 * Converts text into SnmpValue records and records into display text. Reading starts in
 * nms_snmp_value_from_text, which checks the text, zeroes the record and fills it by kind; when a
 * conversion fails the record is cleared again. Showing goes through ToTextByKind or ToTextByType,
 * which pick an Emit helper that fills the caller's string; the C form then copies that string
 * into a heap block. Null octets stand for an empty string on both sides, except where an address
 * needs its four bytes.
 */
#include "snmplib/text/value_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/winsock/winsock.h"
#include "snmplib/text/decimal_text.h"
#include "snmplib/text/oid_text.h"
#include "snmplib/text/snmp_engine_status.h"
#include "snmplib/text/snmp_text_settings.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The C locale's isprint, without its undefined behaviour for negative chars.
bool IsPrintable(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

// NUL counts as showable, so a string with a NUL in it is still shown as text and not as hex
// pairs.
bool IsShowable(unsigned char c) {
    return IsPrintable(c) || c == '\n' || c == '\r' || c == '\t' || c == '\0';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Runs before strtoll and strtoull, which would themselves accept leading blanks, signs and
// trailing rubbish; here a single such character refuses the text.
bool AllDigits(const char* p) {
    if (*p == '\0')
        return false;  // an empty number is no number
    for (; *p != '\0'; ++p) {
        if (!IsDigit(*p))
            return false;
    }
    return true;
}

// Expects a zeroed record: for length 0 it sets just the type and leaves octets null, which the
// display side reads as empty. A length equal to the limit is already refused.
LONG SetOctets(SnmpValue* value, SHORT type, const BYTE* bytes, DWORD length) {
    if (length >= SNMP_MAX_BUILD_LENGTH)
        return NMS_SNMP_ERR_BAD_TEXT;
    value->type = type;
    if (length == 0)
        return NMS_SNMP_OK;
    value->octets = snmp_octets_create(bytes, length);
    if (value->octets == nullptr) {
        // Back to type 0, so that the record does not claim octets it has not got.
        value->type = 0;
        return NMS_SNMP_ERR_NO_MEMORY;
    }
    return NMS_SNMP_OK;
}

// Kinds 0 and 7: a 32-bit signed decimal. The platform's long is 32 bits wide, so a
// number outside that range is an overflow, never a silently wrapped value.
LONG SignedFromText(const char* text, bool signAllowed, LONG* out) {
    const char* digits = text;
    if (signAllowed && (*digits == '-' || *digits == '+'))
        ++digits;
    if (!AllDigits(digits))
        return NMS_SNMP_ERR_BAD_TEXT;
    // strtoll sets errno on overflow but does not reset it on success, so a value left from an
    // earlier call would look like an overflow.
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    // ERANGE covers numbers beyond 64 bits, the comparisons those beyond 32: -2147483648 passes,
    // 2147483648 does not.
    bool overflow = errno == ERANGE || v > 2147483647LL || v < -2147483648LL;
    errno = 0;
    if (overflow)
        return NMS_SNMP_ERR_BAD_TEXT;
    *out = static_cast<LONG>(v);
    return NMS_SNMP_OK;
}

// Kinds 5 and 6: automatic base as strtoul reads it, 32 bits.
LONG UnsignedFromText(const char* text, DWORD* out) {
    // Refuses the "x" of a hexadecimal prefix, so base 0 below can only choose between decimal and
    // octal: "10" gives 10, "010" gives 8.
    if (!AllDigits(text))
        return NMS_SNMP_ERR_BAD_TEXT;
    errno = 0;
    unsigned long long v = std::strtoull(text, nullptr, 0);
    bool overflow = errno == ERANGE || v > 0xFFFFFFFFull;
    errno = 0;
    if (overflow)
        return NMS_SNMP_ERR_BAD_TEXT;
    *out = static_cast<DWORD>(v);
    return NMS_SNMP_OK;
}

LONG HexFromText(const char* text, SnmpValue* value) {
    // Large enough without a check in the loop: the caller has limited the text to
    // NMS_VALUE_TEXT_MAX characters, and each byte takes two of them.
    BYTE bytes[NMS_VALUE_TEXT_MAX / 2];
    DWORD count = 0;
    // The first digit of a pair while it waits for the second; -1 when none is waiting.
    int high = -1;
    for (const char* p = text; *p != '\0'; ++p) {
        // Separators are skipped wherever they stand, even inside a pair: "0a:ff", "0aff" and
        // "0:af-f" all give the bytes 0A FF.
        if (*p == ':' || *p == '-')
            continue;
        int nibble = HexDigit(*p);
        if (nibble < 0)
            return NMS_SNMP_ERR_BAD_TEXT;
        if (high < 0) {
            high = nibble;
        } else {
            bytes[count++] = static_cast<BYTE>(high << 4 | nibble);
            high = -1;
        }
    }
    // An odd number of digits leaves half a byte over, which is refused rather than padded.
    if (high >= 0)
        return NMS_SNMP_ERR_BAD_TEXT;
    return SetOctets(value, SNMP_TYPE_OCTET_STRING, bytes, count);
}

LONG OidFromText(const char* text, SnmpValue* value) {
    LONG dots = 0;
    if (nms_snmp_oid_check(text, &dots) != NMS_SNMP_OK)
        return NMS_SNMP_ERR_BAD_TEXT;
    // A name has one component more than it has dots ("1.3.6" has 2 dots and 3 components). This
    // must come before the parse, which is not told how much room the array has.
    if (static_cast<DWORD>(dots) + 1 >= SNMP_MAX_BUILD_LENGTH)
        return NMS_SNMP_ERR_BAD_TEXT;
    DWORD components[SNMP_MAX_BUILD_LENGTH];
    WORD count = 0;
    if (nms_snmp_oid_parse(components, &count, text) != NMS_SNMP_OK)
        return NMS_SNMP_ERR_BAD_TEXT;
    value->oid = snmp_oid_create(components, count);
    if (value->oid == nullptr)
        return NMS_SNMP_ERR_NO_MEMORY;
    // Set only once the OID block exists, so a failed creation leaves the type at 0.
    value->type = SNMP_TYPE_OBJECT_ID;
    return NMS_SNMP_OK;
}

LONG AddressFromText(const char* text, SnmpValue* value) {
    unsigned long address = inet_addr(text);
    if (static_cast<DWORD>(address) == 0xFFFFFFFFu)
        return NMS_SNMP_ERR_BAD_TEXT;
    // inet_addr's result is already in network order: its bytes in memory are the
    // address, most significant first.
    DWORD network = static_cast<DWORD>(address);
    BYTE bytes[4];
    std::memcpy(bytes, &network, 4);
    return SetOctets(value, SNMP_TYPE_IPADDRESS, bytes, 4);
}

// The display texts below are made in a string that the caller owns, so that a caller
// keeping the text in a string of its own pays for no block in between.
LONG Emit(const char* bytes, std::size_t length, std::string* out) {
    out->assign(bytes, length);
    return NMS_SNMP_OK;
}

LONG EmitHexPairs(const SnmpOctets* octets, std::string* out) {
    static const char kDigits[] = "0123456789abcdef";
    out->clear();
    if (octets == nullptr || octets->length == 0)
        return NMS_SNMP_OK;
    // Two digits a byte and a colon between bytes: 2 bytes need 5 characters. Length 0 has to
    // return above, since 0 * 3 - 1 would wrap to a huge size.
    out->resize(static_cast<std::size_t>(octets->length) * 3 - 1);
    char* at = out->data();
    for (DWORD i = 0; i < octets->length; ++i) {
        if (i != 0)
            *at++ = ':';
        *at++ = kDigits[octets->bytes[i] >> 4];
        *at++ = kDigits[octets->bytes[i] & 0x0F];
    }
    return NMS_SNMP_OK;
}

bool AllShowable(const SnmpOctets* octets) {
    if (octets == nullptr)
        return true;
    for (DWORD i = 0; i < octets->length; ++i) {
        if (!IsShowable(octets->bytes[i]))
            return false;
    }
    return true;
}

LONG EmitOctets(const SnmpOctets* octets, std::string* out) {
    if (octets == nullptr)
        return Emit("", 0, out);
    return Emit(reinterpret_cast<const char*>(octets->bytes), octets->length, out);
}

LONG EmitAddress(const SnmpValue* value, std::string* out) {
    // Fewer than four bytes cannot be copied into an address; bytes after the fourth are ignored.
    if (value->octets == nullptr || value->octets->length < 4)
        return NMS_SNMP_ERR_BAD_TEXT;
    in_addr address;
    std::memcpy(&address, value->octets->bytes, 4);
    const char* text = inet_ntoa(address);
    if (text == nullptr)
        return NMS_SNMP_ERR_BAD_TEXT;
    // Copied at once, because inet_ntoa's text lies in a buffer that a later call overwrites.
    return Emit(text, std::strlen(text), out);
}

LONG EmitOid(const SnmpOid* oid, std::string* out) {
    if (oid == nullptr)
        return Emit("", 0, out);
    // At most 10 digits (4294967295) and a dot for each component, plus the NUL: 3 components need
    // 34 bytes at most.
    const std::size_t room = static_cast<std::size_t>(oid->count) * 11 + 1;
    if (room > NMS_OID_TEXT_MAX) {
        // Longer than any name the coder makes: written in place, with room to spare.
        out->resize(room);
        if (nms_snmp_oid_to_text(oid->components, oid->count, out->data(),
                                 static_cast<DWORD>(room)) != NMS_SNMP_OK)
            return NMS_SNMP_ERR_BAD_TEXT;
        // Cuts the string from the worst-case room down to the text actually written.
        out->resize(std::strlen(out->c_str()));
        return NMS_SNMP_OK;
    }
    // Written on the stack first, so that the string gets a block of the text's own size.
    char text[NMS_OID_TEXT_MAX];
    if (nms_snmp_oid_to_text(oid->components, oid->count, text, NMS_OID_TEXT_MAX) != NMS_SNMP_OK)
        return NMS_SNMP_ERR_BAD_TEXT;
    return Emit(text, std::strlen(text), out);
}

LONG EmitTicks(DWORD ticks, std::string* out) {
    char text[80];
    nms_snmp_timeticks_text(ticks, text, sizeof text);
    return Emit(text, std::strlen(text), out);
}

// Takes a long long so that signed and unsigned 32-bit values both arrive unchanged: 4294967295
// does not turn into -1.
LONG EmitNumber(long long number, std::string* out) {
    char text[snmptext::kDecimalMax];
    const char* end = snmptext::WriteDecimal(text, number);
    return Emit(text, static_cast<std::size_t>(end - text), out);
}

// Kinds that follow a pointer or read octets check the value's type first. The number and
// time-ticks kinds do not: they show the record's number field whatever its type is.
LONG ToTextByKind(const SnmpValue* value, LONG kind, std::string* out) {
    bool octetType = snmp_value_type_is_octets(value->type);
    switch (kind) {
        case SNMP_KIND_HEX:
        case SNMP_KIND_HEX_2:
            if (!octetType)
                return NMS_SNMP_ERR_BAD_TEXT;
            return EmitHexPairs(value->octets, out);
        case SNMP_KIND_OID:
            if (value->type != SNMP_TYPE_OBJECT_ID)
                return NMS_SNMP_ERR_BAD_TEXT;
            return EmitOid(value->oid, out);
        case SNMP_KIND_NULL:
            return Emit("", 0, out);
        case SNMP_KIND_IPADDRESS:
        case SNMP_KIND_IPADDRESS_2:
            if (!octetType)
                return NMS_SNMP_ERR_BAD_TEXT;
            return EmitAddress(value, out);
        case SNMP_KIND_TIMETICKS:
            // The ticks are kept in the signed field; the cast makes a stored -1 count as
            // 4294967295 ticks, 497 days and some hours, instead of a negative time.
            return EmitTicks(static_cast<DWORD>(value->signedValue), out);
        case SNMP_KIND_DISPLAY:
            if (!octetType || !AllShowable(value->octets))
                return NMS_SNMP_ERR_BAD_TEXT;
            return EmitOctets(value->octets, out);
        case SNMP_KIND_INTEGER:
            return EmitNumber(value->signedValue, out);
        case SNMP_KIND_COUNTER:
        case SNMP_KIND_GAUGE:
            return EmitNumber(value->unsignedValue, out);
        default:  // 8 (input only) and anything outside 0..11
            return NMS_SNMP_ERR_VALUE_TYPE;
    }
}

LONG ToTextByType(const SnmpValue* value, SnmpRawModeReading* rawMode, std::string* out) {
    switch (value->type) {
        case SNMP_TYPE_INTEGER:
            return EmitNumber(value->signedValue, out);
        case SNMP_TYPE_OCTET_STRING:
        case SNMP_TYPE_OCTET_STRING_CONSTRUCTED:
        case SNMP_TYPE_OPAQUE:
        case SNMP_TYPE_OPAQUE_CONSTRUCTED:
            if (AllShowable(value->octets))
                return EmitOctets(value->octets, out);
            // Asked only after the octets proved unshowable, so printable values never cost a read
            // of the setting.
            if (rawMode != nullptr ? rawMode->Get() : nms_snmp_text_raw_mode())
                return EmitOctets(value->octets, out);
            return EmitHexPairs(value->octets, out);
        case SNMP_TYPE_NULL:
            return Emit("", 0, out);
        case SNMP_TYPE_OBJECT_ID:
            return EmitOid(value->oid, out);
        case SNMP_TYPE_IPADDRESS:
        case SNMP_TYPE_IPADDRESS_CONSTRUCTED:
            return EmitAddress(value, out);
        case SNMP_TYPE_COUNTER:
        case SNMP_TYPE_GAUGE:
            return EmitNumber(value->unsignedValue, out);
        case SNMP_TYPE_TIMETICKS:
            return EmitTicks(static_cast<DWORD>(value->signedValue), out);
        default:  // the noSuchName marker and unknown types have no text
            return NMS_SNMP_ERR_BAD_KIND;
    }
}

}  // namespace

LONG nms_snmp_value_from_text(const char* text, const LONG* kind, SnmpValue* value) noexcept {
    if (kind == nullptr)
        return NMS_SNMP_ERR_VALUE_TYPE;
    if (text == nullptr)
        return NMS_SNMP_ERR_TEXT_INVALID;
    // Looks at no more than one character past the limit, so an overlong text is refused without
    // being read to its end.
    std::size_t length = strnlen(text, NMS_VALUE_TEXT_MAX + 1);
    if (length > NMS_VALUE_TEXT_MAX)
        return NMS_SNMP_ERR_TEXT_INVALID;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsPrintable(c) && c != '\n' && c != '\r' && c != '\t')
            return NMS_SNMP_ERR_TEXT_INVALID;
    }
    if (value == nullptr)
        return NMS_SNMP_ERR_NO_VALUE;
    // The refusals above leave the record untouched; from here on it is overwritten, and anything
    // it owned would be lost without being released.
    std::memset(value, 0, sizeof *value);
    // Keeps the switch below complete: it has a case for each kind from 0 to 11 and no default.
    if (*kind < 0 || *kind > SNMP_KIND_HEX_2)
        return NMS_SNMP_ERR_BAD_KIND;

    LONG status = NMS_SNMP_OK;
    switch (*kind) {
        case SNMP_KIND_INTEGER:
        case SNMP_KIND_TIMETICKS:
            status = SignedFromText(text, *kind == SNMP_KIND_INTEGER, &value->signedValue);
            if (status == NMS_SNMP_OK)
                value->type = *kind == SNMP_KIND_INTEGER ? SNMP_TYPE_INTEGER : SNMP_TYPE_TIMETICKS;
            break;
        case SNMP_KIND_COUNTER:
        case SNMP_KIND_GAUGE:
            status = UnsignedFromText(text, &value->unsignedValue);
            if (status == NMS_SNMP_OK)
                value->type = *kind == SNMP_KIND_COUNTER ? SNMP_TYPE_COUNTER : SNMP_TYPE_GAUGE;
            break;
        case SNMP_KIND_HEX:
        case SNMP_KIND_HEX_INPUT:
        case SNMP_KIND_HEX_2:
            status = HexFromText(text, value);
            break;
        case SNMP_KIND_OID:
            status = OidFromText(text, value);
            break;
        case SNMP_KIND_NULL:
            // The text is not looked at, though it had to pass the length and character checks
            // above.
            value->type = SNMP_TYPE_NULL;
            break;
        case SNMP_KIND_IPADDRESS:
        case SNMP_KIND_IPADDRESS_2:
            status = AddressFromText(text, value);
            break;
        case SNMP_KIND_DISPLAY:
            status = SetOctets(value, SNMP_TYPE_OCTET_STRING, reinterpret_cast<const BYTE*>(text),
                               static_cast<DWORD>(length));
            break;
    }
    if (status != NMS_SNMP_OK)
        snmp_value_clear(value);
    return status;
}

LONG nms_snmp_value_text(const SnmpValue* value, const LONG* kind, std::string* text) noexcept {
    return nms_snmp_value_text(value, kind, nullptr, text);
}

LONG nms_snmp_value_text(const SnmpValue* value, const LONG* kind, SnmpRawModeReading* rawMode,
                         std::string* text) noexcept {
    if (text == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    if (value == nullptr)
        return NMS_SNMP_ERR_NO_VALUE;
    // The Emit helpers grow a std::string, which may throw; an exception leaving this noexcept
    // function would end the program.
    try {
        return kind != nullptr ? ToTextByKind(value, *kind, text)
                               : ToTextByType(value, rawMode, text);
    } catch (const std::bad_alloc&) {
        return NMS_SNMP_ERR_NO_MEMORY;
    }
}

LONG nms_snmp_value_to_text(const SnmpValue* value, const LONG* kind, char** text) noexcept {
    if (text == nullptr)
        return NMS_SNMP_ERR_NO_PDU;
    *text = nullptr;
    if (value == nullptr)
        return NMS_SNMP_ERR_NO_VALUE;
    std::string made;
    const LONG status = nms_snmp_value_text(value, kind, &made);
    if (status != NMS_SNMP_OK)
        return status;
    // A heap copy: the text's bytes, then a NUL.
    char* block = static_cast<char*>(std::malloc(made.size() + 1));
    if (block == nullptr)
        return NMS_SNMP_ERR_NO_MEMORY;
    if (!made.empty())
        std::memcpy(block, made.data(), made.size());
    block[made.size()] = '\0';
    *text = block;
    return NMS_SNMP_OK;
}

// Each remainder drops the larger units before the next division: 9012345 ticks give 1 day, 1
// hour, 2 minutes and 3 seconds, with 45 hundredths dropped. A text too long for the buffer is cut
// by snprintf, which still ends it with a NUL.
void nms_snmp_timeticks_text(DWORD ticks, char* buffer, DWORD size) noexcept {
    if (buffer == nullptr || size == 0)
        return;
    unsigned long t = ticks;
    std::snprintf(buffer, size, "%ludays:%luhours:%lumins:%lusecs", t / 8640000,
                  (t % 8640000) / 360000, (t % 360000) / 6000, (t % 6000) / 100);
}
