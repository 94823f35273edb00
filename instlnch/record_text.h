// Copies between CString members and the fixed text fields of the database buffers.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/afx/afx.h"

namespace instlnch {

// Copies text into a field of width N: the rest of the field is NUL bytes and the last byte
// is always NUL, so a longer text is cut to N - 1 characters.
template <std::size_t N>
void PutText(char (&field)[N], const char* text) {
    std::size_t length = strnlen(text, N - 1);
    std::memcpy(field, text, length);
    std::memset(field + length, 0, N - length);
}

// Reads a field of width N, stopping at its first NUL or after N bytes when it has none.
template <std::size_t N>
CString GetText(const char (&field)[N]) {
    char copy[N + 1];
    std::size_t length = strnlen(field, N);
    std::memcpy(copy, field, length);
    copy[length] = '\0';
    return CString(copy);
}

}  // namespace instlnch
