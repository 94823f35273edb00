#include "snmplib/text/oid_text.h"

#include <cstddef>
#include <cstring>

#include "snmplib/text/decimal_text.h"
#include "snmplib/text/snmp_engine_status.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One run of digits read as strtoul reads it in automatic base: a leading zero makes it
// octal and the first 8 or 9 ends it; a value beyond 32 bits becomes 4294967295.
DWORD RunValue(const char* run, const char* end) {
    const unsigned base = (end - run > 1 && run[0] == '0') ? 8 : 10;
    unsigned long long value = 0;
    for (const char* p = run; p != end; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (digit >= base)
            break;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<DWORD>(value);
}

}  // namespace

LONG nms_snmp_oid_check(const char* text, LONG* dots) noexcept {
    if (text == nullptr || !IsDigit(text[0]))
        return NMS_SNMP_ERR_GENERIC;
    LONG dotCount = 0;
    DWORD run = 0;
    char previous = '\0';
    for (const char* p = text; *p != '\0'; ++p) {
        if (IsDigit(*p)) {
            if (++run > NMS_OID_MAX_RUN)
                return NMS_SNMP_ERR_GENERIC;
        } else if (*p == '.' && IsDigit(previous)) {
            ++dotCount;
            run = 0;
        } else {
            return NMS_SNMP_ERR_GENERIC;
        }
        previous = *p;
    }
    if (!IsDigit(previous))
        return NMS_SNMP_ERR_GENERIC;
    if (dots != nullptr)
        *dots = dotCount;
    return NMS_SNMP_OK;
}

LONG nms_snmp_oid_parse(DWORD* components, WORD* count, const char* text) noexcept {
    if (count != nullptr)
        *count = 0;
    LONG dots = 0;
    // A WORD counts at most 65535 components.
    if (components == nullptr || count == nullptr ||
        nms_snmp_oid_check(text, &dots) != NMS_SNMP_OK || dots > 65534)
        return NMS_SNMP_ERR_GENERIC;
    return nms_snmp_oid_parse_within(components, static_cast<WORD>(dots + 1), count, text);
}

LONG nms_snmp_oid_parse_within(DWORD* components, WORD capacity, WORD* count,
                               const char* text) noexcept {
    if (count == nullptr)
        return NMS_SNMP_ERR_GENERIC;
    *count = 0;
    if (components == nullptr || text == nullptr || !IsDigit(text[0]))
        return NMS_SNMP_ERR_GENERIC;
    WORD n = 0;
    const char* p = text;
    for (;;) {
        const char* run = p;
        // Most runs are short and decimal: read while scanned. Nine digits cannot exceed
        // 32 bits; a longer run, or an octal one, is read again by RunValue.
        DWORD value = 0;
        for (unsigned digit; (digit = static_cast<unsigned char>(*p) - '0') <= 9; ++p)
            value = value * 10 + digit;
        // Empty runs ("1..3", "1.3.") and long ones are refused, as is a foreign character.
        if (p == run || p - run > static_cast<std::ptrdiff_t>(NMS_OID_MAX_RUN) || n == capacity)
            return NMS_SNMP_ERR_GENERIC;
        const bool plainDecimal = p - run <= 9 && (run[0] != '0' || p - run == 1);
        components[n++] = plainDecimal ? value : RunValue(run, p);
        if (*p == '\0')
            break;
        if (*p != '.')
            return NMS_SNMP_ERR_GENERIC;
        ++p;
    }
    *count = n;
    return NMS_SNMP_OK;
}

LONG nms_snmp_oid_to_text(const DWORD* components, WORD count, char* text,
                          DWORD textSize) noexcept {
    if (text == nullptr || textSize == 0)
        return NMS_SNMP_ERR_GENERIC;
    text[0] = '\0';
    if (components == nullptr && count != 0)
        return NMS_SNMP_ERR_GENERIC;
    char* at = text;
    const char* const end = text + textSize;
    for (WORD i = 0; i < count; ++i) {
        // A component takes at most 10 digits; with room for those, its dot and the NUL,
        // it is written in place without measuring it first.
        if (end - at >= static_cast<std::ptrdiff_t>(snmptext::kDecimalMax) + 2) {
            at = snmptext::WriteDecimal(at, static_cast<unsigned long long>(components[i]));
            if (i + 1 < count)
                *at++ = '.';
            continue;
        }
        char digits[snmptext::kDecimalMax];
        const char* digitsEnd =
            snmptext::WriteDecimal(digits, static_cast<unsigned long long>(components[i]));
        const auto length = static_cast<std::size_t>(digitsEnd - digits);
        // The component, its dot when another follows, and the final NUL must all fit.
        const std::size_t needed = length + (i + 1 < count ? 1 : 0) + 1;
        if (static_cast<std::size_t>(end - at) < needed) {
            text[0] = '\0';
            return NMS_SNMP_ERR_GENERIC;
        }
        std::memcpy(at, digits, length);
        at += length;
        if (i + 1 < count)
            *at++ = '.';
    }
    *at = '\0';
    return NMS_SNMP_OK;
}
