// Decimal text of integers, for the names and values a table walk formats by the
// thousand. Written out by hand: the standard library's to_chars keeps a table in a symbol
// that would stop a plug-in holding it from ever being unloaded.
#pragma once

#include <cstddef>

namespace snmptext {

// Longest text written: a sign and 20 digits.
constexpr std::size_t kDecimalMax = 21;

// Writes `value` in decimal at `at` (room for kDecimalMax bytes, no NUL) and returns the
// end of the text.
char* WriteDecimalLong(char* at, unsigned long long value);
// Most components of a name and most row numbers have one or two digits: those are
// written here.
inline char* WriteDecimal(char* at, unsigned long long value) {
    if (value < 10) {
        *at = static_cast<char>('0' + value);
        return at + 1;
    }
    if (value < 100) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
        return at + 2;
    }
    return WriteDecimalLong(at, value);
}
char* WriteDecimal(char* at, long long value);

}  // namespace snmptext
