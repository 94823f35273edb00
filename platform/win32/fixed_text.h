// The fixed-width text fields of the records that cross module and process boundaries
// (request records, database buffers, event and socket records): char arrays of a known
// width that hold text up to their first NUL, or fill the whole array when they have none.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zent_text {

// Stores text in a field of width N: the text is cut to N - 1 characters, and every byte
// after it is NUL, so the field is always terminated and never carries stale bytes.
template <std::size_t N>
void PutFixed(char (&field)[N], std::string_view text) {
    static_assert(N > 0);
    std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

// The text of a field of width N: up to its first NUL, or all N bytes when it has none.
template <std::size_t N>
std::string_view GetFixed(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

}  // namespace zent_text
