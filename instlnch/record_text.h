// Copies between CString members and the fixed text fields of the database buffers.
#pragma once

#include <cstddef>

#include "platform/afx/afx.h"
#include "platform/win32/fixed_text.h"

namespace instlnch {

// Copies text into a field of width N, cut to N - 1 characters and NUL-filled.
template <std::size_t N>
void PutText(char (&field)[N], const char* text) {
    zent_text::PutFixed(field, text);
}

// Reads a field of width N, stopping at its first NUL or after N bytes when it has none.
template <std::size_t N>
CString GetText(const char (&field)[N]) {
    std::string_view text = zent_text::GetFixed(field);
    return CString(text.data(), static_cast<int>(text.size()));
}

}  // namespace instlnch
