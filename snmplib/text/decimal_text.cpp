#include "snmplib/text/decimal_text.h"

namespace snmptext {

char* WriteDecimal(char* at, unsigned long long value) {
    char reversed[kDecimalMax];
    std::size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) {
        *at++ = reversed[--n];
    }
    return at;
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
