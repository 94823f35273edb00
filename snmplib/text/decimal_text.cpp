#include "snmplib/text/decimal_text.h"

namespace snmptext {

namespace {

// Two digits at a time: "00" to "99".
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

std::size_t DigitCount(unsigned long long value) {
    std::size_t digits = 1;
    for (; value >= 10000; value /= 10000)
        digits += 4;
    if (value >= 1000)
        return digits + 3;
    if (value >= 100)
        return digits + 2;
    return value >= 10 ? digits + 1 : digits;
}

}  // namespace

char* WriteDecimalLong(char* at, unsigned long long value) {
    // The digits are written from the last one back, straight into place.
    char* const end = at + DigitCount(value);
    char* p = end;
    while (value >= 100) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (value >= 10) {
        const unsigned pair = static_cast<unsigned>(value) * 2;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return end;
}

char* WriteDecimal(char* at, long long value) {
    if (value >= 0) {
        return WriteDecimal(at, static_cast<unsigned long long>(value));
    }
    *at++ = '-';
    // The magnitude of the most negative value does not fit a long long.
    return WriteDecimal(at, 0ull - static_cast<unsigned long long>(value));
}

}  // namespace snmptext
